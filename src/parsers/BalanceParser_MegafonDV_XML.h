#pragma once
// Reads the tray-information answer of the Far East region into the account record.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonDV_XML(const QString &answer, TIssa &issa);

} // namespace sdm
