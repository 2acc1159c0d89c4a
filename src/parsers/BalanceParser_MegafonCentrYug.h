#pragma once
// Reads the service-guide page of the Centre region's southern branch.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonCentrYug(const QString &page, TIssa &issa);

} // namespace sdm
