/*
 * Turns account figures into the texts the views show: grouped fixed-point numbers, money at a
 * chosen precision, minute forms, phone numbers, and cell texts where zero means an empty cell.
 * Most number texts are built from formatN and trimFractionZeros.
 */
#include "accounts/DisplayFormat.h"

#include "accounts/Issa.h"
#include "accounts/PhoneSettings.h"

#include <QRegularExpression>
#include <cmath>

namespace sdm {

QString formatN(double value, int decimals)
{
    // Formats the absolute value, then inserts separators from right to left so the earlier
    // positions stay valid. For example, 1234567.891 with 2 decimals gives "1234567.89", then
    // separators at 4 and at 1 give "1 234 567.89" with non-breaking spaces.
    QString s = QString::number(std::fabs(value), 'f', decimals);
    const int point = s.indexOf(QLatin1Char('.'));
    int intEnd = point < 0 ? s.size() : point;
    for (int pos = intEnd - 3; pos > 0; pos -= 3)
        s.insert(pos, QChar(0x00A0));
    // The minus is added only when a nonzero digit survives rounding, so -0.001 with 2 decimals
    // prints "0.00", not "-0.00".
    if (value < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        s.prepend(QLatin1Char('-'));
    return s;
}

QString trimFractionZeros(const QString &number)
{
    // Without a point the zeros belong to the integer part: "100" stays "100".
    if (!number.contains(QLatin1Char('.')))
        return number;
    QString s = number;
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString formatMoney(double value, int digitsChoice)
{
    switch (digitsChoice) {
    case 1: return formatN(value, 0);
    case 2: return formatN(value, 2);
    case 3: return formatN(value, 4);
    // Any choice other than 1..3, not only 0, falls back to the automatic form.
    default: return trimFractionZeros(formatN(value, 4));
    }
}

QString minuteForm(double x)
{
    long long w = static_cast<long long>(std::trunc(x));
    // For 2.5, w is 2 and s is 30, giving "2:30". For 1.999, s rounds to 60 and the carry below
    // turns it into "2:00".
    long long s = std::llround((x - double(w)) * 60.0);
    // A fraction just below a whole minute rounds to 60 seconds: carry it.
    if (s == 60 || s == -60) {
        w += s / 60;
        s = 0;
    }
    if (w != 0 && s != 0)
        return QString::asprintf("%lld:%.2lld", w, s);
    if (w != 0)
        return QString::asprintf("%lld:00", w);
    if (s != 0)
        return QString::asprintf("00:%.2lld", s);
    return QString();
}

QString minutesAndSeconds(int minutes, int seconds)
{
    if (minutes == 0 && seconds == 0)
        return QString();
    if (seconds == 0)
        return QString::number(minutes);
    return QString::asprintf("%d:%.2d", minutes, seconds);
}

QString formatRounded(double x)
{
    const double r = std::round(x);
    // Rounding a small negative such as -0.4 gives -0.0; replacing it with 0.0 keeps "-0" out of
    // the text.
    return QString::number(r == 0 ? 0.0 : r, 'f', 0);
}

QString phoneDisplay(const QString &phoneReal, const QString &phoneNumber)
{
    QString s = phoneReal.trimmed();
    if (s.isEmpty())
        s = phoneNumber.trimmed();
    static const QRegularExpression suffix(QStringLiteral(" #\\d\\d$"));
    // The suffix is removed before escaping. It matches only a space, '#' and exactly two digits
    // at the very end.
    s.remove(suffix);
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('"'), QLatin1String("\\\""));
    s.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return FormatPhone(s);
}

QString InternetText(double v)
{
    if (v == 0)
        return QString();
    if (v == -3)
        return QStringLiteral("неограничено");
    QString s = formatN(v, 2);
    if (s.endsWith(QLatin1String(".00")))
        s.chop(3);
    return s;
}

QString integerOrEmpty(qint64 v) { return v == 0 ? QString() : QString::number(v); }

QString fixed2OrEmpty(double v) { return v == 0 ? QString() : QString::number(v, 'f', 2); }

QString moneyOrEmpty(double v, int digitsChoice) { return v == 0 ? QString() : formatMoney(v, digitsChoice); }

QString trimmedOrEmpty(double v, int decimals) { return v == 0 ? QString() : trimFractionZeros(formatN(v, decimals)); }

QString neverQueriedText() { return QStringLiteral("-"); }

QString balExpiredText(const TIssa &issa)
{
    // The operator's text wins only when no day count came; otherwise the result is the count, or
    // empty for 0.
    if (issa.JeansExpired == 0 && !issa.BeeExpired.isEmpty())
        return issa.BeeExpired;
    return integerOrEmpty(issa.JeansExpired);
}

} // namespace sdm
