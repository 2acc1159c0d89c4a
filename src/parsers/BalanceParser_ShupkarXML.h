#pragma once
// Reads the XML answer of Shupashkar GSM.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_ShupkarXml(const QString &answer, TIssa &issa);

} // namespace sdm
