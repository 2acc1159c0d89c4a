#pragma once
// Reads the tray-information answers of the Volga and Ural regions into the account record.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonVolga_XML(const QString &answer, TIssa &issa);

} // namespace sdm
