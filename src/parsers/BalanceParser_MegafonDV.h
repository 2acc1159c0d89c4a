#pragma once
// Reads the service-guide page of the Far East region.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonDV(const QString &page, TIssa &issa);

} // namespace sdm
