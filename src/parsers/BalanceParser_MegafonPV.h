#pragma once
// Reads the service-guide page of the Volga region's older design.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonPV(const QString &page, TIssa &issa);

} // namespace sdm
