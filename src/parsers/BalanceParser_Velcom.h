#pragma once
// Reads the Velcom Internet assistant: the subscriber page, the fourth kept page, line by line.

#include "accounts/Issa.h"

#include <QStringList>

namespace sdm {

// Three pages or fewer mean the log-in failed.
void ParseBalance_Velcom(const QStringList &pages, TIssa &issa);

} // namespace sdm
