/*
 * Reads balance, contract, tariff, minutes, SMS, internet and connected services from saved
 * account pages into a TIssa. Each page is cut into lines by Lines, and each parser tests every
 * line for text anchors, taking the value from that line or from a fixed number of lines after it.
 * The balance parsers clear issa and set a no-balance message that is cleared only when a sum is
 * read. They then read the contract from the second page and mark the query failed if that message
 * survived. ParseMinutes_BeeNew2 adds to issa without clearing it, and ParseBalans_BeeNew3 also
 * fills the service list through ParseServices_Bee and ParseCostPair.
 */
#include "parsers/BalanceParser_NewBee.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/RegExpr.h"
#include "util/SdmError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sdm {

namespace {

// Compared by value in failUnlessRead: while ErrorMsg still equals this text, no sum was read.
const QString kNoBalance = QStringLiteral("Не удалось получить баланс");

bool endsWithBreak(const QString &text) { return text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')); }

// The line walk over pages joined in load order (each page starting on a new line), with
// the walk's padding. A page that does not end in a line break may have been cut off in its
// last line: that line is read as empty, so a number cut short is never taken for the whole.
struct Lines
{
    explicit Lines(const QString &page) : Lines(QStringList{page}) {}
    // Example: if the page "a\nb" splits into lines a and b, it ends without a break, so it
    // contributes a and an empty line, and no joining empty line follows it.
    explicit Lines(const QStringList &pages)
    {
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const QString &page = pages.at(p);
            QStringList own = SplitLinesForWalk(page, 0);
            if (!page.isEmpty() && !endsWithBreak(page))
                own.last().clear();
            all << own;
            // The joining line break after a page that ends in one gives an empty line.
            if (p + 1 < pages.size() && (page.isEmpty() || endsWithBreak(page)))
                all << QString();
        }
        // count stops the loops before the padding, which look-ahead reads such as at(i + 2) can
        // reach from the last real lines.
        count = int(all.size());
        for (int k = 0; k < kLineWalkPadding; ++k)
            all << QString();
    }
    const QString &at(int i) const { return all.at(i); }
    QStringList all;
    int count = 0;
};

// Case-insensitive substring test, so an anchor matches anywhere inside a line of markup.
bool has(const QString &line, const QString &anchor) { return line.contains(anchor, Qt::CaseInsensitive); }

// The tag-free text of a line.
QString value(const QString &line) { return GetStringParam(line, QString(), QString(), QString()); }

// "&nbsp;" and blanks go, "," is the decimal point.
QString cleanText(QString text)
{
    text.remove(QStringLiteral("&nbsp;"), Qt::CaseInsensitive);
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

// Example: "1&nbsp;234,56" becomes "1234.56" and then 1234.56; text that does not parse gives the
// fallback 0.
double cleanNumber(const QString &text) { return StrToFloatDef(cleanText(text), 0); }

// A money field is written only when the text is a sum.
bool setChecked(const QString &text, Money &field) { return TryMoneyText(text, &field); }

// Integer part; 0 for what an integer field cannot hold.
qint32 integerPart(double v)
{
    // Example: 3.9 gives 3 and -3.9 gives -3 by truncation toward zero; 3e9, infinity and NaN give
    // 0.
    if (!std::isfinite(v) || std::fabs(v) >= double(std::numeric_limits<qint32>::max()))
        return 0;
    return qint32(v);
}

// A page that showed no balance: the query failed and is tried again later.
void failUnlessRead(TIssa &issa, const QString &noBalance)
{
    // Success paths clear ErrorMsg, so the sentinel surviving the walk means no sum was read.
    if (issa.ErrorMsg == noBalance)
        issa.RequestState = RequestFailedPassing;
}

// Every parser reads the contract from the second page kept.
void contractFromSecondPage(const QStringList &pages, TIssa &issa)
{
    // With fewer than two pages nothing is read, and UserName and LicSchet keep what the walk set.
    if (pages.size() > 1)
        ParseContract_BeeNew(pages.at(1), issa);
}

// The current browser writes the cells in lower case; the older one wrote <TD>.
bool isCellLine(const QString &line, const QString &cellText)
{
    // Exact equality, so a line with blanks or attributes around the cell does not match.
    return line == QStringLiteral("<TD>") + cellText + QStringLiteral("</TD>")
           || line == QStringLiteral("<td>") + cellText + QStringLiteral("</td>");
}

// The balance cell of the prepaid pages, unquoted (older browser) or quoted (current one).
const QString kTabRedOld = QStringLiteral("<TD class=tabred>");
const QString kTabRedQuoted = QStringLiteral("<td class=\"tabred\">");

} // namespace

void ParseContract_BeeNew(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_NewBee.ParseContract_BeeNew", [&] {
        const Lines lines(page);
        // Both anchors take the tag-free text of the next line; a later match overwrites an
        // earlier one.
        for (int i = 0; i < lines.count; ++i) {
            const QString &line = lines.at(i);
            if (has(line, QStringLiteral("Название Договора")))
                issa.UserName = value(lines.at(i + 1));
            if (has(line, QStringLiteral("Номер Договора")))
                issa.LicSchet = value(lines.at(i + 1));
        }
    });
}

void ParseBalans_BeeNew1(const QString &page, const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_NewBee.ParseBalans_BeeNew1", [&] {
        ClearIssa(issa);
        issa.ErrorMsg = kNoBalance;
        // Written with upper-case TD, but has() ignores case, so lower-case cells match too.
        static const QString currencies[] = {QStringLiteral("<TD>Доллары</TD>"), QStringLiteral("<TD>Рубли</TD>"),
                                             QStringLiteral("<TD>гривня</TD>"), QStringLiteral("<TD>тенге</TD>")};
        const Lines lines(page);
        for (int i = 0; i < lines.count; ++i) {
            const QString &line = lines.at(i);
            // Once a nonzero balance is held, currency rows are no longer tried; a zero sum leaves
            // the search open for later rows.
            if (issa.Balance.isZero()) {
                for (const QString &currency : currencies) {
                    if (!has(line, currency))
                        continue;
                    // ErrorMsg is cleared only when the next line parses as money, but the expiry
                    // date is taken either way.
                    if (setChecked(value(lines.at(i + 1)), issa.Balance))
                        issa.ErrorMsg.clear();
                    // The row's third cell is the date the balance lasts until.
                    issa.BeeExpired = value(lines.at(i + 2));
                    // A value of any length other than ten characters is dropped.
                    if (issa.BeeExpired.size() != 10)
                        issa.BeeExpired.clear();
                    break;
                }
            }
            // The label must fill the whole line as a single cell; the number is read from the
            // second line after it, and only the first such row counts.
            if (issa.Internet == 0
                && (isCellLine(line, QStringLiteral("Internet"))
                    || isCellLine(line, QStringLiteral("Бонусний інтернет"))))
                issa.Internet
                    = cleanNumber(GetStringParam(lines.at(i + 2), QStringLiteral("<TD>"), QStringLiteral("</TD>"), {}));
            if (has(line, QStringLiteral("Название тарифного плана"))
                || has(line, QStringLiteral("Назва тарифного плану")))
                issa.TarifPlan = GetStringParam(lines.at(i + 1), QStringLiteral("-"), QStringLiteral("</TD>"), {});
            if (has(line, QStringLiteral("Статус номера телефона"))
                || has(line, QStringLiteral("Статус номера телефону")))
                issa.BlockStatus = value(lines.at(i + 1));
            // Both status anchors read the next line; when several match, the last one in the page
            // wins.
            if (has(line, QStringLiteral("Статус:")))
                issa.BlockStatus = value(lines.at(i + 1));
        }
        contractFromSecondPage(pages, issa);
        failUnlessRead(issa, kNoBalance);
        // This overrides the generic message whenever the balance is zero, even if a zero sum was
        // read and ErrorMsg was already cleared.
        if (issa.Balance.isZero() && page.contains(QStringLiteral("Нет записей"))) {
            issa.RequestState = RequestFailedPassing;
            issa.ErrorMsg = QStringLiteral("Ошибка БиОфис: Нет записей");
            issa.Success = false;
        }
    });
}

void ParseBalans_BeeNew2(const QString &page, const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_NewBee.ParseBalans_BeeNew2", [&] {
        ClearIssa(issa);
        issa.ErrorMsg = kNoBalance;
        const Lines lines(page);
        for (int i = 0; i < lines.count; ++i) {
            // Every matching anchor that parses overwrites Balance, so the last one wins.
            if (has(lines.at(i), QStringLiteral("Текущий баланс")) && setChecked(value(lines.at(i + 1)), issa.Balance))
                issa.ErrorMsg.clear();
        }
        contractFromSecondPage(pages, issa);
        failUnlessRead(issa, kNoBalance);
    });
}

void ParseMinutes_BeeNew2(const QString &page, const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_NewBee.ParseMinutes_BeeNew2", [&] {
        const Lines lines(page);
        for (int i = 0; i < lines.count; ++i) {
            const QString &line = lines.at(i);
            // Values sit at fixed offsets from the anchor: the tariff three lines below, the
            // minutes six lines below.
            if (has(line, QStringLiteral("Включенные минуты"))) {
                // Fields are filled only while still empty or zero, since this parser does not
                // clear issa.
                if (issa.TarifPlan.isEmpty())
                    issa.TarifPlan = value(lines.at(i + 3));
                if (issa.Minutes == 0)
                    issa.Minutes = integerPart(GetSingleParam(lines.at(i + 6), {}, {}, 0).toDouble());
            }
            if (issa.SMS == 0 && has(line, QStringLiteral("СМС-пакет")))
                issa.SMS = integerPart(GetSingleParam(lines.at(i + 3), {}, {}, 0).toDouble());
        }
        contractFromSecondPage(pages, issa);
    });
}

void ParseBalans_BeeNew3(const QStringList &pages, const QString &url, TIssa &issa)
{
    guarded("BalanceParser_NewBee.ParseBalans_BeeNew3", [&] {
        ClearIssa(issa);
        const QString noBalance = QStringLiteral("Ошибка получения баланса");
        issa.ErrorMsg = noBalance;
        // With fewer than three pages it fails at once with its own message and reads nothing.
        if (pages.size() <= 2) {
            issa.ErrorMsg = QStringLiteral("Количество полученных страниц меньше 3-х");
            issa.RequestState = RequestFailedPassing;
            issa.Success = false;
            return;
        }
        // Services are read only for this address, from the text of all pages joined.
        if (url.contains(QStringLiteral("VIPLoadPrepaidCtnServiceManagementAction.do")))
            ParseServices_Bee(JoinPagesAsLines(pages), issa);

        const QString gt = QStringLiteral(">");
        const QString lt = QStringLiteral("<");
        // One walk over all pages, so an anchor on a page's last line can take its value from the
        // start of the next page.
        const Lines lines(pages);
        for (int i = 0; i < lines.count; ++i) {
            const QString &line = lines.at(i);
            const QString &next = lines.at(i + 1);
            if (has(line, QStringLiteral("Владелец договора:")))
                issa.UserName = GetStringParam(next, gt, lt, {});
            if (has(line, QStringLiteral("Тарифный план:")))
                issa.TarifPlan = GetStringParam(next, QStringLiteral("target=_blank>"), lt, {});
            if (has(line, QStringLiteral("Номер договора:")))
                issa.LicSchet = GetStringParam(next, gt, lt, {});
            if (has(line, QStringLiteral("Состояние номера:")))
                issa.BlockStatus = GetStringParam(next, gt, lt, {});
            if (has(line, QStringLiteral("Статус:")))
                issa.BlockStatus = value(next);
            // Internet needs a unit hint on the next line; the number comes from the line after
            // that.
            if ((has(line, QStringLiteral("Интернет")) || has(line, QStringLiteral("Internet")))
                && (has(next, QStringLiteral("Килобайты")) || has(next, QStringLiteral("UM.INTERNET"))))
                issa.Internet = cleanNumber(GetStringParam(lines.at(i + 2), gt, lt, {}));
            // SMS is taken only from the first matching row.
            if (issa.SMS == 0 && has(line, QStringLiteral("SMS-баланс")) && has(next, QStringLiteral("Сообщения")))
                issa.SMS = integerPart(cleanNumber(GetStringParam(lines.at(i + 2), gt, lt, {})));
            // The unquoted form is tried first; the sum is the text after the cell's opening tag.
            const QString tabRed
                = has(line, kTabRedOld) ? kTabRedOld : (has(line, kTabRedQuoted) ? kTabRedQuoted : QString());
            if (!tabRed.isEmpty()) {
                if (setChecked(GetStringParam(line, tabRed, lt, {}), issa.Balance)) {
                    // Currency comes from "долл" on the balance line, otherwise roubles; each cell
                    // that parses overwrites the last, so the last balance cell wins.
                    issa.Currenc
                        = line.contains(QStringLiteral("долл")) ? QStringLiteral("Доллары") : QStringLiteral("Рубли");
                    issa.ErrorMsg.clear();
                }
            }
        }
        // This runs after the walk, so contract values found on the second page replace UserName
        // and LicSchet taken from the walk.
        contractFromSecondPage(pages, issa);
        failUnlessRead(issa, noBalance);
    });
}

void ParseCostPair(const QString &name, double &cost1, double &cost2)
{
    guarded("BalanceParser_NewBee.ParseCostPair", [&] {
        cost1 = 0;
        cost2 = 0;
        // Only the first parenthesised part of the name is examined.
        RegExpr part(QStringLiteral("\\(.*?\\)"));
        if (!part.exec(name))
            return;
        // Example: "(1,5/30)" gives the groups "1,5" and "30", so cost1 is 1.5 and cost2 is 30;
        // without a slash pair both stay 0.
        RegExpr pair(QStringLiteral("\\(([\\d|\\.,]*?)/([\\d|\\.,]*?)\\)"));
        if (!pair.exec(part.match(0)))
            return;
        auto number = [](QString text) { return StrToFloatDef(text.replace(QLatin1Char(','), QLatin1Char('.')), 0); };
        cost1 = number(pair.match(1));
        cost2 = number(pair.match(2));
    });
}

void ParseServices_Bee(const QString &text, TIssa &issa)
{
    guarded("BalanceParser_NewBee.ParseServices_Bee", [&] {
        // The services offered for connection are listed below this heading: a service
        // counts only when the heading still lies ahead.
        const qsizetype heading
            = text.lastIndexOf(QStringLiteral("Список доступных для подключения услуг"), -1, Qt::CaseInsensitive);
        // Attribute quoted by the current browser, unquoted by the older one.
        const qsizetype full
            = std::max(text.lastIndexOf(QStringLiteral("id=ex_serv_full"), -1, Qt::CaseInsensitive),
                       text.lastIndexOf(QStringLiteral("id=\"ex_serv_full\""), -1, Qt::CaseInsensitive));
        QVector<TServiceBeeLine> services;
        // The link of a service's description: <A ...> from the older browser, <a ...> now.
        RegExpr link(QStringLiteral("<[Aa] title=\"Описание услуги в новом окне\".*?>(.*?)<"));
        // A link is kept only if it lies after the last ex_serv_full marker and before the last
        // heading.
        for (bool found = link.exec(text); found; found = link.execNext()) {
            const qsizetype p = link.matchPos(0);
            // A missing heading gives -1, so the walk stops at the first link and no service is
            // kept.
            if (heading < p)
                break;
            // Links at or before the last ex_serv_full marker are skipped.
            if (full >= p)
                continue;
            TServiceBeeLine s;
            s.Name = link.match(1).trimmed();
            if (s.Name.isEmpty())
                continue;
            // Costs stay 0 when the name holds no cost pair.
            ParseCostPair(s.Name, s.Cost1, s.Cost2);
            services << s;
        }
        // Called even with an empty list.
        SetServicesBeeLine(issa, services);
    });
}

} // namespace sdm
