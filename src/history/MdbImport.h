#pragma once
// One-time import of a history kept by earlier versions in a Jet file ("BalanceHistory.mdb"),
// read with mdbtools' mdb-export.

#include "history/HistoryDatabase.h"
#include "history/HistoryStore.h"

#include <QByteArray>
#include <vector>

namespace sdm {

// Arguments given to mdb-export before the file and table: dates in ISO form.
QStringList mdbExportOptions();

struct MdbRows
{
    std::vector<HistoryRow> rows; // ordered by the old NN (file order when there is none)
    int skipped = 0;              // rows without a readable QueryDateTime
};

// mdb-export's CSV (header row; comma; text in double quotes with doubled quotes inside;
// empty field for NULL; rows end with a line break that may also occur inside quotes) to
// history rows. Columns the history does not know are ignored. Raises SdmError on a
// malformed text.
MdbRows MdbCsvToRows(const QByteArray &csv);

// Appends the rows in one transaction with their own QueryDateTime, together with a
// mark of the source (fingerprint) so that the same file is never imported twice.
// Returns false when the fingerprint was already imported. The mark's time is clock's.
bool ImportHistoryRows(const HistoryConnection &connection, const MdbRows &rows, const QString &source,
                       const QByteArray &fingerprint, const Clock &clock);

// If workDir holds BalanceHistory.mdb: exports its table Phones with `program`, imports the
// rows once and renames the file to "BalanceHistory.mdb.imported". Failures go to the error
// log and leave the file in place for a later start. Returns the number of rows imported.
int ImportMdbHistoryOnce(const HistoryConnection &connection, const QString &workDir, const QString &program,
                         const HistoryHooks &hooks, const Clock &clock);

} // namespace sdm
