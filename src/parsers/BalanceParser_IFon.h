#pragma once
// Reads the XML answer of iFon.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_IFon(const QString &answer, TIssa &issa);

} // namespace sdm
