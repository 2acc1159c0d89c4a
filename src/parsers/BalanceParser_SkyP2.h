#pragma once
// Reads the Skylink service site: the balance on the second kept page.

#include "accounts/Issa.h"

#include <QStringList>

namespace sdm {

// Two pages or fewer mean the log-in failed. The site writes UTF-8; a page that reached the
// program misread as cp1251 is decoded again first.
void ParseBalance_SkyP2(const QStringList &pages, TIssa &issa);

} // namespace sdm
