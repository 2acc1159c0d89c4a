#pragma once
// HistoryStore: the owner of the history connection and of every computation made from the
// history: changes against earlier rows, days without change, the run-based average per
// day, the forecast, and the row appended after each successful query.

#include "history/HistoryDatabase.h"
#include "history/RealAverage.h"
#include "util/DateTime.h"

#include <QHash>
#include <QSqlQuery>
#include <memory>
#include <vector>

namespace sdm {

// What the loader needs of one account settings row.
struct HistoryAccount
{
    int id = 0;     // position N, 1..1310
    QString number; // the configured login, key of the history
    QString alias;
    bool monitored = false;
};

// One stored row: its key, its time and the columns in record form.
struct HistoryRow
{
    qint64 NN = 0;
    double QueryDateTime = 0;
    TIssa values;
};

enum class HistoryRowsMode { All, LastDays, LastRequests };

class HistoryStore
{
public:
    // Opens its own connection; the table is expected to exist (see StartHistory).
    // realAverageDaysCount replaces an averaging period that is not positive.
    explicit HistoryStore(const HistoryConfig &config, HistoryHooks hooks = {}, const Clock *clock = nullptr,
                          int realAverageDaysCount = 30);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    const HistoryConfig &config() const;
    HistoryEngine engine() const;

    // Step 6 of a successful query: the derived figures of the record against the history
    // (BalDelta, BalDeltaQuery, NoChangeDays, MinDelta, MinDeltaQuery, RealAverage,
    // MinAverage, CalcTurnOff), then the new row. The record keeps the figures also when the
    // row cannot be written (the store warns, or raises the write error); a failure of the
    // computations raises and leaves the record as it was. Does nothing for a record whose
    // Success is false.
    void StoreQueryResult(TIssa &issa, int averagePeriodDays);

    // The newest row of every monitored account into its record; Success marks rows newer
    // than refreshHours. Accounts not monitored keep their records.
    void LoadHistoryInformation(IssaArray &issas, const std::vector<HistoryAccount> &accounts, int refreshHours);

    double CalcBalanceDelta(const QString &phone, const QString &column, bool dayMode, double current);
    int CalcNoChangeDays(const QString &phone, const QString &column, double current);
    double CalcRealAverage(const QString &phone, const QString &column, int periodDays);
    // rows newest first (as SelectRows returns them), starting at rows[from].
    double CalcRealAverageEx(const std::vector<HistoryRow> &rows, std::size_t from, const QString &column,
                             int dayLimit);
    int CalcTurnOffDays(double average, double balance);
    // Appends the record as a new row; false (with a warning) when the database file is gone.
    bool SaveIssaToHistory(const TIssa &issa);

    // For the history window: one account's rows newest first (count = days or requests).
    std::vector<HistoryRow> SelectRows(const QString &phone, HistoryRowsMode mode, int count);
    // What each account spent in its rows of the last lastDays days (0: all rows): the falls
    // of the balance from one row to the next, oldest first. Top-ups count nothing, nor does
    // the first row (a debt carried in is not spending) or a row without a balance. Summed by
    // the database; accounts without rows are missing from the answer.
    QHash<QString, double> SelectPeriodSpending(const QStringList &phones, int lastDays);
    int DeleteRow(qint64 nn);
    int DeleteAllRows();
    int DeleteRowsOlderThan(int days);
    // Rewrites the store compactly (VACUUM).
    void CompactHistoryBase();
    // A consistent copy of the embedded file at `path`, also while the program writes; a
    // file already there is replaced only once the copy is whole. False for a store on a
    // server, which has no file to copy.
    bool CopyDatabaseTo(const QString &path);
    qint64 DatabaseSizeBytes();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Start-up: decides whether history is on and returns the store, or nullptr when it is
// off (banned, or the database cannot be used: the reason goes to the error log). Creates
// the embedded file with the template table, takes over an older file, runs the schema
// upgrade (its failure is raised after the user has been warned), and imports a
// BalanceHistory.mdb found in workDir once.
struct HistoryStartParams
{
    QString workDir;
    QString connectionString; // DataBase/ConnectionString
    bool banUseDataBase = false;
    int realAverageDaysCount = 30;
    QString mdbExportProgram = QStringLiteral("mdb-export");
};
std::unique_ptr<HistoryStore> StartHistory(const HistoryStartParams &params, const HistoryHooks &hooks,
                                           const Clock *clock = nullptr);

} // namespace sdm
