#pragma once
// Reads the Tatarstan operator's account page.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalans_Tatarstan(const QString &page, TIssa &issa);

} // namespace sdm
