#pragma once
// Reads the service-guide page of the Centre region.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonCentr(const QString &page, TIssa &issa);

} // namespace sdm
