/*
 * Holds text helpers shared by the balance parsers. Values are cut out of a page between two
 * labels, with tags stripped unless a label is itself a tag, and then trimmed. Money is read
 * through strict regular expressions, whose match moneyOf turns into a plain decimal for
 * TryStrToCurr. Other helpers split minutes and seconds, split pages into lines and format service
 * lists into TIssa.
 */
#include "parsers/BalanceParser_Common.h"

#include "util/Cp1251.h"
#include "util/SdmError.h"
#include "util/TextConv.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

namespace sdm {

namespace {

const QChar kNbsp(0x00A0);

// An empty label counts as not found here, whereas QString::indexOf would report a match at from;
// callers therefore leave the text uncut on that side.
qsizetype indexNoCase(const QString &text, const QString &sub, qsizetype from = 0)
{
    if (sub.isEmpty())
        return -1;
    return text.indexOf(sub, from, Qt::CaseInsensitive);
}

QString removeTagsImpl(const QString &source)
{
    QString text = source;
    // 1. One comment. Without "-->" its end is taken as the text's length, which
    //    (with the +3) removes everything from "<!--" on.
    const qsizetype p = text.indexOf(QLatin1String("<!--"));
    // Since "-->" is searched from the start, one lying before "<!--" gives a count of 0 or less,
    // and nothing is removed.
    if (p >= 0) {
        const qsizetype closing = text.indexOf(QLatin1String("-->"));
        const qsizetype e = closing >= 0 ? closing : text.size() - 1; // 0-based
        const qsizetype count = e - p + 3;
        if (count > 0)
            text.remove(p, count);
    }
    // 2. Everything before the first tag goes.
    const qsizetype first = text.indexOf(QLatin1Char('<'));
    // Example: " abc<b>x" becomes "<b>x".
    if (first > 0)
        text.remove(0, first);
    // 3. Tags from the front while a "<" precedes the first ">". The kept stretch before
    //    each deleted tag holds neither bracket, so one pass gives the same result as
    //    deleting one tag at a time.
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    for (;;) {
        const qsizetype l = text.indexOf(QLatin1Char('<'), pos);
        const qsizetype g = l < 0 ? -1 : text.indexOf(QLatin1Char('>'), pos);
        // A ">" before the next "<" stops the loop with the rest kept whole, so "<b>1</b> 2 > 3
        // <i>" gives "1 2 > 3 <i>".
        if (l < 0 || g < 0 || l > g) {
            out += QStringView(text).mid(pos);
            break;
        }
        out += QStringView(text).mid(pos, l - pos);
        pos = g + 1;
    }
    // 4.
    return TrimBlanks(HtmlToStr(out));
}

QString getStringParamImpl(const QString &text, const QString &before, const QString &after, const QString &def)
{
    // Labels that are tags are searched in the raw page and plain labels in the tag-free text, so
    // markup between label words does not hide them.
    QString work = (IsTag(before) || IsTag(after)) ? text : RemoveTags(text);
    const qsizetype a = indexNoCase(work, before);
    // A missing before keeps the text from its start and a missing after keeps it to its end;
    // "<td>Баланс: 12,5</td>" with before "Баланс:" and no after yields "12,5".
    if (a >= 0)
        work.remove(0, a + before.size());
    const qsizetype b = indexNoCase(work, after);
    if (b >= 0)
        work.truncate(b);
    const QString result = TrimBlanks(RemoveTags(work));
    return result.isEmpty() ? def : result;
}

} // namespace

QString TrimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Every character up to U+0020 counts as blank, control characters included, but a
    // non-breaking space does not.
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    if (start == 0 && end == text.size())
        return text;
    return text.mid(start, end - start);
}

QString HtmlToStr(const QString &text)
{
    return guarded("BalanceParser_Common.HtmlToStr", [&] {
        QString s = text;
        // &amp; is decoded after &lt; and &gt;, so "&amp;lt;" ends as the text "&lt;" rather than
        // "<".
        s.replace(QLatin1String("&nbsp;"), QLatin1String(" "), Qt::CaseInsensitive);
        s.replace(QLatin1String("&lt;"), QLatin1String("<"), Qt::CaseInsensitive);
        s.replace(QLatin1String("&gt;"), QLatin1String(">"), Qt::CaseInsensitive);
        s.replace(QLatin1String("&quote;"), QLatin1String(";"), Qt::CaseInsensitive);
        s.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
        s.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
        return s;
    });
}

QString RemoveTags(const QString &text)
{
    return guarded("BalanceParser_Common.RemoveTags", [&] { return removeTagsImpl(text); });
}

bool IsTag(const QString &text)
{
    const QString t = TrimBlanks(text);
    return !t.isEmpty() && t.startsWith(QLatin1Char('<')) && t.endsWith(QLatin1Char('>'));
}

QString GetStringParam(const QString &text, const QString &before, const QString &after, const QString &def)
{
    return guarded("BalanceParser_Common.GetStringParam", [&] { return getStringParamImpl(text, before, after, def); });
}

QString GetStringParam2(const QString &text, const QString &before, const QString &after, const QString &def)
{
    return guarded("BalanceParser_Common.GetStringParam2", [&] {
        const QString work = (IsTag(before) || IsTag(after)) ? text : RemoveTags(text);
        // GetStringParam returns the whole tag-free text when neither label occurs; this function
        // returns def in that case.
        if (indexNoCase(work, before) < 0 && indexNoCase(work, after) < 0)
            return def;
        return getStringParamImpl(text, before, after, def);
    });
}

Money GetSingleParam(const QString &text, const QString &before, const QString &after, double def)
{
    return guarded("BalanceParser_Common.GetSingleParam", [&] {
        Money value;
        // The cut must be a money text as a whole, with blanks and currency words allowed, so "12
        // 345,67 руб." gives 12345.67; anything else gives def.
        return TryMoneyText(getStringParamImpl(text, before, after, QString()), &value) ? value : MoneyFromDouble(def);
    });
}

int GetIntegerParam(const QString &text, const QString &before, const QString &after, int def)
{
    return guarded("BalanceParser_Common.GetIntegerParam",
                   [&] { return StrToIntDef(getStringParamImpl(text, before, after, QString()), def); });
}

int PosNoCase(const QString &sub, const QString &text) { return int(indexNoCase(text, sub) + 1); }

QString GetBetween(const QString &text, const QString &before, const QString &after, const QString &def)
{
    qsizetype p = PosNoCase(before, text);
    if (p == 0)
        p = 1;
    // Example: text "x<B>5</B>" with before "<b>" gives p = 2, rest = "5</B>", q = 2 and result
    // "5"; a missing after keeps the whole rest.
    const QString rest = text.mid(p + before.size() - 1);
    qsizetype q = PosNoCase(after, rest);
    if (q == 0)
        q = rest.size() + 1;
    const QString result = TrimBlanks(rest.left(q - 1));
    return result.isEmpty() ? def : result;
}

Money StrToCurrNorm(const QString &text, double def)
{
    Money value;
    return TryMoneyText(text, &value) ? value : MoneyFromDouble(def);
}

QString Utf8ToAnsiIfNeeded(const QString &text)
{
    // 'Р' is what the lead byte 0xD0 of UTF-8 Cyrillic looks like when read as cp1251.
    if (!text.contains(QChar(0x0420)) || !fitsCp1251(text))
        return text;
    const QByteArray bytes = toCp1251(text);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Example: "Р‘Р°Р»Р°РЅСЃ" turns back into "Баланс".
    const QString decoded = decoder.decode(bytes);
    // Invalid UTF-8 means the text was real cp1251 after all: keep it rather than lose the page.
    if (decoder.hasError())
        return text;
    return decoded;
}

QString GetTagValue(const QString &text, const QString &tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QLatin1String("</") + tag + QLatin1Char('>');
    // Tag names are matched in their exact case, and only the first opening and the first closing
    // tag count.
    const qsizetype p = text.indexOf(open);
    const qsizetype q = text.indexOf(close);
    if (p < 0 || q < 0)
        return QString();
    const qsizetype start = p + open.size();
    // A closing tag before or right at the content start gives an empty string: "<A>1</A>" gives
    // "1", but "</A><A>" gives nothing.
    if (q <= start)
        return QString();
    return text.mid(start, q - start);
}

void SecondsToMinSec(int totalSeconds, qint32 &minutes, qint32 &seconds)
{
    minutes = totalSeconds / 60;
    seconds = totalSeconds % 60;
}

void SplitColonPair(const QString &text, qint32 &a, qint32 &b)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        a = StrToIntDef(text, 0);
        b = 0;
        return;
    }
    a = StrToIntDef(text.left(colon), 0);
    b = StrToIntDef(text.mid(colon + 1), 0);
}

void ClockToMinSec(const QString &text, qint32 &minutes, qint32 &seconds)
{
    QString t = text;
    // Five characters such as "05:30" get "00:" in front and six such as ":05:30" get "00"; the
    // colon positions are not checked, and any other length leaves both outputs untouched.
    if (t.size() == 5)
        t.prepend(QLatin1String("00:"));
    else if (t.size() == 6)
        t.prepend(QLatin1String("00"));
    if (t.size() != 8)
        return;
    // Hours fold into minutes, so "01:02:03" gives 62 minutes and 3 seconds.
    minutes = StrToIntDef(t.mid(0, 2), 0) * 60 + StrToIntDef(t.mid(3, 2), 0);
    seconds = StrToIntDef(t.mid(6, 2), 0);
}

double MinSecToMinutes(const QString &text)
{
    QString t = TrimBlanks(text);
    if (t.isEmpty())
        return 0;
    // A leading colon is dropped, so ":45" reads as 45 and "2:30" as 2.5.
    if (t.startsWith(QLatin1Char(':')))
        t.remove(0, 1);
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return StrToIntDef(t, 0);
    return StrToIntDef(t.left(colon), 0) + StrToIntDef(t.mid(colon + 1), 0) / 60.0;
}

void MinutesToMinSec(double value, qint32 &minutes, qint32 &seconds)
{
    // Values no counter of minutes can hold come from garbage pages.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483647.0) {
        minutes = 0;
        seconds = 0;
        return;
    }
    const double whole = std::trunc(value);
    minutes = qint32(whole);
    // Seconds are truncated, not rounded: 2.75 gives 2 and 45, and -1.5 gives -1 and -30.
    seconds = qint32(std::trunc((value - whole) * 60.0));
}

bool TryStrToFloat(const QString &text, double *value)
{
    bool ok = false;
    *value = strToFloat(text, &ok);
    // Infinities and NaN count as failures, and any failure leaves 0 in value.
    if (ok && !std::isfinite(*value))
        ok = false;
    if (!ok)
        *value = 0;
    return ok;
}

double StrToFloatDef(const QString &text, double def)
{
    double v = 0;
    return TryStrToFloat(text, &v) ? v : def;
}

int StrToIntDef(const QString &text, int def) { return strToIntDef(text, def); }

bool TryStrToCurr(const QString &text, Money *value)
{
    double v = 0;
    if (!TryStrToFloat(text, &v) || std::fabs(v) >= 9.2e14) // 9.2e14 x 10000 still fits 64 bits
        return false;
    *value = Money::fromDouble(v);
    return true;
}

Money StrToCurrDef(const QString &text, Money def)
{
    Money v;
    return TryStrToCurr(text, &v) ? v : def;
}

namespace {

// The pieces of the money expressions, in PCRE's syntax (which the dialect passes through).
#define SDM_GAP "(?:[ \\x{00A0}\\x{2009}\\x{202F}]|&(?i:nbsp);)"
// SDM_GAP, the one separator allowed between thousand groups, is a space, a no-break, thin or
// narrow no-break space, or &nbsp; in any case. SDM_BLANK adds all other whitespace and is used
// only around the number.
#define SDM_BLANK "(?:\\s|[\\x{00A0}\\x{2009}\\x{202F}]|&(?i:nbsp);)"
// These are hyphen, plus, minus sign and en dash; moneyOf reads every one but "+" as negative.
#define SDM_SIGN "[-+\\x{2212}\\x{2013}]"
// The integer part: grouped thousands, else plain digits; it never starts inside a number.
#define SDM_INTEGER "(?<![\\d.,])(?:\\d{1,3}(?:" SDM_GAP "\\d{3}(?!\\d))+|\\d+)"
// The number never ends before more digits ("1.234.567", "12,34,5" are no sums).
#define SDM_END "(?![.,]?\\d)"
#define SDM_CURRENCY_SIGN "[$\\x{20AC}\\x{00A3}\\x{20BD}]"
#define SDM_CURRENCY_WORD                                                                                                                    \
    "(?:(?i:руб(?:лей|ля|ль)?|р|грн|гривен|тенге|тг|сом|долл|у\\.\\s?е|BYR|BYN|RUB|UAH|KZT|USD|EUR)\\.?" \
    "|" SDM_CURRENCY_SIGN ")"

// Group 1: the sign; 2: the digits with their gaps and decimal part; 3: the exponent.
const QRegularExpression &wholeMoney()
{
    // The pattern is anchored at both ends. "$ -1 234,5" gives sign "-" and digits "1 234,5", and
    // "12." and ".5" are numbers. "1 2345" fails, because a group needs exactly three digits and
    // the rest is left over.
    static const QRegularExpression re(
        QStringLiteral("^" SDM_BLANK "*(?:" SDM_CURRENCY_SIGN SDM_BLANK "*)?(?:(" SDM_SIGN ")" SDM_BLANK "?)?"
                       "((?:" SDM_INTEGER "(?:[.,]\\d*)?|(?<![\\d.,])[.,]\\d+)" SDM_END ")"
                       "([eE][-+]?\\d+)?" SDM_BLANK "*(?:" SDM_CURRENCY_WORD SDM_BLANK "*)?\\z"));
    return re;
}

// As wholeMoney, without the exponent; a number without decimals that a gap and more digits
// follow may go on, so it is none.
const QRegularExpression &leadingMoney()
{
    // Example: "1 234 руб" matches "1 234". "12 34" matches nothing, since neither "12" nor "1"
    // may end where a gap and a digit or a plain digit follow.
    static const QRegularExpression re(QStringLiteral("^" SDM_BLANK "*(?:" SDM_CURRENCY_SIGN SDM_BLANK
                                                      "*)?(?:(" SDM_SIGN ")" SDM_BLANK "?)?"
                                                      "(" SDM_INTEGER "(?:[.,]\\d+|(?!" SDM_GAP "+\\d))" SDM_END ")"));
    return re;
}

// The sign, the digits and the exponent of a match as a decimal with "." for the conversion.
bool moneyOf(const QRegularExpressionMatch &m, Money *value)
{
    if (!m.hasMatch())
        return false;
    QString number;
    const QString sign = m.captured(1);
    if (!sign.isEmpty() && sign != QLatin1String("+"))
        number += QLatin1Char('-');
    const QString digits = m.captured(2);
    // Only ASCII digits are kept and both decimal marks become ".". Gaps, including the letters of
    // "&nbsp;", drop out, so "1&nbsp;234,5" becomes "1234.5".
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const QChar c = digits.at(i);
        if (c.isDigit() && c.unicode() < 0x80)
            number += c;
        else if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            number += QLatin1Char('.');
    }
    number += m.captured(3);
    return TryStrToCurr(number, value);
}

} // namespace

const QString &MoneyExpression()
{
    static const QString expression = QStringLiteral("(?:" SDM_SIGN ")?" SDM_INTEGER "(?:[.,]\\d+)?" SDM_END);
    return expression;
}

#undef SDM_GAP
#undef SDM_BLANK
#undef SDM_SIGN
#undef SDM_INTEGER
#undef SDM_END
#undef SDM_CURRENCY_SIGN
#undef SDM_CURRENCY_WORD

bool TryMoneyText(const QString &text, Money *value)
{
    Money v;
    if (!moneyOf(wholeMoney().match(text), &v))
        return false;
    *value = v;
    return true;
}

Money MoneyTextDef(const QString &text, Money def)
{
    Money v;
    return TryMoneyText(text, &v) ? v : def;
}

qsizetype LeadingMoney(const QString &text, Money *value, bool mayBeCut)
{
    // The result counts every character read, including leading blanks, currency sign and sign.
    const QRegularExpressionMatch m = leadingMoney().match(text);
    Money v;
    if (!moneyOf(m, &v))
        return 0;
    if (mayBeCut) {
        // What follows, less what could still belong to the number.
        static const QRegularExpression goesOn(
            QStringLiteral("(?:[\\s\\x{00A0}\\x{2009}\\x{202F}.,]|&(?i:nbsp);)*(?:&(?i:n(?:b(?:s(?:p)?)?)?)?)?\\z"));
        // With mayBeCut, a number followed only by blanks, points, commas, &nbsp; or a start of it
        // such as "&nb" up to the text's end is refused. So "1 234" gives 0, while "1 234 руб"
        // gives 5.
        if (goesOn
                .match(text, m.capturedEnd(0), QRegularExpression::NormalMatch,
                       QRegularExpression::AnchorAtOffsetMatchOption)
                .hasMatch())
            return 0;
    }
    *value = v;
    return m.capturedEnd(0);
}

Money MoneyFromDouble(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e14)
        return Money();
    return Money::fromDouble(value);
}

QStringList SplitLinesForWalk(const QString &text, int padding)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one break and a lone CR or LF each another, with no empty line after a final
        // break; "a\r\nb\n" with padding 2 gives "a", "b", "", "".
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    for (int k = 0; k < padding; ++k)
        lines.append(QString());
    return lines;
}

QString JoinPagesAsLines(const QStringList &pages) { return pages.join(QLatin1String("\r\n")); }

QString FormatMoneyN2(double value)
{
    const QString fixed = QString::number(std::fabs(value), 'f', 2);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    QString digits = fixed.left(point);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, kNbsp);
    // Example: -1234567.891 gives "-1 234 567.89" with no-break spaces; a negative value that
    // rounds to 0.00 gets no minus.
    const bool negative = value < 0 && fixed != QLatin1String("0.00");
    return (negative ? QLatin1String("-") : QLatin1String("")) + digits + fixed.mid(point);
}

QString FormatCostShort(double value)
{
    QString s = QString::number(value, 'f', 2);
    // Trailing zeros are cut only after a point: 12.50 gives "12.5" and 3.00 gives "3", while
    // -0.001 ends as "-0", which becomes "0".
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

namespace {

QString servicesText(const QString &format, const QStringList &lines)
{
    QStringList all;
    all << QStringLiteral("<Services format=\"%1\">").arg(format);
    all << lines;
    all << QStringLiteral("</Services>");
    return TrimBlanks(all.join(QLatin1String("\r\n")));
}

} // namespace

bool SetServicesMts(TIssa &issa, const QVector<TServiceMts> &services)
{
    QStringList lines;
    double total = 0;
    int paid = 0;
    for (const TServiceMts &s : services) {
        total += s.Cost;
        if (s.Cost != 0)
            ++paid;
        // Services without a name still add to total, paid and count but get no line; when none
        // has a name, false is returned and issa is untouched.
        if (!s.Name.isEmpty()) {
            // The multi-argument arg fills all placeholders in one pass, so a "%2" inside a name
            // stays as it is.
            lines << QStringLiteral("<S><Name>%1</Name><DateOn>%2</DateOn><Cost>%3</Cost></S>")
                         .arg(s.Name, s.DateOn, FormatCostShort(s.Cost));
        }
    }
    if (lines.isEmpty())
        return false;
    const int count = int(services.size());
    if (total != 0) {
        // Example: total 350.5 with 2 of 5 services paid gives "350.50 [2/05]"; the count is
        // padded to two digits, and a zero total gives just "[5]".
        issa.UslugiOn
            = QStringLiteral("%1 [%2/%3]").arg(FormatMoneyN2(total)).arg(paid).arg(count, 2, 10, QLatin1Char('0'));
    } else {
        issa.UslugiOn = QStringLiteral("[%1]").arg(count);
    }
    issa.UslugiOnText = servicesText(QStringLiteral("MTS"), lines);
    return true;
}

bool SetServicesBeeLine(TIssa &issa, const QVector<TServiceBeeLine> &services)
{
    if (services.isEmpty())
        return false;
    QStringList lines;
    double total1 = 0;
    double total2 = 0;
    int paid = 0;
    for (const TServiceBeeLine &s : services) {
        total1 += s.Cost1;
        total2 += s.Cost2;
        if (s.Cost1 != 0 || s.Cost2 != 0)
            ++paid;
        // Here every service gets a line, named or not, with costs to two decimals; only the
        // totals use the short form.
        lines << QStringLiteral("<S><Name>%1</Name><Cost1>%2</Cost1><Cost2>%3</Cost2></S>")
                     .arg(s.Name, QString::number(s.Cost1, 'f', 2), QString::number(s.Cost2, 'f', 2));
    }
    const int count = int(services.size());
    if (total1 != 0 || total2 != 0) {
        // Example: totals 100 and 0.5 with 1 of 3 paid give "(100/0.5) [1/3]", with the count
        // unpadded.
        issa.UslugiOn = QStringLiteral("(%1/%2) [%3/%4]")
                            .arg(FormatCostShort(total1), FormatCostShort(total2))
                            .arg(paid)
                            .arg(count);
    } else {
        issa.UslugiOn = QStringLiteral("[%1]").arg(count);
    }
    issa.UslugiOnText = servicesText(QStringLiteral("BeeLine"), lines);
    return true;
}

} // namespace sdm
