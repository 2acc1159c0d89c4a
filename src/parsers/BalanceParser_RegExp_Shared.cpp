/*
 * Thin wrappers over RegExFind, RegExpr and the common number converters for the
 * regular-expression parsers. cascade drives one RegExpr per expression through its first and, if
 * asked, later matches until `take` accepts group 1. The cp1251/UTF-8 pair turns a misread page
 * back into text, and RoundToCents works on the raw integer of Money.
 */
#include "parsers/BalanceParser_RegExp_Shared.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/RegExpr.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"
#include "util/TextConv.h"

#include <QStringDecoder>

namespace sdm {
namespace rxp {

bool find(const QString &expression, const QString &input, QString *value, int n)
{
    return RegExFind(expression, input, value, n);
}

QString group(const QString &expression, const QString &input, int n)
{
    QString value;
    RegExFind(expression, input, &value, n);
    return value;
}

Money amount(const QString &text) { return StrToCurrNorm(text, 0); }

double amountNumber(const QString &text) { return amount(text).toDouble(); }

int integer(const QString &text) { return StrToIntDef(text, 0); }

int strictInteger(const QString &text)
{
    bool ok = false;
    const int value = strToInt(text, &ok);
    if (!ok)
        throw SdmError(QStringLiteral("\"%1\" не является целым числом").arg(text));
    return value;
}

QString withoutBlanks(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char(' '));
    return s;
}

bool cascade(const QStringList &expressions, const QString &input, const std::function<bool(const QString &)> &take,
             bool nextMatches)
{
    for (const QString &expression : expressions) {
        RegExpr re(expression);
        // Without nextMatches the loop stops after the first match, so a rejected value moves
        // straight to the next expression.
        for (bool found = re.exec(input); found; found = nextMatches && re.execNext()) {
            if (take(re.match(1)))
                return true;
        }
    }
    return false;
}

QString Utf8ToAnsi(const QString &text)
{
    // Text holding a character outside cp1251 cannot be a cp1251 reading of UTF-8 bytes.
    if (!fitsCp1251(text))
        return text; // already decoded
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(toCp1251(text));
    // Invalid UTF-8 keeps the input as it was, so a page that was really cp1251 is not lost.
    return decoder.hasError() ? text : decoded;
}

QString Utf8Expression(const QString &expression) { return fromCp1251(expression.toUtf8()); }

Money RoundToCents(Money value)
{
    // Raw counts hundredths of a cent, as the cents * 100 conversion back shows. For raw 12350:
    // cents 123, rest 50, twice 100, cents odd, so 124 and raw 12400. For raw 12250 the even 122
    // stays. For -12350, division truncates to -123 and the result is -124.
    const qint64 raw = value.raw();
    qint64 cents = raw / 100;
    const qint64 rest = raw % 100; // same sign as raw
    const qint64 twice = 2 * (rest < 0 ? -rest : rest);
    const qint64 away = raw < 0 ? -1 : 1;
    if (twice > 100 || (twice == 100 && cents % 2 != 0))
        cents += away;
    return Money::fromRaw(cents * 100);
}

} // namespace rxp
} // namespace sdm
