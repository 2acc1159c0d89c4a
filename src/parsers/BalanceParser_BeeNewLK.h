#pragma once
// Reads the texts that the Beeline new-cabinet request builds ("Balance:..." and
// "TarifType:..." lines).

#include "accounts/Issa.h"

#include <QStringList>

namespace sdm {

class TLogger;

// The texts concatenated; logger may be null.
void ParseBalance_BeeNewLK_1(const QStringList &pages, TIssa &issa, TLogger *logger = nullptr);

} // namespace sdm
