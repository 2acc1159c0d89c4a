/*
 * Converts text to numbers by checking every character before calling Qt's converters, reporting
 * through ok and returning 0 on failure; the Def variants turn failure into the given default.
 */
#include "util/TextConv.h"

#include <QRegularExpression>
#include <limits>

namespace sdm {

qint64 strToInt64(const QString &text, bool *ok)
{
    *ok = false;
    QString t = text.trimmed();
    bool negative = false;
    // The sign comes before the base prefix: "-$1F" gives -31, while "$-1F" fails.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.at(0) == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // A bare sign or prefix, as "-" or "0x", fails.
    if (t.isEmpty())
        return 0;
    for (const QChar c : qAsConst(t)) {
        const bool digit = base == 10 ? (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                                      : (c.isDigit() && c.unicode() < 0x80)
                                            || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        if (!digit)
            return 0;
    }
    bool conv = false;
    const qint64 v = t.toLongLong(&conv, base);
    if (!conv)
        return 0;
    *ok = true;
    return negative ? -v : v;
}

int strToInt(const QString &text, bool *ok)
{
    const qint64 v = strToInt64(text, ok);
    // "$FFFFFFFF" is 4294967295, above the int range, so it fails rather than giving -1.
    if (*ok && (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())) {
        *ok = false;
        return 0;
    }
    return *ok ? int(v) : 0;
}

int strToIntDef(const QString &text, int def)
{
    bool ok = false;
    const int v = strToInt(text, &ok);
    return ok ? v : def;
}

double strToFloat(const QString &text, bool *ok)
{
    // The pattern rejects "1,5", "inf", "nan" and hexadecimal, and lets ".5" and "5." through.
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    *ok = false;
    if (!re.match(text).hasMatch())
        return 0;
    bool conv = false;
    const double v = text.trimmed().toDouble(&conv); // QString::toDouble is locale-free ("C")
    *ok = conv;
    return conv ? v : 0;
}

double strToFloatDef(const QString &text, double def)
{
    bool ok = false;
    const double v = strToFloat(text, &ok);
    return ok ? v : def;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        // "a" CR LF CR LF "b" gives "a", an empty line and "b"; "a" LF gives only "a"; an empty
        // text gives no lines.
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QString floatToStr(double value)
{
    QString s = QString::number(value, 'g', 15);
    // Exponent forms are upper-cased: 1e20 becomes "1E+20", while 0.1 stays "0.1".
    if (s.contains(QLatin1Char('e')))
        s = s.toUpper();
    return s;
}

} // namespace sdm
