/*
 * Turns one account's stored rows into a table of display strings, and then builds everything else
 * from those strings rather than from the rows: the tab-separated text, the spreadsheet and the
 * chart series. Each formatting helper returns an empty string for a value that formats to zero.
 * That keeps zeros blank, and BuildHistoryTable shows a column only when some row has a non-blank
 * cell in it. The account helpers combine the phone settings with the per-account results array to
 * list the monitored accounts, their current balances and their spending over a period.
 */
#include "report/HistoryRows.h"

#include "accounts/DisplayFormat.h"
#include "accounts/Issa.h"
#include "accounts/PhoneSettings.h"
#include "history/HistorySchema.h"
#include "history/RealAverage.h"
#include "util/DateTime.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>

namespace sdm {

using Col = HistoryTableColumn;

// Built once, on the first call. Callers index it by int(HistoryTableColumn), so the entries must
// stay in the enum's order and number kHistoryColumnCount.
const std::vector<HistoryHeader> &HistoryHeaders()
{
    // The captions keep their trailing blanks: they set the columns' widths in the old layout
    // and users' exported files carry them.
    static const std::vector<HistoryHeader> headers = {
        {Col::Date, QStringLiteral("Дата"), false, false},
        {Col::Time, QStringLiteral("Время"), false, false},
        {Col::Balance, QStringLiteral("Баланс      "), true, true},
        {Col::Balance2, QStringLiteral("Баланс 2    "), true, true},
        {Col::Balance3, QStringLiteral("Баланс 3    "), true, true},
        {Col::SpendBalance, QStringLiteral("Израсходовано"), true, true},
        {Col::UslugiOn, QStringLiteral("Услуги"), true, true},
        {Col::BalanceRUB, QStringLiteral("Баланс (р.)   "), true, false},
        {Col::ObPlat, QStringLiteral("Обещ. плат."), true, false},
        {Col::Average, QStringLiteral("$/день(И)"), true, false},
        {Col::RealAverage, QStringLiteral("$/день(Р)"), true, true},
        {Col::BalDelta, QStringLiteral("Delta (день)"), true, true},
        {Col::BalDeltaQuery, QStringLiteral("Delta (запрос)"), true, true},
        {Col::NoChangeDays, QStringLiteral("Дней без изм."), true, true},
        {Col::TurnOff, QStringLiteral("Откл."), true, false},
        {Col::CalcTurnOff, QStringLiteral("Откл.(Р)"), true, true},
        {Col::Recomend, QStringLiteral("Рекоменд."), true, false},
        {Col::Expired, QStringLiteral("Истекает"), false, false},
        {Col::SMS, QStringLiteral("SMS"), true, false},
        {Col::SMS_USD, QStringLiteral("SMS ($)"), true, false},
        {Col::SMS_RUB, QStringLiteral("SMS(р.)"), true, false},
        {Col::Minutes, QStringLiteral("Минут"), false, false},
        {Col::MinAverage, QStringLiteral("Мин/день"), true, true},
        {Col::MinDelta, QStringLiteral("Delta Min (день)"), true, true},
        {Col::MinDeltaQuery, QStringLiteral("Delta Min (запрос)"), true, true},
        {Col::SpendMin, QStringLiteral("Израсход."), true, false},
        {Col::MinSonet, QStringLiteral("Сонет-Сонет"), true, false},
        {Col::MinLocal, QStringLiteral("Местн. трафик"), true, false},
        {Col::Internet, QStringLiteral("Инт. трафик"), true, false},
        {Col::InternetUSD, QStringLiteral("Инт. ($)"), true, false},
        {Col::InternetRUB, QStringLiteral("Инт. (р.)"), true, false},
        {Col::TarifPlan, QStringLiteral("Тариф. план"), false, false},
        {Col::BlockStatus, QStringLiteral("Статус блок."), false, false},
        {Col::AnyString, QStringLiteral("Произв.текст"), false, false},
        {Col::USDRate, QStringLiteral("Курс USD"), true, false},
    };
    return headers;
}

HistoryPeriod HistoryPeriodFromOptions(const THistoryFormOptions &o)
{
    HistoryPeriod p;
    p.onlyLastPerDay = o.ShowOnlyLastPerDay;
    bool ok = false;
    if (o.Period == QLatin1String("ShowLastDays")) {
        p.mode = HistoryRowsMode::LastDays;
        // Only text that does not parse falls back to 2: a readable 0 or negative number is kept
        // as it stands.
        p.count = o.edLastDays.trimmed().toInt(&ok);
        if (!ok)
            p.count = 2;
    } else if (o.Period == QLatin1String("ShowAll")) {
        p.mode = HistoryRowsMode::All;
        p.count = 0;
    } else {
        p.mode = HistoryRowsMode::LastRequests;
        p.count = o.edLastRequest.trimmed().toInt(&ok);
        if (!ok)
            p.count = 50;
    }
    return p;
}

QString HistoryPeriodCaption(const HistoryPeriod &p)
{
    // LastRequests leaves the switch and reaches the caption after it, as does any other mode
    // value.
    switch (p.mode) {
    case HistoryRowsMode::All: return QStringLiteral("   Полная история");
    case HistoryRowsMode::LastDays: return QStringLiteral("   Последние %1 дней").arg(p.count);
    case HistoryRowsMode::LastRequests: break;
    }
    return QStringLiteral("   Последние %1 запросов").arg(p.count);
}

namespace {

// Example: -0.004 with 2 decimals is under the threshold of 0.005 and is written as 0.
QString fixed(double x, int decimals)
{
    // A value that rounds to zero is written as "0.00", never "-0.00", so the rules that
    // skip zeros see it.
    if (std::abs(x) < 0.5 * std::pow(10.0, -decimals))
        x = 0;
    return QString::number(x, 'f', decimals);
}

QString money2(double x)
{
    const QString s = fixed(x, 2);
    // Zero becomes empty, so a zero amount leaves the cell blank and does not make its column
    // visible.
    return s == QLatin1String("0.00") ? QString() : s;
}

QString trimmed4(double x)
{
    // The trimmed text is compared with "0", so a value that rounds to zero at four decimals gives
    // an empty cell.
    const QString s = trimFractionZeros(fixed(x, 4));
    return s == QLatin1String("0") ? QString() : s;
}

QString whole(qint64 x) { return x == 0 ? QString() : QString::number(x); }

QString minutesText(qint32 minutes, qint32 seconds)
{
    // %.2d pads the seconds to two digits: 5 minutes 7 seconds gives "5:07". With zero seconds
    // only the minutes are written, so 5 and 0 gives "5", and 0 and 0 gives an empty cell.
    const QString s = seconds != 0 ? QString::asprintf("%d:%.2d", minutes, seconds) : QString::number(minutes);
    return s == QLatin1String("0:00") || s == QLatin1String("0") ? QString() : s;
}

QString internetText(double x)
{
    // The value -3 is written as the word for unlimited traffic. Otherwise "12.00" loses its ".00"
    // to become "12", while "12.50" stays as it is.
    if (x == -3)
        return QStringLiteral("неограничено");
    QString s = fixed(x, 2);
    if (s.endsWith(QLatin1String(".00")))
        s.chop(3);
    return s == QLatin1String("0") ? QString() : s;
}

QString expiredText(const TIssa &r)
{
    // A zero JeansExpired falls back to the BeeExpired text. If that text is also "0" the cell is
    // empty; any other text, including an empty one, is used as it is.
    QString s = QString::number(r.JeansExpired);
    if (s == QLatin1String("0"))
        s = r.BeeExpired;
    return s == QLatin1String("0") ? QString() : s;
}

// The history column's values of all rows, for the run-based averages.
std::vector<HistoryPoint> columnPoints(const std::vector<HistoryRow> &rows, const char *name)
{
    // An unknown column name leaves c null, and every point then gets 0.0.
    const HistoryColumn *c = findHistoryColumn(QString::fromLatin1(name));
    std::vector<HistoryPoint> points;
    points.reserve(rows.size());
    for (const HistoryRow &r : rows)
        points.push_back({r.QueryDateTime, c ? c->numberFrom(r.values) : 0.0});
    return points;
}

} // namespace

HistoryTable BuildHistoryTable(const std::vector<HistoryRow> &rows, bool onlyLastPerDay,
                               const HistoryAverages &averages)
{
    HistoryTable t;
    // Every column starts hidden. The loop below turns a column on when any kept row writes a
    // non-blank cell to it.
    t.columnVisible.assign(kHistoryColumnCount, false);
    std::vector<HistoryPoint> balancePoints, minutePoints;
    // With recompute off, the points are never built and the stored RealAverage and MinAverage of
    // each row are shown instead.
    if (averages.recompute) {
        balancePoints = columnPoints(rows, "Balance");
        minutePoints = columnPoints(rows, "Minutes");
    }
    t.rows.reserve(rows.size());
    // The rows come newest first, so the first row of a date is that day's latest request, and
    // onlyLastPerDay keeps exactly that one. Example: 18:00 and 09:00 on one day gives first for
    // 18:00 only.
    QString previousDate;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HistoryRow &row = rows[i];
        const TIssa &r = row.values;
        const QDateTime when = fromOleDate(row.QueryDateTime);
        const QString date = when.toString(QStringLiteral("dd.MM.yyyy"));
        const bool first = date != previousDate;
        // Updated before the skip, so a skipped row still counts as "seen" for its date. The
        // comparison is with the previous row only, which relies on the rows being sorted by time.
        previousDate = date;
        if (onlyLastPerDay && !first)
            continue;

        HistoryTableRow out;
        out.NN = row.NN;
        out.when = when;
        out.firstOfDay = first;
        // Every index gets an empty string first, so the set lambdas and later readers can index
        // any column.
        out.cells = QStringList(kHistoryColumnCount, QString());
        auto set = [&](Col c, const QString &text) { out.cells[int(c)] = text; };
        auto setFirst = [&](Col c, const QString &text) {
            if (first)
                set(c, text);
        };

        // Values that hold for the whole day (date, plan, services, block status, expiry, rate)
        // are written on the day's first row only. The day's later rows leave them blank, and
        // other code uses a blank Date cell as the "not first of day" mark.
        setFirst(Col::Date, date);
        set(Col::Time, when.toString(QStringLiteral("HH:mm:ss")));
        set(Col::BalanceRUB, money2(r.BalanceRUB));
        set(Col::SMS_RUB, money2(r.SMS_RUB));
        set(Col::SMS_USD, money2(r.SMS_USD));
        set(Col::InternetUSD, money2(r.InternetUSD));
        set(Col::InternetRUB, money2(r.InternetRUB));
        set(Col::Balance, trimmed4(r.Balance.toDouble()));
        set(Col::Balance2, trimmed4(r.Balance2.toDouble()));
        set(Col::Balance3, trimmed4(r.Balance3.toDouble()));
        set(Col::SpendBalance, trimmed4(r.SpendBalance.toDouble()));
        setFirst(Col::TarifPlan, r.TarifPlan.trimmed());
        setFirst(Col::UslugiOn, r.UslugiOn.trimmed());
        setFirst(Col::BlockStatus, r.BlockStatus.trimmed());
        set(Col::AnyString, r.AnyString.trimmed());
        set(Col::ObPlat, money2(r.ObPlat));
        set(Col::Average, money2(r.Average));
        set(Col::Recomend, money2(r.Recomend));
        // The averages are computed only for first rows, since they describe the day rather than
        // the single request.
        if (first) {
            const double avg
                = averages.recompute ? CalcRealAverageRuns(balancePoints, i, averages.days) : r.RealAverage;
            set(Col::RealAverage, money2(avg));
            const double minAvg
                = averages.recompute ? CalcRealAverageRuns(minutePoints, i, averages.days) : r.MinAverage;
            set(Col::MinAverage, minuteForm(minAvg));
        }
        set(Col::BalDelta, trimmed4(r.BalDelta));
        set(Col::BalDeltaQuery, trimmed4(r.BalDeltaQuery));
        set(Col::MinDelta, trimmed4(r.MinDelta));
        set(Col::MinDeltaQuery, trimmed4(r.MinDeltaQuery));
        set(Col::NoChangeDays, whole(r.NoChangeDays));
        set(Col::TurnOff, whole(r.TurnOff));
        set(Col::CalcTurnOff, whole(r.CalcTurnOff));
        setFirst(Col::Expired, expiredText(r));
        set(Col::SMS, whole(r.SMS));
        set(Col::Minutes, minutesText(r.Minutes, r.Seconds));
        set(Col::SpendMin, minuteForm(r.SpendMin));
        set(Col::MinSonet, minuteForm(r.MinSonet));
        set(Col::MinLocal, minuteForm(r.MinLocal));
        set(Col::Internet, internetText(r.Internet));
        // A zero rate is suppressed by comparing the formatted text, because fixed turns near-zero
        // values into "0.0000".
        const QString rate = fixed(r.USDRate, 4);
        if (rate != QLatin1String("0.0000"))
            setFirst(Col::USDRate, rate);

        // Cells are trimmed for this test, so a text of blanks alone does not make its column
        // visible.
        for (int c = 0; c < kHistoryColumnCount; ++c)
            if (!out.cells[c].trimmed().isEmpty())
                t.columnVisible[c] = true;
        t.rows.push_back(std::move(out));
    }
    return t;
}

QString HistoryCellDisplayText(const QString &cell)
{
    bool ok = false;
    const double x = cell.toDouble(&ok);
    return ok ? trimFractionZeros(formatN(x, 4)) : cell;
}

QString HistoryTableText(const HistoryTable &table)
{
    QString out;
    // The header and every row go through the same visible-column filter, so the fields line up.
    // Trimming also drops the captions' trailing blanks.
    auto line = [&](const std::function<QString(int)> &text) {
        QStringList cells;
        for (int c = 0; c < kHistoryColumnCount; ++c)
            if (table.columnVisible[c])
                cells << text(c).trimmed();
        out += cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    };
    line([](int c) { return HistoryHeaders()[c].caption; });
    for (const HistoryTableRow &r : table.rows)
        line([&](int c) { return r.cells[c]; });
    return out;
}

ExportSheet HistoryTableSheet(const HistoryTable &table)
{
    // columns[k] is the table column shown in sheet column k. The cells and sheet.rows[i][k] are
    // indexed the same way.
    std::vector<int> columns;
    std::vector<QString> headers;
    for (int c = 0; c < kHistoryColumnCount; ++c) {
        if (!table.columnVisible[c])
            continue;
        columns.push_back(c);
        headers.push_back(HistoryHeaders()[c].caption.trimmed());
    }
    std::vector<std::vector<QString>> texts;
    texts.reserve(table.rows.size());
    for (const HistoryTableRow &r : table.rows) {
        std::vector<QString> row;
        row.reserve(columns.size());
        for (int c : columns)
            row.push_back(r.cells[c]);
        texts.push_back(std::move(row));
    }
    ExportSheet sheet = TextTableSheet(headers, texts);
    // The date is written where the table shows it (the day's first row), the time always.
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const HistoryTableRow &r = table.rows[i];
        for (std::size_t k = 0; k < columns.size(); ++k) {
            ExportCell &cell = sheet.rows[i][k];
            // An empty cell stays empty, so the date appears only on first rows, as it does in the
            // table.
            if (cell.isEmpty())
                continue;
            if (HistoryTableColumn(columns[k]) == Col::Date) {
                cell = ExportCell();
                cell.kind = ExportCellKind::Date;
                // Days since 1899-12-30 is the spreadsheet serial-date base: the day after the
                // base gives 1.
                cell.number = double(QDate(1899, 12, 30).daysTo(r.when.date()));
            } else if (HistoryTableColumn(columns[k]) == Col::Time) {
                cell = ExportCell();
                cell.kind = ExportCellKind::Time;
                // The time as a fraction of a day: 12:00:00 is 43200000 ms, which gives 0.5.
                cell.number = r.when.time().msecsSinceStartOfDay() / 86400000.0;
            }
        }
    }
    return sheet;
}

QString HistoryExportFileName(const QString &displayName, const QString &extension)
{
    QString name = displayName;
    // Each reserved character becomes a blank rather than being removed: "a/b" gives "a b".
    for (QChar &ch : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(ch))
            ch = QLatin1Char(' ');
    return name + extension;
}

namespace {

double numberOf(const QString &cell) { return cell.trimmed().toDouble(); }

// "12:30" counts its whole minutes.
double minutesOf(const QString &cell) { return cell.section(QLatin1Char(':'), 0, 0).trimmed().toDouble(); }

} // namespace

std::vector<DynamicsPoint> BuildDynamics(const HistoryTable &table, int lastDays)
{
    std::vector<DynamicsPoint> points;
    // With lastDays of 5 or fewer every row becomes a point. Otherwise only rows with a Date cell
    // do, which means the first row of each day.
    const bool everyRow = lastDays <= 5;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const HistoryTableRow &r = table.rows[i];
        if (!everyRow && table.cell(i, Col::Date).isEmpty())
            continue;
        DynamicsPoint p;
        p.when = r.when;
        p.label = r.when.toString(everyRow ? QStringLiteral("dd.MM (HH:mm)") : QStringLiteral("dd.MM.yyyy"));
        p.balance = numberOf(table.cell(i, Col::Balance));
        p.spent = numberOf(table.cell(i, Col::SpendBalance));
        p.minutes = minutesOf(table.cell(i, Col::Minutes));
        p.minAverage = minutesOf(table.cell(i, Col::MinAverage));
        p.internet = numberOf(table.cell(i, Col::Internet));
        p.realAverage = numberOf(table.cell(i, Col::RealAverage));
        points.push_back(p);
    }
    // The table is newest first; the reversal puts the chart's points oldest first.
    std::reverse(points.begin(), points.end());
    return points;
}

DailyBars BuildDailyBars(const HistoryTable &table, HistoryTableColumn column)
{
    std::vector<double> falls, rises;
    QStringList labels;
    int fallCount = 0, riseCount = 0;
    bool havePrevious = false;
    double p = 0;
    // Walks from the last index, the oldest row, towards the newest, taking only first-of-day
    // rows. Each day is compared with the day before it, and the earliest day only sets p.
    for (std::size_t k = table.rows.size(); k-- > 0;) {
        if (table.cell(k, Col::Date).isEmpty())
            continue;
        const QString &text = table.cell(k, column);
        const double v = column == Col::Minutes ? minutesOf(text) : numberOf(text);
        if (havePrevious) {
            double d = 0, u = 0;
            // An unchanged value counts as both a fall and a rise, each of 0. Example: 100, 90, 95
            // gives falls [10, 0], rises [0, 5] and one of each. On the tie, falls are shown.
            if (v <= p) {
                d = p - v;
                ++fallCount;
            }
            if (v >= p) {
                u = v - p;
                ++riseCount;
            }
            falls.push_back(d);
            rises.push_back(u);
            labels << table.cell(k, Col::Date);
        }
        p = v;
        havePrevious = true;
    }
    DailyBars bars;
    bars.rises = riseCount > fallCount;
    bars.values = bars.rises ? rises : falls;
    bars.labels = labels;
    return bars;
}

QString HistoryDisplayName(const PhoneSettings &phones, const IssaArray &issas, int n)
{
    // Works on a copy, so filling in the blank number and alias from the settings leaves the
    // results array unchanged.
    TIssa shown = issas[n];
    const TPhoneSetting &row = phones.row(n);
    if (shown.PhoneNumber.trimmed().isEmpty())
        shown.PhoneNumber = row.Number;
    if (shown.Alias.isEmpty())
        shown.Alias = row.Alias;
    return PhoneHumanInfo(shown);
}

std::vector<HistoryAccountEntry> MonitoredHistoryAccounts(const PhoneSettings &phones, const IssaArray &issas)
{
    std::vector<HistoryAccountEntry> out;
    // Accounts are numbered from 1 up to PhoneCount inclusive.
    for (int n = 1; n <= phones.PhoneCount(); ++n) {
        if (!phones.MonitorPhoneEnabled(n))
            continue;
        out.push_back({n, phones.row(n).Number, HistoryDisplayName(phones, issas, n)});
    }
    return out;
}

std::vector<BalanceBar> CurrentBalanceBars(const PhoneSettings &phones, const IssaArray &issas)
{
    std::vector<BalanceBar> bars;
    for (const HistoryAccountEntry &a : MonitoredHistoryAccounts(phones, issas)) {
        const TIssa &r = issas[a.n];
        // Skips an account that has never been queried and has no successful result.
        if (r.LastQueryTime == 0 && !r.Success)
            continue;
        bars.push_back({a.caption, r.Balance.toDouble()});
    }
    return bars;
}

std::vector<TExpense> PeriodSpending(const std::vector<HistoryAccountEntry> &accounts,
                                     const QHash<QString, double> &spentByNumber)
{
    std::vector<TExpense> out;
    out.reserve(accounts.size());
    for (const HistoryAccountEntry &a : accounts) {
        TExpense e;
        e.Caption = a.caption;
        e.AccountNumber = a.n;
        // QHash::value gives 0.0 for a login with no rows, which makes the account's spending
        // zero.
        e.Spent = spentByNumber.value(a.number);
        out.push_back(e);
    }
    return out;
}

QString PeriodBarLabel(const TExpense &e, std::size_t accountCount)
{
    // More than 25 accounts: the bar is labelled with the number n instead of the caption.
    return accountCount > 25 ? QString::number(e.AccountNumber) : e.Caption;
}

bool PeriodLabelsTurned(std::size_t accountCount) { return accountCount >= 6 && accountCount <= 25; }

QString PeriodPointedText(const TExpense &e)
{
    return QStringLiteral("%1: %2").arg(e.Caption, QString::number(e.Spent, 'f', 2));
}

int KeepDaysFromText(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Unreadable text, zero and negative numbers all give 0. CleanHistory's worker reads 0 as
    // "delete every row".
    return ok && n > 0 ? n : 0;
}

} // namespace sdm
