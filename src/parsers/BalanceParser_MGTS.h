#pragma once
// Reads the MGTS account page: the second kept page, line by line.

#include "accounts/Issa.h"

#include <QStringList>

namespace sdm {

// Fewer than two pages mean the log-in failed.
void ParseBalance_MGTS(const QStringList &pages, TIssa &issa);

} // namespace sdm
