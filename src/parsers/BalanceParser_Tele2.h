#pragma once
// Reads the pages of the Tele2 cabinet (cp1251 or UTF-8).

#include "accounts/Issa.h"

#include <QStringList>

namespace sdm {

// The kept pages of the query, joined as lines.
void ParseBalance_Tele2(const QStringList &pages, TIssa &issa);

} // namespace sdm
