#pragma once
// Reads the XML answer of Sonet.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_SonetXml(const QString &answer, TIssa &issa);

} // namespace sdm
