#pragma once
// Reads the self-service page of the Ural region.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

void ParseBalance_MegafonUral(const QString &page, TIssa &issa);

} // namespace sdm
