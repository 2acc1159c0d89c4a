#pragma once
// Reads the tagged answer of Yaroslavl GSM (matched as text, not as XML).

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_YarGSM(const QString &answer, TIssa &issa);

} // namespace sdm
