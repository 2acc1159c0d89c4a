#pragma once
// Reads the MTS Alania account page.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MtsAlania(const QString &page, TIssa &issa);

} // namespace sdm
