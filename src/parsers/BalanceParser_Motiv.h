#pragma once
// Reads the Motiv self-service pages (every kept page, one after another).

#include "accounts/Issa.h"

#include <QStringList>

namespace sdm {

void ParseBalance_Motiv(const QStringList &pages, TIssa &issa);

} // namespace sdm
