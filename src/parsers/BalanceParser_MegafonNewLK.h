#pragma once
// Reads the pages of the Megafon personal cabinet, across its several page designs.

#include "accounts/Issa.h"
#include "util/Money.h"

#include <QString>
#include <QStringList>

namespace sdm {

// The kept pages of the query, joined as lines.
void ParseBalance_MegafonNewLK(const QStringList &pages, TIssa &issa);

// A balance as the cabinet writes it: the sum the text starts with (LeadingMoney), a minus or
// a dash makes it negative, a "+" does not, the currency after it is passed over;
// "-12,50 р" is -12.5, "+12,50 р" is 12.5, "" is 0.
Money ParseSignedAmount(const QString &text);

} // namespace sdm
