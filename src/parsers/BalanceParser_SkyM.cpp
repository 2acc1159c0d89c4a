/*
 * Reads the small XML documents, one per kept page, after clearing the record. classify sorts each
 * page by the first of several tag names it contains, and each kind fills its own fields. Counter
 * pages add traffic to Internet and times to a shared TMinSec total. After all pages, whole
 * minutes are carried out of the seconds into Minutes and Seconds.
 */
#include "parsers/BalanceParser_SkyM.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_XmlDoc_Shared.h"
#include "util/SdmError.h"

#include <algorithm>
#include <limits>

namespace sdm {

namespace {

enum class PageKind { Ignored, Status, Balance, Name, Tariff, Average, Counters };

// The marks are tried in table order and the first found wins. A page holding both "OperCode" and
// "Balance" is a status page, and a "ServAddress" page is ignored even if it also holds "Balance".
PageKind classify(const QString &page)
{
    static const struct
    {
        const char *mark;
        PageKind kind;
    } marks[] = {
        {"OperCode", PageKind::Status},      {"ServAddress", PageKind::Ignored}, {"Balance", PageKind::Balance},
        {"UserName", PageKind::Name},        {"TarifPlan", PageKind::Tariff},    {"Average", PageKind::Average},
        {"MinInternet", PageKind::Counters},
    };
    for (const auto &m : marks) {
        if (page.contains(QLatin1String(m.mark)))
            return m.kind;
    }
    return PageKind::Ignored;
}

struct TMinSec
{
    qint64 minutes = 0;
    qint64 seconds = 0;
};

// A time shown as minutes, an apostrophe and seconds ("1'30"); a plain number is minutes.
void addMinSec(const QString &text, TMinSec &total)
{
    // "1'30" adds 1 minute and 30 seconds. In "2'05'" the trailing apostrophe is removed, so 5
    // seconds are added.
    const qsizetype apostrophe = text.indexOf(QLatin1Char('\''));
    if (apostrophe < 0) {
        total.minutes += StrToIntDef(text, 0);
        return;
    }
    QString seconds = text.mid(apostrophe + 1);
    seconds.remove(QLatin1Char('\''));
    total.minutes += StrToIntDef(text.left(apostrophe), 0);
    total.seconds += StrToIntDef(seconds, 0);
}

qint32 clampToInt(qint64 value)
{
    // The totals are 64-bit sums over all counters and are clamped rather than wrapped when stored
    // into the 32-bit fields.
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

void readCounters(const QString &page, TIssa &issa, TMinSec &total)
{
    const QStringList lines = SplitLinesForWalk(page);
    // The last kLineWalkPadding lines are padding, so reading two lines past any counted line
    // stays inside the list.
    const qsizetype count = lines.size() - kLineWalkPadding;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &line = lines.at(i);
        // Each counter's name is on a PARAMNAME_ENGL line, and its value is two lines below.
        if (!line.contains(QLatin1String("<PARAMNAME_ENGL>")))
            continue;
        if (line.contains(QLatin1String("PAYED_MB")))
            issa.Internet += GetSingleParam(lines.at(i + 2), QString(), QString(), 0).toDouble();
        // Any name containing "_MIN" counts as time; every match adds to the total.
        if (line.contains(QLatin1String("_MIN")))
            addMinSec(GetStringParam(lines.at(i + 2), QString(), QString(), QString()), total);
    }
}

} // namespace

void ParseBalance_SkyM(const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_SkyM.ParseBalance_SkyM", [&] {
        const QStringList all = pages; // the record's own list may be passed in
        ClearIssa(issa);
        TMinSec total;
        for (const QString &page : all) {
            switch (classify(page)) {
            case PageKind::Status:
                // A status page is an error only when it has ERR_MSG with a text other than "OK".
                // The early return leaves the fields already read from earlier pages, and Minutes
                // and Seconds stay as ClearIssa left them.
                if (page.contains(QLatin1String("<ERR_MSG>"))) {
                    // Begins at the tail of the opening tag, "R_MSG>".
                    const QString m
                        = GetBetween(page, QStringLiteral("R_MSG>"), QStringLiteral("</ERR_MSG>"), QString());
                    // "OK" in Latin or in Cyrillic letters.
                    if (m != QLatin1String("OK") && m != QStringLiteral("ОК")) {
                        xmldoc::setOperatorError(issa, m);
                        return;
                    }
                }
                break;
            case PageKind::Balance:
                issa.Balance = GetSingleParam(page, QStringLiteral("LANCE>"), QStringLiteral("</BALANCE>"), 0);
                break;
            case PageKind::Name:
                issa.UserName
                    = GetStringParam(page, QStringLiteral("IENT_NAME>"), QStringLiteral("</CLIENT_NAME>"), QString());
                break;
            case PageKind::Tariff:
                issa.TarifPlan
                    = GetStringParam(page, QStringLiteral("RIFF_PLAN>"), QStringLiteral("</TARIFF_PLAN>"), QString());
                break;
            case PageKind::Average:
                issa.Average = GetSingleParam(page, QStringLiteral("MMA>"), QStringLiteral("</SUMMA>"), 0).toDouble();
                break;
            case PageKind::Counters: readCounters(page, issa, total); break;
            case PageKind::Ignored: break;
            }
        }
        // Whole minutes out of the seconds.
        issa.Minutes = clampToInt(total.minutes + total.seconds / 60);
        issa.Seconds = clampToInt(total.seconds % 60);
    });
}

} // namespace sdm
