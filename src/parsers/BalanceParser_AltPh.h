#pragma once
// Reads the tagged answer of AlterPhone.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_AltPh(const QString &answer, TIssa &issa);

} // namespace sdm
