#pragma once
// What the history window shows, worked out without a window: the table of one account's
// stored results with its captions and texts, the period chosen in the settings, the
// series of the charts, and the text export of the table.

#include "accounts/Options.h"
#include "history/HistoryStore.h"
#include "report/BalanceExport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace sdm {

class IssaArray;
class PhoneSettings;

// The table's columns, in the order they are shown.
enum class HistoryTableColumn {
    Date,
    Time,
    Balance,
    Balance2,
    Balance3,
    SpendBalance,
    UslugiOn,
    BalanceRUB,
    ObPlat,
    Average,
    RealAverage,
    BalDelta,
    BalDeltaQuery,
    NoChangeDays,
    TurnOff,
    CalcTurnOff,
    Recomend,
    Expired,
    SMS,
    SMS_USD,
    SMS_RUB,
    Minutes,
    MinAverage,
    MinDelta,
    MinDeltaQuery,
    SpendMin,
    MinSonet,
    MinLocal,
    Internet,
    InternetUSD,
    InternetRUB,
    TarifPlan,
    BlockStatus,
    AnyString,
    USDRate,
};
constexpr int kHistoryColumnCount = int(HistoryTableColumn::USDRate) + 1;

struct HistoryHeader
{
    HistoryTableColumn column;
    QString caption;
    bool rightAligned;
    bool emphasised; // a figure the program computes from the history: bold header
};

// The headers in column order.
const std::vector<HistoryHeader> &HistoryHeaders();

// Which rows the table lists.
struct HistoryPeriod
{
    HistoryRowsMode mode = HistoryRowsMode::LastRequests;
    int count = 50; // days or requests
    bool onlyLastPerDay = false;
};

// The period of the settings: "ShowLastDays" with edLastDays (2 when unreadable),
// "ShowAll", anything else the last edLastRequest requests (50 when unreadable).
HistoryPeriod HistoryPeriodFromOptions(const THistoryFormOptions &o);
// "   Полная история", "   Последние N дней" or "   Последние N запросов".
QString HistoryPeriodCaption(const HistoryPeriod &p);

// How the "$/день(Р)" and "Мин/день" columns are found.
struct HistoryAverages
{
    bool recompute = true; // from the rows read back over `days`; else the stored figures
    int days = 7;
};

struct HistoryTableRow
{
    qint64 NN = 0;
    QDateTime when;
    bool firstOfDay = false;
    QStringList cells; // kHistoryColumnCount texts, empty where nothing is written
};

struct HistoryTable
{
    std::vector<HistoryTableRow> rows; // newest first
    std::vector<bool> columnVisible;   // a column empty in every row is hidden

    const QString &cell(std::size_t row, HistoryTableColumn c) const { return rows[row].cells[int(c)]; }
};

// rows as HistoryStore::SelectRows returns them (newest first).
HistoryTable BuildHistoryTable(const std::vector<HistoryRow> &rows, bool onlyLastPerDay,
                               const HistoryAverages &averages);

// A cell as it is drawn: a number re-formatted with thousands separators and at most four
// decimals (trailing zeros dropped); any other text as it is.
QString HistoryCellDisplayText(const QString &cell);

// The visible columns as tab-separated lines (CR LF), the header row first, cells trimmed.
QString HistoryTableText(const HistoryTable &table);

// The same columns and cells as a spreadsheet, built from the rows rather than from the
// text (a tab or a line break inside a text stays in its cell): the date and the time as
// date cells, plain numbers as numbers (TextTableSheet), other texts as texts.
ExportSheet HistoryTableSheet(const HistoryTable &table);

// The proposed export file name: the display name without the characters a file name
// cannot hold, plus `extension` (".txt").
QString HistoryExportFileName(const QString &displayName, const QString &extension);

// One point of the balance-over-time chart.
struct DynamicsPoint
{
    QDateTime when;
    QString label;
    double balance = 0;
    double spent = 0;
    double minutes = 0;
    double minAverage = 0;
    double internet = 0;
    double realAverage = 0;
};

// Read from the table's texts, oldest first: the first row of each day, or every row when
// lastDays <= 5 (then labelled "dd.mm (hh:mm)", else "dd.mm.yyyy").
std::vector<DynamicsPoint> BuildDynamics(const HistoryTable &table, int lastDays);

// The per-day chart of one column (Balance or Minutes): the falls between the days' values,
// or the rises when there were more rises than falls.
struct DailyBars
{
    std::vector<double> values;
    QStringList labels; // "dd.mm.yyyy" of the later day
    bool rises = false;
};
DailyBars BuildDailyBars(const HistoryTable &table, HistoryTableColumn column);

// A monitored account as the all-accounts pages list it.
struct HistoryAccountEntry
{
    int n = 0;
    QString number;  // the settings' login, key of the history
    QString caption; // display name
};
// The account's display name: its number in the phone layout, then " (alias)" when it has one.
QString HistoryDisplayName(const PhoneSettings &phones, const IssaArray &issas, int n);
std::vector<HistoryAccountEntry> MonitoredHistoryAccounts(const PhoneSettings &phones, const IssaArray &issas);

// The current-balance chart: the monitored accounts that have a result.
struct BalanceBar
{
    QString caption;
    double balance = 0;
};
std::vector<BalanceBar> CurrentBalanceBars(const PhoneSettings &phones, const IssaArray &issas);

// Money spent by one account over the period; top-ups are not counted.
struct TExpense
{
    double Spent = 0;
    QString Caption;
    int AccountNumber = 0;
};
// One entry per account, in the accounts' order, from the sums by login
// (HistoryStore::SelectPeriodSpending); an account without rows spent nothing.
std::vector<TExpense> PeriodSpending(const std::vector<HistoryAccountEntry> &accounts,
                                     const QHash<QString, double> &spentByNumber);
// The bar's label: the account number when there are more than 25 accounts.
QString PeriodBarLabel(const TExpense &e, std::size_t accountCount);
// The bottom axis labels are turned upright for 6 to 25 accounts.
bool PeriodLabelsTurned(std::size_t accountCount);
// "%s: %.2f" under the chart while a bar is pointed at.
QString PeriodPointedText(const TExpense &e);

// The days of "Оставить данные только за последние N дней": a positive number, else 0.
int KeepDaysFromText(const QString &text);

} // namespace sdm
