#pragma once
// Schema upgrade of the history table: adds the columns that a table made by an older
// version lacks; never changes an existing column.

#include "history/HistoryDatabase.h"

#include <QStringList>

namespace sdm {

// Address named in the message shown when the upgrade fails.
extern const char *const kSupportEmail;

struct AddColumnsResult
{
    QStringList added;  // names of the columns added, in list order
    int statements = 0; // ALTER statements executed
};

// entries: "Name=type" in the order the columns should be added. Columns present in the
// table (names compared without case) are dropped from the list; the rest are added in one
// transaction: one ALTER on PostgreSQL, one per column on SQLite (its ALTER TABLE takes a
// single column). Nothing is executed when nothing is missing. Raises SdmError.
AddColumnsResult AddNewColumns(const HistoryConnection &connection, const QString &table, const QStringList &entries);

// Brings `Phones` up to the 45 columns and makes sure its indexes exist. On failure the
// user is shown the upgrade failure message (hooks.warn) and the error is raised again.
AddColumnsResult AlterTablePhonesIfNeed(const HistoryConnection &connection, const HistoryHooks &hooks);

// The text of the upgrade failure message for an error text.
QString schemaUpgradeFailureText(const QString &error);

} // namespace sdm
