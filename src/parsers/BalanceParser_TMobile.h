#pragma once
// Reads the T-Mobile account page.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_TMobile(const QString &page, TIssa &issa);

} // namespace sdm
