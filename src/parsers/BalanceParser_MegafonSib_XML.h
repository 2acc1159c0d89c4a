#pragma once
// Reads the tray-information answer of the Siberia region into the account record.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonSib_XML(const QString &answer, TIssa &issa);

} // namespace sdm
