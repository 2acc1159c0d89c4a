#pragma once
// Reads the self-service page of the Volga region.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonVolga(const QString &page, TIssa &issa);

} // namespace sdm
