#pragma once
// Display rules shared by the balance table, the snapshot file, the mail report and the
// info page: money precision, the minute form, the phone layout.

#include <QString>

namespace sdm {

struct TIssa;

// "%.*n": fixed decimals with the thousands separator of the Russian locale (a
// non-breaking space) and "." as the decimal point.
QString formatN(double value, int decimals);

// Money by the precision choice of the settings: 0 automatic (4 decimals, trailing zeros
// and a trailing point removed), 1 no decimals, 2 two decimals, 3 four decimals.
QString formatMoney(double value, int digitsChoice);

// Trailing zeros after the point and a trailing point removed ("12.50" -> "12.5", "3.00" -> "3").
QString trimFractionZeros(const QString &number);

// Minute form of x: whole part w and s = round((x - w) * 60): "w:ss", "w:00", "00:ss" or
// empty when both are 0.
QString minuteForm(double x);

// Remaining minutes: "m", "m:ss" when seconds are not 0, empty when both are 0.
QString minutesAndSeconds(int minutes, int seconds);

// "%.0f" rounding half away from zero.
QString formatRounded(double x);

// Cell texts where 0 shows as an empty cell.
QString integerOrEmpty(qint64 v);
QString fixed2OrEmpty(double v);
QString moneyOrEmpty(double v, int digitsChoice);
// "%.*n" without trailing fraction zeros.
QString trimmedOrEmpty(double v, int decimals);

// The mark of an account that was never queried.
QString neverQueriedText();

// Days until the balance expires, or the operator's own expiry text when no day count came.
QString balExpiredText(const TIssa &issa);

// The internet remainder as the table and the page show it: empty for 0, "неограничено" for
// -3, else "%.2n" without a final ".00".
QString InternetText(double v);

// Phone number as the views show it: the " #NN" suffix dropped, quotes and backslashes
// escaped, then the Russian and Belarusian layouts.
QString phoneDisplay(const QString &phoneReal, const QString &phoneNumber);

} // namespace sdm
