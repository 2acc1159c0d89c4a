#pragma once
// Reads the tray-information answer of the Centre region into the account record.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonCentr_XML(const QString &answer, TIssa &issa);

} // namespace sdm
