#pragma once
// Reads the pages of the Skylink cabinet (delivered in UTF-8).

#include "accounts/Issa.h"

#include <QStringList>

namespace sdm {

// The kept pages of the query, concatenated.
void ParseBalance_SkyP3(const QStringList &pages, TIssa &issa);

} // namespace sdm
