/*
 * Builds the line rules that ParseBalans_Mts walks over the MTS pages, plus three numeric helpers.
 * Small builders combine an anchor (marker forms with an optional extra test on the same or a
 * nearby line), a read (an Apply that fills fields from lines relative to the anchor) and a guard
 * (when the rule reads) into a TRule. One table per field lists its anchors. LineRules joins the
 * tables in a fixed order, with single-field tables first and cabinet blocks last; only the
 * Belarus blocking rule depends on the address.
 */
#include "parsers/BalanceParser_MtsLkAndIp_Lines.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/RegExpr.h"

#include <QUrl>
#include <cmath>
#include <limits>
#include <type_traits>

namespace sdm::mts {

namespace {

using linewalk::PickForm;
using linewalk::TForms;
using linewalk::TLinesAt;
using linewalk::TRead;
using linewalk::TRule;
using linewalk::When;

using Apply = std::function<void(const TLinesAt &, TIssa &)>;
using Taken = std::function<bool(const TIssa &)>;
using Also = std::function<bool(const TLinesAt &)>;

// ---- Forms of markers the current browser writes differently (quoted attributes) ----

TForms attr(const char *oldForm, const char *quoted) { return {QString::fromUtf8(oldForm), QString::fromUtf8(quoted)}; }

// Built once and shared by cell and the other readers of a counters table's last cell.
const TForms &tdLast()
{
    static const TForms f = attr("<TD class=last>", "<td class=\"last\">");
    return f;
}

TForms one(const char *text) { return {QString::fromUtf8(text)}; }

// Case-insensitive containment: PosNoCase gives 0 when the text is absent.
bool has(const QString &line, const char *text) { return PosNoCase(QString::fromUtf8(text), line) > 0; }

// Out-of-range values become 0 rather than the nearest limit, so 3000000000 gives 0, not
// 2147483647.
qint32 clampToInt(qint64 v)
{
    if (v > std::numeric_limits<qint32>::max() || v < std::numeric_limits<qint32>::min())
        return 0;
    return qint32(v);
}

// ---- Anchors ----

struct Anchor
{
    // The anchor's marker forms, an optional further test on the lines around it, and whether the
    // forms are matched with case; only exactly makes them case-sensitive.
    TForms forms;
    Also also = {};
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
};

// Plain anchors: the forms alone, matched without case and with no extra test.
Anchor on(const char *text) { return {one(text)}; }
Anchor on(const TForms &forms) { return {forms}; }

// Line i holds both texts.
Anchor both(const char *first, const char *second)
{
    const QString s = QString::fromUtf8(second);
    // The second text is tested without case on the anchor line itself, so both("Осталось",
    // "минут") needs both words on line i.
    return {one(first), [s](const TLinesAt &at) { return PosNoCase(s, at.line(0)) > 0; }};
}

// Line i holds `text` and line i + k holds `then`.
Anchor withBelow(const char *text, int k, const char *then)
{
    const QString s = QString::fromUtf8(then);
    // k counts forward from the anchor: withBelow("Пакет GPRS", 2, "байт") needs "байт" two lines
    // below.
    return {one(text), [k, s](const TLinesAt &at) { return PosNoCase(s, at.line(k)) > 0; }};
}

// Line i is exactly one of the forms.
Anchor exactly(const TForms &forms)
{
    // Whole-line equality with one form, with case, so any other text on the line makes the anchor
    // fail.
    return {forms, [forms](const TLinesAt &at) { return forms.contains(at.line(0)); }, Qt::CaseSensitive};
}

// Group 1 of the first of the expressions that matches the line; empty when none does.
QString firstGroup(const QStringList &expressions, const QString &line)
{
    // Empty both when no expression matches and when the first match has an empty group.
    QString value;
    for (const QString &e : expressions) {
        if (RegExFind(e, line, &value))
            return value;
    }
    return QString();
}

// Stops at the first match; only whether one exists matters, and the group is thrown away.
bool anyMatches(const QStringList &expressions, const QString &line)
{
    QString dummy;
    for (const QString &e : expressions) {
        if (RegExFind(e, line, &dummy, 0))
            return true;
    }
    return false;
}

// The line matches one of the expressions; `gate` is a text every match contains, so
// lines without it are passed over without running the expressions.
Anchor matching(const char *gate, const QStringList &expressions)
{
    return {one(gate), [expressions](const TLinesAt &at) { return anyMatches(expressions, at.line(0)); }};
}

// ---- When a rule reads ----

struct Guard
{
    When when;
    Taken taken;
};

// Read on every anchored line, whatever the record already holds.
const Guard kAlways{When::Always, {}};

template <typename T>
Guard ifUnset(T TIssa::*field)
{
    // The field counts as taken once it differs from its default-constructed value, such as a
    // non-zero count or a non-empty string.
    return {When::IfUnset, [field](const TIssa &r) { return r.*field != T(); }};
}

// SMS 5 is what some designs show before the real count: a later rule may replace it.
const Guard kSmsZeroOr5{When::IfUnset, [](const TIssa &r) { return r.SMS != 0 && r.SMS != 5; }};

// Copies the anchor's forms, case rule and extra test into the TRule, and pairs the read with the
// guard's taken test; the guard is kAlways unless given.
TRule rule(const Anchor &anchor, Apply apply, const Guard &guard = kAlways)
{
    TRule r;
    r.anchor = anchor.forms;
    r.read = TRead{std::move(apply), guard.taken};
    r.when = guard.when;
    r.cs = anchor.cs;
    r.also = anchor.also;
    return r;
}

// ---- Reads ----

QString stringAt(const QString &line, const TForms &before, const TForms &after)
{
    // Each side is the form PickForm chooses for this line, so one rule serves both quoted and
    // unquoted markup.
    return GetStringParam(line, PickForm(line, before), PickForm(line, after), QString());
}

// Same choice of forms as stringAt, read with GetStringParam2.
QString string2At(const QString &line, const TForms &before, const TForms &after)
{
    return GetStringParam2(line, PickForm(line, before), PickForm(line, after), QString());
}

Money amountAt(const QString &line, const TForms &before, const TForms &after)
{
    return GetSingleParam(line, PickForm(line, before), PickForm(line, after), 0);
}

int integerAt(const QString &line, const TForms &before, const TForms &after)
{
    return GetIntegerParam(line, PickForm(line, before), PickForm(line, after), 0);
}

// GetStringParam with no bounds on either side: the plain text that firstText and the user-name
// read take from a line.
QString tagFree(const QString &line) { return GetStringParam(line, QString(), QString(), QString()); }

template <typename T>
T as(qint64 v)
{
    // Integer fields go through clampToInt, so a value out of qint32 range is stored as 0; the
    // double specialisation keeps the full value.
    return T(clampToInt(v));
}
template <>
double as<double>(qint64 v)
{
    return double(v);
}

// GetStringParam of line i + k.
Apply text(QString TIssa::*field, int k, const TForms &before = {}, const TForms &after = {})
{
    return [=](const TLinesAt &at, TIssa &r) { r.*field = stringAt(at.line(k), before, after); };
}

// GetStringParam2 of line i + k.
Apply text2(QString TIssa::*field, int k, const TForms &before, const TForms &after)
{
    return [=](const TLinesAt &at, TIssa &r) { r.*field = string2At(at.line(k), before, after); };
}

// The tag-free text of the first of the lines i + k that is not empty.
Apply firstText(QString TIssa::*field, const QVector<int> &ks)
{
    // Stops at the first non-empty line; when every listed line is empty, the field is set empty
    // and its old value is lost.
    return [=](const TLinesAt &at, TIssa &r) {
        QString v;
        for (int k : ks) {
            v = tagFree(at.line(k));
            if (!v.isEmpty())
                break;
        }
        r.*field = v;
    };
}

// GetSingleParam of line i + k as an amount.
Apply amount(Money TIssa::*field, int k, const TForms &before = {}, const TForms &after = {}, double sign = 1)
{
    // A negative sign stores the amount negated.
    return [=](const TLinesAt &at, TIssa &r) {
        const Money v = amountAt(at.line(k), before, after);
        r.*field = sign < 0 ? -v : v;
    };
}

// The sum a text read from line i + k starts with (LeadingMoney), whatever words follow it;
// 0 when it starts with none, or when the line may have been cut inside the number.
Money leadingOf(const QString &text, const TLinesAt &at, int k)
{
    // A positive result from LeadingMoney keeps the sum it parsed; anything else gives a zero
    // Money.
    Money v;
    return LeadingMoney(text, &v, !at.ended(k)) > 0 ? v : Money();
}

// The sum that starts the text after `before` on line i + k: "1 234,56 руб." is 1234.56
// where a read up to the first blank would give 1.
Apply leadingAmount(Money TIssa::*field, int k, const TForms &before = {}, double sign = 1)
{
    return [=](const TLinesAt &at, TIssa &r) {
        const QString &line = at.line(k);
        QString text;
        linewalk::TextAfter(line, PickForm(line, before), &text);
        const Money v = leadingOf(text, at, k);
        r.*field = sign < 0 ? -v : v;
    };
}

// GetSingleParam of line i + k as a plain number.
Apply number(double TIssa::*field, int k, const TForms &before = {}, const TForms &after = {})
{
    return [=](const TLinesAt &at, TIssa &r) { r.*field = amountAt(at.line(k), before, after).toDouble(); };
}

// The integer part of GetSingleParam of line i + k.
template <typename T>
Apply whole(T TIssa::*field, int k, const TForms &before, const TForms &after)
{
    // WholeOf truncates toward zero, so 12.9 becomes 12, and out-of-range values become 0 before
    // the cast to the field type.
    return [=](const TLinesAt &at, TIssa &r) { r.*field = T(WholeOf(amountAt(at.line(k), before, after).toDouble())); };
}

// GetIntegerParam of line i + k, plus `add` (the hours of a clock anchor).
template <typename T>
Apply integer(T TIssa::*field, int k, const TForms &before, const TForms &after, int add = 0)
{
    // The sum is done in qint64 before as<T>, so adding the hours cannot overflow an int first.
    return [=](const TLinesAt &at, TIssa &r) { r.*field = as<T>(qint64(integerAt(at.line(k), before, after)) + add); };
}

// GetIntegerParam("<TD class=last>", "&nbsp;") of line i: the value cell of a counters table.
template <typename T>
Apply cell(T TIssa::*field, int k = 0, const char *after = "&nbsp;")
{
    // Reads line k between the last-cell marker and the after text; only the Значение счетчика
    // rule changes k and after.
    return integer(field, k, tdLast(), one(after));
}

// Group 1 of the first matching expression on line i as an integer, divided by `divisor`.
template <typename T>
Apply group(T TIssa::*field, const QStringList &expressions, int divisor = 1)
{
    return [=](const TLinesAt &at, TIssa &r) {
        // For double fields the division is in double (3 / 2 = 1.5); for integer fields it is
        // integer division (3 / 2 = 1).
        const int v = StrToIntDef(firstGroup(expressions, at.line(0)), 0);
        if constexpr (std::is_same_v<T, double>)
            r.*field = double(v) / divisor;
        else
            r.*field = T(v / divisor);
    };
}

// ---- One table per field ----
//
// Each table lists the anchors of its field in the order they are tried on a line; the
// comments say which site and design an anchor comes from: the Internet assistant ("ИП")
// with its icon rows, its counters tables (value in the last cell) and its running text,
// and the personal cabinet ("ЛК") with its customer blocks. The fields do not depend on each
// other, so the tables follow one another; the rules that read several fields of one
// cabinet block at once come last.

using Table = std::vector<TRule>;

// GetIntegerParam(anchor, after) + add into the field.
template <typename T>
TRule after(T TIssa::*field, const char *anchor, const char *readTo, const Guard &guard, int add = 0)
{
    // The anchor is also where the read starts, so the value is the integer between the anchor and
    // readTo, plus add.
    return rule(on(anchor), integer(field, 0, one(anchor), one(readTo), add), guard);
}

// GetIntegerParam(first, readTo) into the field, on lines holding first and second.
template <typename T>
TRule pair(T TIssa::*field, const char *first, const char *second, const char *readTo, const Guard &guard)
{
    // The read starts after first; second only gates the line.
    return rule(both(first, second), integer(field, 0, one(first), one(readTo)), guard);
}

Table blockStatus(const QString &url)
{
    // A host ending in .by, in any case, counts as Belarus; an address without a host gives false.
    const bool belarus = QUrl(url).host().endsWith(QLatin1String(".by"), Qt::CaseInsensitive);
    Anchor blocking = on("Блокировка");
    // Fires only on a Belarus host and only on lines without "blocking" in any case; the read
    // takes the anchor line through GetStringParam with no bounds.
    blocking.also = [belarus](const TLinesAt &at) { return belarus && !has(at.line(0), "blocking"); };
    const TForms lock = attr("account-status-lock>", "account-status-lock\">");
    const Guard empty = ifUnset(&TIssa::BlockStatus);
    // Both rules read only while the block status is still empty.
    return {
        rule(blocking, text(&TIssa::BlockStatus, 0), empty), // ИП Belarus
        rule(on(lock), text(&TIssa::BlockStatus, 0, lock, one("<")), empty),
    };
}

Table tariff()
{
    const TForms label = attr("tariffLabel>", "tariffLabel\">");
    Apply labelled = [label](const TLinesAt &at, TIssa &r) {
        r.TarifPlan = GetBetween(at.line(0), PickForm(at.line(0), label), QStringLiteral("<"), QString());
    };
    // The cabinet caption; the read runs from it to </STRONG> with GetStringParam2.
    const TForms plan = one("тарифный план: <STRONG>");
    const Guard empty = ifUnset(&TIssa::TarifPlan);
    // The icon-row and label rules carry no guard and overwrite on every match; the others read
    // only while the plan is empty.
    return {
        // ИП icon rows
        rule(on("/tariff_ico.gif"), text(&TIssa::TarifPlan, 1)),
        rule(on("/tariff.gif"), text(&TIssa::TarifPlan, 1)),
        rule(exactly(attr("<TD><B>Тариф</B> </TD>", "<td><b>Тариф</b> </td>")), text(&TIssa::TarifPlan, 1), empty),
        // ИП running text
        rule(on(label), labelled),
        rule(on("Тарифный план"), firstText(&TIssa::TarifPlan, {1, 2}), empty),
        // ЛК customer block
        rule(on(plan), text2(&TIssa::TarifPlan, 0, plan, one("</STRONG>")), empty),
    };
}

Table accountNumber()
{
    const TForms account = one("лицевой счет: <STRONG>");
    // The two icon rules overwrite on every match; the caption rules read only while the account
    // number is empty.
    return {
        // ИП icon rows, running text
        rule(on("/nmber_ico.gif"), firstText(&TIssa::LicSchet, {1})),
        rule(on("/account.gif"), firstText(&TIssa::LicSchet, {1})),
        rule(on("Лицевой счет - "), text(&TIssa::LicSchet, 0, one("Лицевой счет - "), one("<BR>")),
             ifUnset(&TIssa::LicSchet)),
        // ЛК customer block
        rule(on(account), text2(&TIssa::LicSchet, 0, account, one("</STRONG>")), ifUnset(&TIssa::LicSchet)),
    };
}

Table userName()
{
    // A cell of script text, not a name: left for the later anchors.
    Apply user = [](const TLinesAt &at, TIssa &r) {
        QString v;
        for (int k : {1, 2, 3}) {
            v = tagFree(at.line(k));
            if (!v.isEmpty())
                break;
        }
        r.UserName = v.contains(QLatin1String("className")) ? QString() : v;
    };
    const TForms h3 = one("<H3>");
    // An <H3> anchor that fires only when the line below holds "телефон:".
    Anchor nameOverPhone{h3, [](const TLinesAt &at) { return has(at.line(1), "телефон:"); }};
    const Guard empty = ifUnset(&TIssa::UserName);
    return {
        // ИП icon rows and captions
        rule(on("пользователь"), user, empty),
        rule(on("person.gif"), firstText(&TIssa::UserName, {1})),
        rule(on("Владелец:"), firstText(&TIssa::UserName, {1}), empty),
        rule(on("Абонент"), firstText(&TIssa::UserName, {1}), empty),
        rule(both("Владелец", "<STRONG>"), text(&TIssa::UserName, 0, one("<STRONG>"), one("</STRONG>"))),
        // ЛК customer block and account line
        rule(nameOverPhone, text2(&TIssa::UserName, 0, h3, one("</H3>")), empty),
        rule(on("customer.gif"),
             text2(&TIssa::UserName, 1, attr("<SPAN class=acc_info><NOBR>", "<span class=\"acc_info\"><nobr>"),
                   one("</NOBR>"))),
    };
}

Table dollarRate() { return {rule(on("внутренний курс на сегодня"), number(&TIssa::USDRate, 1, {}, one(" ")))}; }

Table balance()
{
    Apply current = [](const TLinesAt &at, TIssa &r) {
        r.Balance = amountAt(at.line(1), one(">"), one("<"));
        if (r.Balance.isZero())
            leadingAmount(&TIssa::Balance, 0, one("<STRONG>"))(at, r);
    };
    Apply spanBalance = [](const TLinesAt &at, TIssa &r) {
        // Cuts out the span first, then reads the amount between > and руб inside it.
        const QString s = string2At(at.line(0), one("баланс: <SPAN"), one("</SPAN>"));
        r.Balance = GetSingleParam(s, QStringLiteral(">"), QStringLiteral("руб"), 0);
    };
    const TForms caption = attr("Баланс: <SPAN id=customer-info-balance><STRONG>",
                                "Баланс: <span id=\"customer-info-balance\"><strong>");
    Apply captionSpan = [caption](const TLinesAt &at, TIssa &r) {
        // The text after the caption goes to leadingOf, which takes only the sum it starts with.
        r.Balance = leadingOf(GetBetween(at.line(0), PickForm(at.line(0), caption), QString(), {}), at, 0);
    };
    // Read with sign -1, so "задолженность вашего лицевого счета равна 150 руб." stores -150.
    const char *debt = "задолженность вашего лицевого счета равна ";
    const Guard zero = ifUnset(&TIssa::Balance);
    // The first three rules are unguarded, so a later match replaces the balance; the rest read
    // only while it is still zero.
    return {
        // ИП: read on every match
        rule(on("актуальный баланс"), leadingAmount(&TIssa::Balance, 1)),
        rule(on("Ваш текущий баланс (руб.)"), current),
        rule(on("Ваш текущий баланс"), current),
        // ИП running text of older regions
        rule(on("вашего лицевого счета равен "), leadingAmount(&TIssa::Balance, 0, one("вашего лицевого счета равен ")),
             zero),
        rule(on("На счету"), leadingAmount(&TIssa::Balance, 1), zero),
        rule(on("сумма текущего кредитного баланса составляет "),
             leadingAmount(&TIssa::Balance, 0, one("сумма текущего кредитного баланса составляет ")), zero),
        rule(on(debt), leadingAmount(&TIssa::Balance, 0, one(debt), -1), zero),
        // ЛК customer block
        rule(on("баланс: <SPAN"), spanBalance, zero),
        rule(on(caption), captionSpan, zero),
    };
}

Table bonusPoints()
{
    auto points = [](const QString &expression) -> Apply {
        return [expression](const TLinesAt &at, TIssa &r) {
            // The captured digits are read as an integer and stored as a Money of that many
            // points; no match stores 0.
            r.Balance2 = Money::fromDouble(StrToIntDef(RegExGroup1(expression, at.line(0)), 0));
        };
    };
    const Guard zero = ifUnset(&TIssa::Balance2);
    return {
        // the number is the text of a link to the bonus site
        rule(on("Баллов:"), points(QStringLiteral("(?-s)bonus\\.mts\\.ru.*?>(\\d+)<")), zero),
        rule(on("Bonus:"), points(QStringLiteral("(?-s)Bonus\":\"(\\d+)")), zero),
    };
}

Table creditLimit()
{
    // Raw text between two fixed markers, read with StrToCurrNorm, with no choice of form.
    auto between = [](const char *before, const char *after) -> Apply {
        const QString b = QString::fromUtf8(before);
        const QString a = QString::fromUtf8(after);
        return [b, a](const TLinesAt &at, TIssa &r) {
            r.KreditLimit = StrToCurrNorm(GetBetween(at.line(0), b, a, {}), 0);
        };
    };
    Apply credit = [](const TLinesAt &at, TIssa &r) {
        // Three tries in turn: line i from its start up to the first blank, then after <STRONG>,
        // then line i + 1; the first non-zero result is kept.
        r.KreditLimit = amountAt(at.line(0), {}, one(" "));
        if (r.KreditLimit.isZero())
            r.KreditLimit = amountAt(at.line(0), one("<STRONG>"), one(" "));
        if (r.KreditLimit.isZero())
            r.KreditLimit = amountAt(at.line(1), {}, one(" "));
    };
    const Guard zero = ifUnset(&TIssa::KreditLimit);
    const TForms strong = one("<STRONG>");
    // Only the first and last rules are unguarded and replace the limit on each match.
    return {
        rule(on("Текущая сумма кредитного лимита"), amount(&TIssa::KreditLimit, 1, {}, one(" "))),
        rule(on("Лимит</A> <STRONG>"), between("Лимит</A> <STRONG>", " "), zero),
        rule(on("Лимит (руб.)"), amount(&TIssa::KreditLimit, 0, strong, one(" ")), zero),
        rule(on("Лимит</A> (руб.)"), amount(&TIssa::KreditLimit, 0, strong, one(" ")), zero),
        rule(on("Лимит, руб."), amount(&TIssa::KreditLimit, 1, {}, one(" ")), zero),
        rule(on("Кредитный лимит (руб.)"), credit, zero),
        rule(on("Лимит <STRONG>"), between("STRONG>", " руб"), zero),
        rule(on("ctl00_phContent_creditLimitCell"), amount(&TIssa::KreditLimit, 0, one(">"), one("<"))),
    };
}

// With the total, the date it is due (three lines below) goes to the free-text field.
Table promisedPayment()
{
    Apply total = [](const TLinesAt &at, TIssa &r) {
        // Both casings of the strong tag are tried; the sum stops at the first blank after it.
        const QString sum
            = firstGroup({QStringLiteral("(?-s)Общая сумма обещанных платежей, требующих оплаты: <STRONG>(.*?) "),
                          QStringLiteral("(?-s)Общая сумма обещанных платежей, требующих оплаты: <strong>(.*?) ")},
                         at.line(0));
        r.ObPlat = StrToCurrNorm(sum, 0).toDouble();
        QString due;
        // The due date three lines below is optional; without it, AnyString keeps its value.
        if (RegExFind(QStringLiteral("(?-s)осталось оплатить.*до (.*?)<"), at.line(3), &due))
            r.AnyString = QStringLiteral("ОП до: ") + due;
    };
    return {
        rule(on("обещанного платежа"), number(&TIssa::ObPlat, 1, {}, one(" "))),
        rule(on("Общая сумма обещанных платежей, требующих оплаты: <STRONG>"), total),
    };
}

Table messages()
{
    auto S = &TIssa::SMS;
    Apply business = [](const TLinesAt &at, TIssa &r) {
        // A # is appended so that the lazy group, which must end at #, takes the rest of the line:
        // "...SMS: 120" gives 120.
        r.SMS
            = StrToIntDef(RegExGroup1(QStringLiteral("(?-s)Остаток Бизнес пакета: SMS: (.*?)#"), at.line(0) + '#'), 0);
    };
    // Shared by the anchor test and the read, so the read runs only where the expression already
    // matched.
    const QString left = QStringLiteral("(?-s)Остаток (\\d+) SMS");
    const Guard z5 = kSmsZeroOr5;
    const Guard zero = ifUnset(S);
    // The first three rules read on every match. The MAXI and Пакет СМС tables use the plain zero
    // guard. The rest use kSmsZeroOr5, so a 5 can still be replaced.
    return {
        // ИП running text
        rule(matching("Остаток", {left}), group(S, {left})),
        rule(on("Остаток Бизнес пакета: SMS: "), business),
        after(S, "sms составляет ", " ", kAlways),
        after(S, "смс составляет ", " ", z5),
        rule(on("Осталось бесплатных СМС"), cell(S), z5),
        pair(S, "Остаток периодического пакета:", "SMS", "SMS", z5),
        after(S, "Остаток ежемесячного пакета SMS:", "SMS", z5),
        pair(S, "Осталось", "SMS", "SMS", z5),
        after(S, "Остаток SMS-пакета:", "sms", z5),
        // ИП premium resources table: the value two rows below the kind
        rule(withBelow("Вид премиального ресурса", 8, "SMS"), integer(S, 10, one("<TD>"), one("&")), z5),
        pair(S, "Остаток тройного бонуса:", "SMS", "SMS", z5),
        // ИП counters tables of the regions
        rule(on("MAXI Кубань SMS"), cell(S), zero),
        // ИП running text
        rule(both("Осталось:", "sms"), whole(S, 0, one("Осталось:"), one("sms")), z5),
        pair(S, "Осталось", "sms", "sms", z5),
        pair(S, "Осталось:", "смс", "смс", z5),
        pair(S, "Осталось", "смс", "смс", z5),
        // ИП counters tables
        rule(on("Пакет СМС"), cell(S), zero),
        rule(both("MAXI", "SMS"), cell(S), zero),
        rule(both("MAXI", "SMS"), cell(S), zero),
        rule(on("ТП MAXI SMS"), cell(S), zero),
        rule(on("SMS Аккумулятор"), cell(S), z5),
        rule(on("sms"), group(S, {QStringLiteral("Осталось: (\\d+?) sms")}), z5),
    };
}

Table minutes()
{
    // m0 keeps a rule quiet once Minutes is non-zero; the clock reads fill Seconds as well.
    auto M = &TIssa::Minutes;
    const Guard m0 = ifUnset(M);

    // Some designs show 30 as a placeholder before the real count.
    Apply replace30 = [](const TLinesAt &at, TIssa &r) {
        // Acts only on exactly 30, and keeps the 30 when the line gives no non-zero number.
        if (r.Minutes != 30)
            return;
        const qint32 v = WholeOf(amountAt(at.line(0), one("осталось"), one("минут")).toDouble());
        if (v != 0)
            r.Minutes = v;
    };
    Apply clock = [](const TLinesAt &at, TIssa &r) {
        const char *a = "Общая продолжительнось разговоров типа локальные составляет";
        // The clock text between the caption and the first point goes to ClockToMinSec, which
        // fills minutes and seconds together.
        ClockToMinSec(stringAt(at.line(0), one(a), one(".")), r.Minutes, r.Seconds);
    };
    // The call table's value cell is eleven lines below its caption and is split at the colon into
    // minutes and seconds.
    Apply callsTable = [](const TLinesAt &at, TIssa &r) { SplitColonPair(tagFree(at.line(11)), r.Minutes, r.Seconds); };
    Apply capped
        = [](const TLinesAt &at, TIssa &r) { r.Minutes = qMin(integerAt(at.line(0), tdLast(), one("&nbsp;")), 32767); };
    Apply freeSeconds = [](const TLinesAt &at, TIssa &r) {
        // Only when minutes and seconds are both still 0, so a free-minutes count read earlier is
        // kept.
        if (r.Minutes == 0 && r.Seconds == 0)
            SecondsToMinSec(integerAt(at.line(0), tdLast(), one("&nbsp;")), r.Minutes, r.Seconds);
    };
    Apply minSec = [](const TLinesAt &at, TIssa &r) {
        // The number before the colon becomes the minutes, and the one between the colon and the
        // caption the seconds.
        r.Minutes = integerAt(at.line(0), {}, one(":"));
        r.Seconds = integerAt(at.line(0), one(":"), one("(мин.:сек.)"));
    };
    Apply local = [](const TLinesAt &at, TIssa &r) {
        r.Minutes = integerAt(at.line(0), one("Осталось (местные вызовы):"), one("минут"));
        r.Seconds = integerAt(at.line(0), one("минут"), one("секунд"));
    };
    auto loose = [](const char *anchor) -> Apply {
        const TForms a = one(anchor);
        return [a](const TLinesAt &at, TIssa &r) {
            // Everything after the anchor goes to LooseClockToMinSec, which keeps only digits and
            // colons.
            LooseClockToMinSec(stringAt(at.line(0), a, {}), r.Minutes, r.Seconds);
        };
    };
    const char *otherOperators = "минут на телефоны прочих операторов сотовой и фиксированной связи региона";
    // Counters-table rows recognised by tariff name: the last-cell marker plus Профи or Оптима
    // anywhere on the line.
    Anchor profi{tdLast(), [](const TLinesAt &at) { return has(at.line(0), "Профи"); }};
    Anchor optima{tdLast(), [](const TLinesAt &at) { return has(at.line(0), "Оптима"); }};
    auto cellTable = [](const QStringList &expressions) { return group(&TIssa::Minutes, expressions); };

    // Each clock anchor ends in its hour, so it adds that hour's minutes: "локальная связь
    // составляет 01:25:10" reads 25 between "01:" and the next colon and stores 85. Rules without
    // a guard replace the minutes on every match.
    return {
        // ИП running text: counters, packages, a clock "hh:mm" after the text
        after(M, "локальная связь составляет ", " ", kAlways),
        after(M, "бесплатных разговоров составляет ", " ", m0),
        after(M, "Остаток пакета минут: ", ".", m0),
        rule(on("Осталось минут за пополнение счета:"),
             integer(M, 0, one("Осталось минут за пополнение счета: "), one(" мин")), m0),
        rule(on("Остаток пакета минут: "), group(M, {QStringLiteral("(?-s)Остаток пакета минут: (\\d+)")}), m0),
        rule(both("Осталось", "минут"), whole(M, 0, one("осталось"), one("минут")), m0),
        rule(both("Счетчик", "мин"), whole(M, 0, one(":"), one("мин")), m0),
        rule(both("голос:", "мин"), whole(M, 0, one(":"), one("мин")), m0),
        rule(both("Осталось", "минут"), replace30),
        after(M, "локальная связь составляет :", ":", m0),
        after(M, "локальная связь составляет 01:", ":", m0, 60),
        after(M, "локальная связь составляет 02:", ":", m0, 120),
        after(M, "локальная связь составляет 03:", ":", m0, 180),
        after(M, "локальная связь составляет 04:", ":", m0, 240),
        after(M, "локальная связь составляет 05:", ":", m0, 300),
        after(M, "локальная связь составляет 06:", ":", m0, 360),
        // ИП premium resources table: the value two rows below the kind
        rule(withBelow("Вид премиального ресурса", 4, "Бесплатные секунды"), integer(M, 6, one("<TD>"), one("&")), m0),
        pair(M, "Осталось", "мин.", "мин", m0),
        // ИП call statistics
        rule(on("Общая продолжительнось разговоров типа локальные составляет"), clock, m0),
        rule(on("Продолжительность звонков (мин.:сек.)"), callsTable, m0),
        after(M, "остаток бесплатного времени в денежном эквиваленте составляет", " руб", m0),
        after(M, "разговоров типа составляет ", " ", m0),
        after(M, "разговоров типа составляет 00:", ":", m0),
        after(M, "разговоров типа составляет 01:", ":", m0, 60),
        after(M, "разговоров типа составляет 02:", ":", m0, 120),
        after(M, "разговоров типа составляет 03:", ":", m0, 180),
        after(M, "разговоров типа составляет 04:", ":", m0, 240),
        after(M, "разговоров типа составляет 05:", ":", m0, 300),
        after(M, "разговоров типа составляет :", ":", m0),
        // ИП running text: minutes by direction
        rule(both("Осталось", otherOperators), whole(M, 0, one("Осталось"), one(otherOperators))),
        rule(both("Осталось", "минут на конкурентов"), whole(M, 0, one("Осталось"), one("минут на конкурентов")), m0),
        rule(both("Осталось", "мин. на конкурентов"), whole(M, 0, one("Осталось"), one("мин. на конкурентов"))),
        pair(M, "Остаток тройного бонуса:", "минут", "минут", m0),
        // ИП free resources table
        rule(on("Бесплатных минут в рублях в наличии"), capped, m0),
        rule(on("Бесплатных минут в наличии"), cell(M), m0),
        rule(on("Бесплатных секунд в наличии"), freeSeconds),
        rule(on("(мин.:сек.)"), minSec, m0),
        // ИП running text: used and left
        pair(M, "Использовано:", "мин", "мин", m0),
        pair(M, "Использовано", "мин", "мин", m0),
        pair(M, "Осталось по опции Супер Область:", "мин", "мин", m0),
        pair(M, "Осталось:", "бесплатных минут", "бесплатных", m0),
        pair(M, "Остаток ежемесячного пакета минут:", "мин", "мин", m0),
        pair(M, "Остаток ежемесячного пакета:", "минут", "минут", m0),
        pair(M, "Остаток ежемесячного пакета:", "мин", "мин", m0),
        after(M, "Осталось минут (Smart):", ".", m0),
        pair(M, "Использовано:", "минут местных", "минут", m0),
        rule(on("Осталось (местные вызовы):"), local, m0),
        // ИП accumulated and spent clocks (each anchor holds a backslash)
        rule(on("Накоплено входящая\\исходящая локальная связь"),
             loose("Накоплено входящая\\исходящая локальная связь")),
        rule(on("израсходовано входящая\\исходящая локальная связь"),
             loose("израсходовано входящая\\исходящая локальная связь")),
        // ИП counters tables of the regions
        rule(on("MAXI Кубань Голос"), cell(M), m0),
        pair(M, "Израсходовано:", "минут", "минут", m0),
        rule(on("Москва - Бизнес 400"), cell(M), m0),
        rule(on("Москва - Бизнес 600"), cell(M), m0),
        pair(M, "Осталось", "минут", "минут", m0),
        rule(both("Осталось:", "минут"), whole(M, 0, one("Осталось:"), one("минут")), m0),
        rule(profi, cell(M), m0),
        rule(optima, cell(M), m0),
        rule(on("минут на других операторов сотовой и фиксированной связи региона"),
             integer(M, 0, one("Осталось"), one("минут"))),
        rule(on("Санкт-Петербург Аккумулятор 500"), cell(M), m0),
        rule(on("Пакет голос"), cell(M), m0),
        rule(both("MAXI", "Голос"), cell(M), m0),
        rule(on("выговоренных минут"), cell(M), m0),
        rule(on("Москва - Профи 30"), cell(M), m0),
        rule(both("MAXI", "минут"), cell(M), m0),
        rule(on("&nbsp;ТП MAXI&nbsp;"), cell(M), m0),
        rule(on("Voice Аккумулятор"), cell(M), m0),
        rule(on("Значение счетчика"), cell(M, 3, "&nbsp;Свободный"), m0),
        rule(on("Вологда Аккумулятор"), cell(M), m0),
        // ИП counters tables: the value cell with its unit
        rule(on("мин."),
             cellTable({QStringLiteral("<TD class=last>(\\d+?)&nbsp;мин.</TD>"),
                        QStringLiteral("<td class=\"last\">(\\d+?)&nbsp;мин.</td>")}),
             m0),
        rule(on("минут осталось"),
             cellTable({QStringLiteral("<TD class=last>(\\d+?)&nbsp;минут осталось</TD>"),
                        QStringLiteral("<td class=\"last\">(\\d+?)&nbsp;минут осталось</td>")}),
             m0),
        rule(on("минут"), group(M, {QStringLiteral("Осталось \\(местных вызовов\\) (\\d+?) минут")}), m0),
        rule(on("Остаток бонуса"), group(M, {QStringLiteral("Остаток бонуса.*?(\\d+?) мин")}), m0),
    };
}

Table internet()
{
    auto I = &TIssa::Internet;
    const Guard zero = ifUnset(I);
    Apply bytes = [](const TLinesAt &at, TIssa &r) {
        const QString v = firstGroup({QStringLiteral("<TD class=last>(\\d+?)&nbsp;байт.</TD>"),
                                      QStringLiteral("<td class=\"last\">(\\d+?)&nbsp;байт.</td>")},
                                     at.line(0));
        // Bytes from the last cell, divided by 1024: 2048 gives 2.0.
        r.Internet = StrToIntDef(v, 0) / 1024.0;
    };
    // The gate Доступно picks the line, and the same expression then gives the number before the
    // unit cell.
    const QString available = QStringLiteral("(?i)Доступно.*?>([\\d\\.]*?)<.*?>[гб|мб]");
    Apply availableTraffic = [available](const TLinesAt &at, TIssa &r) {
        r.Internet = StrToCurrNorm(RegExGroup1(available, at.line(0)), 0).toDouble();
    };
    // Every rule reads only while Internet is still 0, so the first match in this order wins.
    return {
        // ИП running text
        rule(both("Интернет:", "МБ"), whole(I, 0, one("Интернет:"), one("МБ")), zero),
        rule(on("MAXI Кубань Данные"), cell(I), zero),
        rule(withBelow("Пакет GPRS", 2, "байт"), number(I, 2, {}, one(" ")), zero),
        rule(both("Остаток пакета: ", "GPRS-Интернет"), number(I, 0, one("Остаток пакета: "), one(" ")), zero),
        rule(on("Остаток GPRS-пакета: "), number(I, 0, one("Остаток GPRS-пакета: "), one(" ")), zero),
        rule(both("Осталось:", "Mb"), number(I, 0, one("Осталось:"), one("Mb")), zero),
        rule(both("Осталось:", "Kb"), number(I, 0, one("Осталось:"), one("Kb")), zero),
        rule(both("Осталось", "Kb"), number(I, 0, one("Осталось"), one("Kb")), zero),
        rule(both("Осталось:", "МБ"), number(I, 0, one("Осталось:"), one("МБ")), zero),
        rule(both("Осталось", "МБ"), number(I, 0, one("Осталось"), one("МБ")), zero),
        rule(both("Осталось", "ГБ"), number(I, 0, one("Осталось"), one("ГБ")), zero),
        // ИП counters tables
        rule(on("Пакет Интернет"), cell(I), zero),
        rule(both("MAXI", "Данные"), cell(I), zero),
        rule(both("MAXI", "GPRS"), cell(I), zero),
        // "МАХ" in Cyrillic letters, the final "I" Latin: as the site wrote it
        rule(on("ТП \u041C\u0410\u0425I GPRS"), cell(I), zero),
        rule(on("GPRS Аккумулятор"), cell(I), zero),
        rule(on("Бесплатных байт в наличии"), number(I, 0, tdLast(), one("&nbsp;")), zero),
        rule(withBelow("байт", 1, "Интернет"), bytes, zero),
        // ЛК traffic page
        rule(matching("Доступно", {available}), availableTraffic, zero),
    };
}

// Minutes left for calls inside the operator's network.
Table spentMinutes()
{
    auto S = &TIssa::SpendMin;
    const Guard zero = ifUnset(S);
    // Seconds left become whole minutes by integer division: 150 seconds give 2.
    Apply secondsLeft
        = [](const TLinesAt &at, TIssa &r) { r.SpendMin = integerAt(at.line(0), one("Осталось"), one("секунд")) / 60; };
    Apply callLength = [](const TLinesAt &at, TIssa &r) {
        double v = 0;
        for (int k : {5, 4, 3}) {
            v = MinSecToMinutes(stringAt(at.line(k), {}, one(" ")));
            if (v != 0)
                break;
        }
        r.SpendMin = v;
    };
    // Only the first rule reads on every match; the rest wait for SpendMin to be 0.
    return {
        pair(S, "Осталось", "минут на МТС РФ", "минут на МТС РФ", kAlways),
        rule(both("Осталось", "мин. на МТС РФ"), number(S, 0, one("Осталось"), one("мин. на МТС РФ")), zero),
        pair(S, "Использовано:", "на Любимые номера", "минут", zero),
        rule(both("Осталось", "секунд"), secondsLeft, zero),
        rule(on("Продолжительность звонков"), callLength, zero),
        after(S, "Осталось (МТС других регионов России):", "мин", zero),
    };
}

Table expiry()
{
    return {
        after(&TIssa::JeansExpired, "истекает менее чем через ", " ", kAlways),
        rule(on("Срок жизни баланса:"), text(&TIssa::BeeExpired, 1, {}, one(" "))),
        rule(on("Срок действия платежа:"), text(&TIssa::BeeExpired, 1, {}, one(" ")), ifUnset(&TIssa::BeeExpired)),
        after(&TIssa::TurnOff, "ожидается менее, чем через ", " ", ifUnset(&TIssa::TurnOff)),
    };
}

Table spentBalance()
{
    const Guard zero = ifUnset(&TIssa::SpendBalance);
    // The charges label span, quoted or not; the sum runs up to </SPAN>.
    const TForms charges
        = attr("<SPAN id=ctl00_phContent_lbChargesAmount>", "<span id=\"ctl00_phContent_lbChargesAmount\">");
    auto byNumber = [](const TForms &before, const TForms &after) -> Apply {
        return [before, after](const TLinesAt &at, TIssa &r) {
            r.SpendBalance = amountAt(at.line(1), before, after);
            if (r.SpendBalance.isZero())
                r.SpendBalance = amountAt(at.line(0), one("<STRONG>"), one(" "));
        };
    };
    // Two rules share the Израсходовано по номеру anchor with different cell forms; the second
    // reads only if the first left the sum zero.
    return {
        rule(both("Израсходовано:", "руб."), amount(&TIssa::SpendBalance, 0, one("Израсходовано:"), one("руб.")), zero),
        rule(on(charges), amount(&TIssa::SpendBalance, 0, charges, one("</SPAN>")), zero),
        rule(on("Израсходовано по номеру"), byNumber(attr("<TD class=right>", "<td class=\"right\">"), one("</TD>")),
             zero),
        rule(on("Израсходовано по номеру"), byNumber(one("<strong>"), one(" руб")), zero),
    };
}

// ЛК customer blocks: name, account, plan and balance read together around the block's
// anchor, after every single-field rule.
Table cabinetBlocks()
{
    const TForms plan = one("тарифный план: <STRONG>");
    const TForms account = one("лицевой счет: <STRONG>");
    const TForms strongEnd = one("</STRONG>");
    const TForms h3 = one("<H3>");
    const TForms h3End = one("</H3>");
    const TForms infoBalance = attr("<SPAN id=customer-info-balance>", "<span id=\"customer-info-balance\">");
    const TForms infoBalanceStrong
        = attr("<SPAN id=customer-info-balance><STRONG>", "<span id=\"customer-info-balance\"><strong>");

    // Text from line i + 1, or from i + 2 when i + 1 has none.
    auto nextOrAfter = [](const TLinesAt &at, const TForms &before, const TForms &after) {
        const QString v = string2At(at.line(1), before, after);
        return v.isEmpty() ? string2At(at.line(2), before, after) : v;
    };
    Apply customerInfo = [=](const TLinesAt &at, TIssa &r) {
        r.UserName = nextOrAfter(at, h3, h3End);
        r.LicSchet = nextOrAfter(at, account, strongEnd);
        r.TarifPlan = nextOrAfter(at, plan, strongEnd);
        if (!r.Balance.isZero())
            return;
        // The balance span in three designs, each with an unquoted and a quoted spelling and its
        // own end marker.
        const std::pair<TForms, TForms> spans[] = {
            {attr("баланс: <SPAN class=price id=customer-info-balance>",
                  "баланс: <span class=\"price\" id=\"customer-info-balance\">"),
             one("</SPAN>")},
            {attr("<SPAN class=price id=customer-info-balance>", "<span class=\"price\" id=\"customer-info-balance\">"),
             one(" руб")},
            {attr("<SPAN id=customer-info-balance class=price>", "<span id=\"customer-info-balance\" class=\"price\">"),
             one(" руб")},
        };
        for (int k : {1, 2}) {
            for (const auto &s : spans) {
                r.Balance = amountAt(at.line(k), s.first, s.second);
                if (!r.Balance.isZero())
                    return;
            }
        }
    };
    // The header's balance span: name five lines up, plan three, account one.
    Apply balanceSpan = [=](const TLinesAt &at, TIssa &r) {
        // Reads only when the anchor's index is above 10, which keeps the reads five, three and
        // one lines up inside the text.
        if (at.index() <= 10)
            return;
        r.UserName = string2At(at.line(-5), h3, h3End);
        // Name, account and plan are overwritten here; only the balance keeps a value already
        // read.
        if (r.Balance.isZero())
            r.Balance = amountAt(at.line(0), infoBalanceStrong, one("руб"));
        r.LicSchet = string2At(at.line(-1), account, strongEnd);
        r.TarifPlan = string2At(at.line(-3), plan, strongEnd);
    };
    // Both rules are unguarded, so each match rewrites the fields it reads.
    return {
        rule(on(attr("<DIV id=customer-info>", "<div id=\"customer-info\">")), customerInfo),
        rule(on(infoBalance), balanceSpan),
    };
}

} // namespace

// NaN and infinities give 0. Other values truncate toward zero, so -3.9 gives -3, and a result
// outside qint32 gives 0 rather than a clamped value.
qint32 WholeOf(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double w = std::trunc(value);
    if (w > std::numeric_limits<qint32>::max() || w < std::numeric_limits<qint32>::min())
        return 0;
    return qint32(w);
}

void LooseClockToMinSec(const QString &text, qint32 &minutes, qint32 &seconds)
{
    QString kept;
    // Only ASCII digits and colons survive, so blanks, units and other digit scripts are dropped:
    // "1:05:30 ч" becomes "1:05:30".
    for (const QChar c : text) {
        if (c.isDigit() && c.unicode() < 128)
            kept += c;
        else if (c == QLatin1Char(':'))
            kept += c;
    }
    QStringList parts = kept.split(QLatin1Char(':'));
    // Missing leading parts are filled with 00, so "12:40" is read as 00:12:40; parts past the
    // third are ignored.
    while (parts.size() < 3)
        parts.prepend(QStringLiteral("00"));
    // Hours times 60 plus minutes, computed in qint64 and passed through clampToInt: "1:05:30"
    // gives 65 minutes and 30 seconds.
    minutes = clampToInt(qint64(StrToIntDef(parts.at(0), 0)) * 60 + StrToIntDef(parts.at(1), 0));
    seconds = StrToIntDef(parts.at(2), 0);
}

std::vector<TRule> LineRules(const QString &url)
{
    std::vector<TRule> all;
    // A fresh vector is built on each call, with the tables appended in this order; only
    // blockStatus uses the address.
    for (Table t : {blockStatus(url), tariff(), accountNumber(), userName(), dollarRate(), balance(), bonusPoints(),
                    creditLimit(), promisedPayment(), messages(), minutes(), internet(), spentMinutes(), expiry(),
                    spentBalance(), cabinetBlocks()})
        all.insert(all.end(), t.begin(), t.end());
    return all;
}

} // namespace sdm::mts
