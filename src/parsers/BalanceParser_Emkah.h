#pragma once
// Reads the XML answer of Emkah.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_EmkahXml(const QString &answer, TIssa &issa);

} // namespace sdm
