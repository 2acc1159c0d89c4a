/*
 * Turns the kept pages of the MTS personal cabinet and Internet assistant into one account record.
 * ParseBalans_Mts clears the record, reads the services list on a services-page address, trims
 * each page cut short to the lines before its last break, and joins the pages. It then reads them
 * in three passes that share the record: the line walk with mts::LineRules, whole-text regular
 * expressions, and JSON answers. Most whole-text rules and JSON counters read only while their
 * field is empty, but the JSON pass overwrites balance, bonus, name and plan whenever it finds
 * them.
 */
#include "parsers/BalanceParser_MtsLkAndIp.h"

#include "accounts/Logger.h"
#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_MtsLkAndIp_Lines.h"
#include "parsers/BalanceParser_RegExp_Shared.h"
#include "parsers/RegExpr.h"
#include "util/SdmError.h"

#include <functional>

namespace sdm {

namespace {

// Writes only when a logger is given, since both parsers take nullptr by default.
void log(TLogger *logger, const char *text)
{
    if (logger)
        logger->Log(QString::fromUtf8(text));
}

// ---- Pages cut short ----

// A page the browser kept whole ends with its closing html tag, perhaps followed by the
// comments the engine appends (address, cookies). A page that stops before it was cut
// short: a transfer that broke off.
bool cutShort(const QString &page)
{
    // PosNoCase gives 0 when the text is absent, so a page with no html tag anywhere is never
    // treated as cut short.
    if (PosNoCase(QStringLiteral("<html"), page) == 0)
        return false; // not an HTML document: a JSON answer or a procedure's own text
    QString t = page;
    // Strips trailing blanks, then one trailing comment block, and repeats: a page ending in
    // "</html>", "<!-- a -->" and "<!-- b -->" on separate lines loses b, then a, and is left
    // ending in "</html>". The loop stops at the first tail that is not a comment, or that has no
    // opening marker.
    for (;;) {
        while (!t.isEmpty() && t.back().isSpace())
            t.chop(1);
        if (!t.endsWith(QLatin1String("-->")))
            break;
        const qsizetype open = t.lastIndexOf(QLatin1String("<!--"));
        if (open < 0)
            break;
        t.truncate(open);
    }
    return !t.endsWith(QLatin1String("</html>"), Qt::CaseInsensitive);
}

// The lines of a page that can be trusted: the last line of a page cut short may stop in
// the middle of a number ("150,2" of "150,25"), so it is not read.
QString readablePart(const QString &page)
{
    if (!cutShort(page))
        return page;
    // Cuts at the last line break of either kind, dropping everything from it on; a cut page with
    // no break at all gives an empty string, so nothing of it is read.
    const qsizetype lineEnd = qMax(page.lastIndexOf(QLatin1Char('\n')), page.lastIndexOf(QLatin1Char('\r')));
    return lineEnd < 0 ? QString() : page.left(lineEnd);
}

// ---- Services page ----

// The text before the first occurrence of `stop`, or the whole text.
QString cutAt(const QString &text, QChar stop)
{
    const qsizetype at = text.indexOf(stop);
    return at < 0 ? text : text.left(at);
}

// Cost of the service whose icon is on line k, tried in four places in turn: the text between >
// and < on line k + 2, that line's text after </A> up to the next blank, GetStringParam of the
// whole line k + 2 up to its first blank, and line k + 5 up to its first slash. The first
// non-empty one is used.
double serviceCost(const QStringList &lines, qsizetype k)
{
    const QString &line = lines.at(k + 2);
    QString cost = GetBetween(line, QStringLiteral(">"), QStringLiteral("<"), QString());
    if (cost.isEmpty())
        cost = cutAt(GetStringParam(line, QStringLiteral("</A>"), QStringLiteral("<"), QString()), QLatin1Char(' '));
    if (cost.isEmpty())
        cost = cutAt(GetStringParam(line, QString(), QString(), QString()), QLatin1Char(' '));
    if (cost.isEmpty())
        cost = cutAt(GetStringParam(lines.at(k + 5), QString(), QString(), QString()), QLatin1Char('/'));
    // A decimal comma becomes a point and non-breaking-space entities go, so "12,50&nbsp;" is read
    // as 12.5; text that is still not a number gives the default 0.
    cost.replace(QLatin1Char(','), QLatin1Char('.'));
    cost.remove(QStringLiteral("&nbsp;"), Qt::CaseInsensitive);
    return StrToFloatDef(cost, 0);
}

// ---- Whole-text expressions ----

using Store = std::function<void(const QString &group, TIssa &)>;
using Taken = std::function<bool(const TIssa &)>;

// One whole-text rule: the expression forms that fill a field, the store that writes the group,
// and an optional test that turns the rule off once the record holds a value.
struct TextRule
{
    QStringList expressions; // the forms of one expression, tried in turn
    Store store;
    Taken taken = {}; // the rule reads only while this is false; always when empty
};

// True as soon as the field differs from its default-constructed value, so a rule guarded this way
// stops reading once the field is filled.
template <typename T>
Taken unset(T TIssa::*field)
{
    return [field](const TIssa &r) { return r.*field != T(); };
}

// SMS counts as read unless it is 0 or 5, so a 5 can still be replaced by a later match.
const Taken kSmsCounts = [](const TIssa &r) { return r.SMS != 0 && r.SMS != 5; };

Store integerInto(qint32 TIssa::*field)
{
    return [field](const QString &g, TIssa &r) { r.*field = StrToIntDef(g, 0); };
}

// The group goes through StrToCurrNorm and then WholeOf, which truncates toward zero and gives 0
// for values outside qint32.
Store wholeAmountInto(qint32 TIssa::*field)
{
    return [field](const QString &g, TIssa &r) { r.*field = mts::WholeOf(StrToCurrNorm(g, 0).toDouble()); };
}

// Only the escaped-JSON balance passes roundToCents, and so goes through rxp::RoundToCents before
// it is stored.
Store decimalInto(Money TIssa::*field, bool roundToCents = false)
{
    return [field, roundToCents](const QString &g, TIssa &r) {
        const Money v = MoneyTextDef(g, Money());
        r.*field = roundToCents ? rxp::RoundToCents(v) : v;
    };
}

Store amountInto(Money TIssa::*field)
{
    return [field](const QString &g, TIssa &r) { r.*field = StrToCurrNorm(g, 0); };
}

Store textInto(QString TIssa::*field)
{
    return [field](const QString &g, TIssa &r) { r.*field = Utf8ToAnsiIfNeeded(g); };
}

// The division is done in double, so with divisor 1024 a group of 2048 stores 2 and 1536 stores
// 1.5.
Store trafficInto(double divisor)
{
    return [divisor](const QString &g, TIssa &r) { r.Internet = StrToIntDef(g, 0) / divisor; };
}

QStringList forms(const char *expression) { return {QString::fromUtf8(expression)}; }

// Built once, on first use, and shared by every later parse. Rules run in list order. Guarded
// rules skip once their field is filled, so the first match wins. The four unguarded ones (the
// Супер МТС and "Осталось: ... мин на" minutes, display name, business category) overwrite what
// came before. (?-s) keeps .*? inside one line.
const std::vector<TextRule> &wholeTextRules()
{
    static const std::vector<TextRule> rules = {
        {forms("(?-s)Накоплено: (.*?) мин"), wholeAmountInto(&TIssa::Minutes), unset(&TIssa::Minutes)},
        {forms("(?-s)Осталось\\s*(\\d+) мин.*? на"), wholeAmountInto(&TIssa::Minutes), unset(&TIssa::Minutes)},
        {forms("(?-s)Супер МТС: осталось (\\d+) на МТС"), integerInto(&TIssa::Minutes)},
        {forms("Осталось: (\\d+) мин на"), integerInto(&TIssa::Minutes)},
        {forms("(?-s)Звони бесплатно: осталось (\\d+) минут"), integerInto(&TIssa::Minutes), unset(&TIssa::Minutes)},
        {forms("(?-s)Остаток ежемесячного пакета.*?(\\d+) минут"), integerInto(&TIssa::Minutes),
         unset(&TIssa::Minutes)},
        {forms("Остаток ежемесячного пакета минут: (\\d+)"), integerInto(&TIssa::Minutes), unset(&TIssa::Minutes)},
        {forms("Остаток ежемесячного пакета SMS: (\\d+)"), integerInto(&TIssa::SMS), kSmsCounts},
        {forms("(?-s)Остаток (\\d+) Гb"), [](const QString &g, TIssa &r) { r.Internet = StrToFloatDef(g, 0); },
         unset(&TIssa::Internet)},
        // Escaped JSON inside a script's string.
        {forms("(?-s)\\\\balance\\\\:\\\\(.*?)\\\\"), decimalInto(&TIssa::Balance, true), unset(&TIssa::Balance)},
        {forms("(?-s)\\\\bonus\\\\:\\\\(.*?)\\\\"), decimalInto(&TIssa::Balance2), unset(&TIssa::Balance2)},
        {forms("(?-s)\\\\displayName\\\\:\\\\(.*?)\\\\"), textInto(&TIssa::UserName)},
        {forms("(?-s)\\\\businessCategory\\\\:\\\\(.*?)\\\\"), textInto(&TIssa::TarifPlan)},
        {forms("(?-s)initialTrafficModel.*?Available:(\\d+)"),
         [](const QString &g, TIssa &r) {
             // The group is all digits, so the conversion fails only when the number overflows
             // qint64, and that stores 0.
             bool ok = false;
             const qint64 v = g.toLongLong(&ok);
             r.Internet = ok ? double(v) : 0;
         },
         unset(&TIssa::Internet)},
        {forms("(?-s)>Onliner МТС: (\\d+).*?мин"), integerInto(&TIssa::Minutes), unset(&TIssa::Minutes)},
        {forms("(?-s)>Осталось: (\\d+) бесплатных минут"), integerInto(&TIssa::Minutes), unset(&TIssa::Minutes)},
        {forms("(?-s)>Onliner Internet: (\\d+)"), trafficInto(1), unset(&TIssa::Internet)},
        {forms("optionAvailable:(\\d+)"), trafficInto(1024), unset(&TIssa::Internet)},
        {{QStringLiteral("(?-s)Баланс: <SPAN><B>(.*?)</B> руб"), QStringLiteral("(?-s)Баланс: <span><b>(.*?)</b> руб")},
         decimalInto(&TIssa::Balance),
         unset(&TIssa::Balance)},
        {forms("(?-s)Состояние счета.*?>.*?>(.*?)<"), decimalInto(&TIssa::Balance), unset(&TIssa::Balance)},
        {forms("(?-s)Как потратить бонусы \\?.*?>(.*?)<"), decimalInto(&TIssa::Balance2), unset(&TIssa::Balance2)},
        // The same two on a UTF-8 page read as cp1251.
        {{rxp::Utf8Expression(QStringLiteral("(?-s)Состояние счета.*?>.*?>(.*?)<"))},
         decimalInto(&TIssa::Balance),
         unset(&TIssa::Balance)},
        {{rxp::Utf8Expression(QStringLiteral("(?-s)_parent.*?>(\\d+).*?баллов"))},
         decimalInto(&TIssa::Balance2),
         unset(&TIssa::Balance2)},
        {{QStringLiteral("dop_info g-red.*?>(%1)&nbsp;").arg(MoneyExpression())},
         amountInto(&TIssa::Balance),
         unset(&TIssa::Balance)},
        {forms(">(\\d+)&nbsp;баллов<"), amountInto(&TIssa::Balance2), unset(&TIssa::Balance2)},
        {forms("Остаток:\\s+(\\d+)\\s+мин"), integerInto(&TIssa::Minutes), unset(&TIssa::Minutes)},
        {forms(">Остаток.*?(\\d+) минут"), integerInto(&TIssa::Minutes), unset(&TIssa::Minutes)},
        {forms("Остаток.*?SMS:\\s+(\\d+)\\s+смс"), integerInto(&TIssa::SMS), unset(&TIssa::SMS)},
    };
    return rules;
}

void readWholeText(const QString &text, TIssa &r)
{
    // A guarded rule is skipped as a whole; otherwise its forms are tried in order, and the first
    // that matches stores its group.
    for (const TextRule &rule : wholeTextRules()) {
        if (rule.taken && rule.taken(r))
            continue;
        for (const QString &expression : rule.expressions) {
            QString g;
            if (RegExFind(expression, text, &g)) {
                rule.store(g, r);
                break;
            }
        }
    }
    // A first count of 0 is a table's other row: the next one is read instead.
    if (r.SMS == 0) {
        // Runs only when SMS is still 0 after every rule; execNext continues past the first match,
        // and a second 0 or no second match leaves 0.
        RegExpr re(QStringLiteral(">Остаток.*?(\\d+) sms"));
        if (re.exec(text)) {
            r.SMS = StrToIntDef(re.match(1), 0);
            if (r.SMS == 0 && re.execNext())
                r.SMS = StrToIntDef(re.match(1), 0);
        }
    }

    // A name holding "validation" in any case is dropped so the <h3> fallback runs; a heading
    // holding ".helper" is dropped as well, leaving the name empty.
    if (r.UserName.contains(QLatin1String("validation"), Qt::CaseInsensitive))
        r.UserName.clear();
    if (r.UserName.isEmpty()) {
        r.UserName = RegExGroup1(QStringLiteral("<h3>(.*?)</h3>"), text);
        if (r.UserName.contains(QLatin1String(".helper")))
            r.UserName.clear();
    }
    // Plan and account number fall back to the strong text after their captions only when the
    // earlier passes found nothing.
    if (r.TarifPlan.isEmpty())
        r.TarifPlan = RegExGroup1(QStringLiteral("Тарифный план: <strong>(.*?)</strong>"), text);
    if (r.LicSchet.isEmpty())
        r.LicSchet = RegExGroup1(QStringLiteral("Лицевой счет: <strong>(.*?)</strong>"), text);
}

// ---- JSON answers of the cabinet ----

void readJson(const QString &text, TIssa &r)
{
    // Runs after the line walk and the whole-text rules. Each of these four fields is overwritten
    // whenever its key is found, whatever was stored before, and the balance is rounded to cents.
    QString g;
    if (RegExFind(QStringLiteral("\"balance\":([-|\\d|\\.]+)"), text, &g))
        r.Balance = rxp::RoundToCents(StrToCurrDef(g, Money()));
    if (RegExFind(QStringLiteral("\"bonusBalance\":([\\d|\\.]+)"), text, &g))
        r.Balance2 = StrToCurrDef(g, Money());
    if (RegExFind(QStringLiteral("\"displayNameNat\":\"(.*?)\","), text, &g))
        r.UserName = Utf8ToAnsiIfNeeded(g);
    if (RegExFind(QStringLiteral("\"dictionaryCode\".*?\"ru-RU\":\"(.*?)\""), text, &g))
        r.TarifPlan = Utf8ToAnsiIfNeeded(g);

    // Remaining counters: seconds of calls, messages, kilobytes of traffic.
    RegExpr counter(QStringLiteral("\"value\":(\\d+),.*?\"type\":\"(.*?)\""));
    // Walks every value/type pair in order; each kind is read only while its field is still zero,
    // and other types are ignored.
    for (bool found = counter.exec(text); found; found = counter.execNext()) {
        const int v = StrToIntDef(counter.match(1), 0);
        const QString type = counter.match(2);
        if (type.compare(QLatin1String("call"), Qt::CaseInsensitive) == 0) {
            if (r.Minutes == 0)
                SecondsToMinSec(v, r.Minutes, r.Seconds);
        } else if (type.compare(QLatin1String("sms"), Qt::CaseInsensitive) == 0) {
            if (r.SMS == 0)
                r.SMS = v;
        } else if (type.compare(QLatin1String("internet"), Qt::CaseInsensitive) == 0) {
            if (r.Internet != 0)
                continue;
            // The limit is used only when it directly follows the value inside this match. Value
            // 200 with limit 1224 gives (1224 - 200) / 1024 = 1, and a limit of 0 uses the value
            // itself, so 2048 gives 2.
            RegExpr limited(QStringLiteral("\"value\":(\\d+),\"limit\":(\\d+)"));
            if (limited.exec(counter.match(0))) {
                const double value = StrToIntDef(limited.match(1), 0);
                const double limit = StrToIntDef(limited.match(2), 0);
                r.Internet = (limit != 0 ? limit - value : value) / 1024;
            } else {
                r.Internet = v / 1024.0;
            }
        }
    }
    if (r.Internet == 0 && RegExFind(QStringLiteral("227, 16, 20.*?>(.*?)<"), text, &g))
        r.Internet = StrToFloatDef(g, 0);
}

} // namespace

// Reads one service per line holding the info-icon marker in any case. The name comes from that
// line, the start date from the next (the text between > and <, or else inside <SPAN>), and the
// cost from serviceCost. The list goes to SetServicesMts.
void ParseServices_Mts(const QStringList &pages, TIssa &issa, TLogger *logger)
{
    guarded("BalanceParser_MtsLkAndIp.ParseServices_Mts", [&] {
        log(logger, "Парсинг услуг");
        // A list cut short would give wrong totals and counts: such a page gives none.
        QStringList whole;
        for (const QString &page : pages) {
            if (!cutShort(page))
                whole << page;
        }
        QString text = whole.join(QString());
        // Removing every double quote makes a quoted info-icon class attribute read like the
        // unquoted marker below.
        text.remove(QLatin1Char('"'));
        const QStringList lines = SplitLinesForWalk(text, 30);
        const QString icon = QStringLiteral("<SPAN class=info-icon");
        QVector<TServiceMts> services;
        // Stops 30 lines before the end, so the reads of lines k + 1, k + 2 and k + 5 stay in
        // range.
        for (qsizetype k = 0; k + 30 < lines.size(); ++k) {
            const QString &line = lines.at(k);
            if (PosNoCase(icon, line) == 0)
                continue;
            TServiceMts s;
            s.Name = GetBetween(GetBetween(line, icon, QStringLiteral("<"), QString()), QStringLiteral(">"),
                                QStringLiteral("<"), QString());
            s.DateOn = GetBetween(lines.at(k + 1), QStringLiteral(">"), QStringLiteral("<"), QString());
            if (s.DateOn.isEmpty())
                s.DateOn = GetBetween(lines.at(k + 1), QStringLiteral("<SPAN>"), QStringLiteral("</SPAN>"), QString());
            s.Cost = serviceCost(lines, k);
            services << s;
        }
        SetServicesMts(issa, services);
    });
}

// Services are read right after ClearIssa, so the clear does not follow them. They are read from
// the raw pages, because ParseServices_Mts filters out cut pages itself.
void ParseBalans_Mts(const QStringList &pages, const QString &url, TIssa &issa, TLogger *logger)
{
    guarded("BalanceParser_MtsLkAndIp.ParseBalans_Mts", [&] {
        log(logger, "Начинаем парсинг МТС: ЛК и ИП");
        ClearIssa(issa);
        if (url.contains(QLatin1String("product-view.aspx"), Qt::CaseInsensitive)
            || url.contains(QLatin1String("product-2-view.aspx"), Qt::CaseInsensitive))
            ParseServices_Mts(pages, issa, logger);

        QStringList readable;
        for (const QString &page : pages)
            readable << readablePart(page);
        const QString text = JoinPagesAsLines(readable);
        // Any "у.е." on the pages, a footnote's too, means the account is kept in dollars.
        issa.Currenc
            = PosNoCase(QStringLiteral("у.е."), text) > 0 ? QStringLiteral("Доллары") : QStringLiteral("Рубли");

        log(logger, "Входим в цикл построчного разобра документа");
        // The rule list is built from the address, because the Belarus blocking rule reads only on
        // a .by host.
        linewalk::WalkLines(text, mts::LineRules(url), issa);
        log(logger, "Закончили цикл построчного перебора документа");

        log(logger, "Работаем через регулярки со всем документом вне цикла");
        readWholeText(text, issa);

        log(logger, "Парсим JSON-данные, если они есть");
        readJson(text, issa);
        log(logger, "Закончили парсинг документа");
    });
}

} // namespace sdm
