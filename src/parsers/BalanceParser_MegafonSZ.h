#pragma once
// Reads the tray-information answer of the North-West region into the account record.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonSZ(const QString &answer, TIssa &issa);

} // namespace sdm
