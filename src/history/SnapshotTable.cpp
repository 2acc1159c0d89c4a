/*
 * Builds the lines of the account snapshot: a preamble, a tab-separated header from kColumns and
 * one line per account from accountLine, whose cells follow kColumns one for one. Numbers are
 * written with four decimals and zeros as empty cells, and dates go through snapshotDateTime.
 * Before a cell is joined, oneCell turns its line breaks and tabs into blanks.
 */
#include "history/SnapshotTable.h"

#include "accounts/DisplayFormat.h"
#include "util/DateTime.h"
#include "util/SdmError.h"
#include "util/Version.h"

#include <QRegularExpression>

namespace sdm {
namespace {

// These are the 35 header names; accountLine must list its cells in this same order, or values
// land under the wrong heading.
const char *const kColumns[] = {
    "NN",        "Indication",    "LicSchet",     "Alias",         "PhoneDescr",  "UserName",     "PhoneNum",
    "TarifPlan", "BlockStatus",   "Balance",      "Currenc",       "ObPlat",      "Average",      "RealAverage",
    "BalDelta",  "BalDeltaQuery", "NoChangeDays", "TurnOff",       "CalcTurnOff", "Recomend",     "BalExpired",
    "SMS",       "Min",           "MinDelta",     "MinDeltaQuery", "MinAverage",  "SpendMin",     "MinSonet",
    "MinLocal",  "Internet",      "AnyString",    "LastQueryTime", "USDRate",     "AlarmBalance", "AlarmTurnOff",
};

// Zero gives an empty cell and anything else four decimals, so 12.5 becomes "12.5000".
QString f4(double v) { return v == 0 ? QString() : QString::number(v, 'f', 4); }
QString integer(qint64 v) { return v == 0 ? QString() : QString::number(v); }

// Readers of the file split rows at line breaks and cells at tabs, so a text keeps its row
// and its column only with those made blanks (CR LF counts as one break).
QString oneCell(const QString &text)
{
    // CR LF comes first among the alternatives so that the pair turns into one blank, not two.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\t\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    QString cell = text;
    return cell.replace(breaks, QStringLiteral(" "));
}

QString accountLine(const SnapshotAccount &a)
{
    const TIssa &i = *a.issa;
    // Where both are filled, the real phone number wins over PhoneNumber and BeeExpired over
    // JeansExpired; thresholds equal to kNoNumber are left empty.
    const QStringList cells = {
        QString::number(a.number),
        a.indication,
        i.LicSchet,
        i.Alias,
        a.description,
        i.UserName,
        i.PhoneReal.isEmpty() ? i.PhoneNumber : i.PhoneReal,
        i.TarifPlan,
        i.BlockStatus,
        f4(i.Balance.toDouble()),
        i.Currenc,
        f4(i.ObPlat),
        f4(i.Average),
        f4(i.RealAverage),
        f4(i.BalDelta),
        f4(i.BalDeltaQuery),
        integer(i.NoChangeDays),
        integer(i.TurnOff),
        integer(i.CalcTurnOff),
        f4(i.Recomend),
        i.BeeExpired.isEmpty() ? integer(i.JeansExpired) : i.BeeExpired,
        integer(i.SMS),
        minutesAndSeconds(i.Minutes, i.Seconds),
        i.MinDelta == 0 ? QString() : formatRounded(i.MinDelta),
        i.MinDeltaQuery == 0 ? QString() : formatRounded(i.MinDeltaQuery),
        minuteForm(i.MinAverage),
        minuteForm(i.SpendMin),
        minuteForm(i.MinSonet),
        minuteForm(i.MinLocal),
        f4(i.Internet),
        i.AnyString,
        snapshotDateTime(i.LastQueryTime),
        f4(i.USDRate),
        a.alarmBalance == kNoNumber ? QString() : f4(a.alarmBalance),
        a.alarmTurnOff == kNoNumber ? QString() : QString::number(a.alarmTurnOff),
    };
    QString line;
    // Every cell, the last one too, is followed by a tab, just as in the header.
    for (const QString &c : cells)
        line += oneCell(c) + QLatin1Char('\t');
    return line;
}

} // namespace

QString snapshotDateTime(double oleDate)
{
    const QDateTime dt = fromOleDate(oleDate);
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("dd.MM.yyyy"));
    return formatDateTimeRu(dt);
}

QStringList snapshotPreamble(const QString &programName, const QString &pluginName, const QDateTime &now)
{
    QStringList lines;
    // Without a plug-in name the preamble has three lines, the last one empty.
    lines << QStringLiteral("ProgramName: ") + programName + QLatin1Char('\t') + QLatin1String(kProgramVersion)
                 + QStringLiteral("\tSaldomir balance monitor");
    if (!pluginName.isEmpty())
        lines << QStringLiteral("PluginName: ") + pluginName;
    lines << QStringLiteral("DateTime: ") + formatDateTimeRu(now);
    lines << QString();
    return lines;
}

bool SaveAllInfoToTextFile(QStringList &lines, const std::vector<SnapshotAccount> &accounts)
{
    return guarded("SaveAllInfoToTextFile", [&] {
        QString header;
        for (const char *c : kColumns)
            header += QLatin1String(c) + QLatin1Char('\t');
        // The header is appended even when no account line follows.
        lines << header;
        bool any = false;
        for (const SnapshotAccount &a : accounts) {
            // Accounts without an issa are skipped and do not count toward the result.
            if (!a.issa)
                continue;
            lines << accountLine(a);
            any = true;
        }
        return any;
    });
}

} // namespace sdm
