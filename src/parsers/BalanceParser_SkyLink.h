#pragma once
// Reads the XML answer of Skylink (the one with "BALANCE_REC").

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_SkylinkXml(const QString &answer, TIssa &issa);

} // namespace sdm
