#pragma once
// Reads the Kyivstar cabinet pages (every kept page, one after another), Russian or Ukrainian.

#include "accounts/Issa.h"

#include <QStringList>

namespace sdm {

void ParseBalance_Kyivstar(const QStringList &pages, TIssa &issa);

} // namespace sdm
