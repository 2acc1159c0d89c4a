#pragma once
// Reads the two answers of the Moscow robot interface (tray information and balance) into the account record.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonXml(const QString &answer, TIssa &issa);

} // namespace sdm
