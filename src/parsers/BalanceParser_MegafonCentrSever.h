#pragma once
// Reads the service-guide page of the Centre region's northern branch.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonCentrSSever(const QString &page, TIssa &issa);

} // namespace sdm
