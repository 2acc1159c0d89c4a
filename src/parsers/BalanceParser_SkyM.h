#pragma once
// Reads the small documents Skylink Moscow answers its several requests with, one per page.

#include "accounts/Issa.h"

#include <QStringList>

namespace sdm {

void ParseBalance_SkyM(const QStringList &pages, TIssa &issa);

} // namespace sdm
