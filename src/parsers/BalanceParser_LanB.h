#pragma once
// Reads the answer of the LANBilling billing system.

#include "accounts/Issa.h"

#include <QString>
#include <QStringList>

namespace sdm {

// The first of the query's pages is the answer. alias (the account's Alias) picks the
// agreement by its number; it is used as an expression, so it may also be a pattern.
// Without a match the first agreement is read. Falls back to ParseBalance_LanB_Legacy when
// nothing was found.
void ParseBalance_LanB(const QStringList &pages, const QString &alias, TIssa &issa);

// The older answer format, read from the same (first) page. Does not reset the record: it
// continues ParseBalance_LanB.
void ParseBalance_LanB_Legacy(const QStringList &pages, TIssa &issa);

} // namespace sdm
