#pragma once
// Number conversions with the rules the program's files and pages rely on: "." is always
// the decimal separator, whatever the user's locale.

#include <QString>
#include <QStringList>

namespace sdm {

// Optional blanks, optional sign, decimal digits; "$" or "0x" in front of hexadecimal
// digits. A value outside the 32-bit range fails.
int strToInt(const QString &text, bool *ok);
int strToIntDef(const QString &text, int def);
qint64 strToInt64(const QString &text, bool *ok);

// Optional blanks, optional sign, digits with an optional "." part and optional exponent.
double strToFloat(const QString &text, bool *ok);
double strToFloatDef(const QString &text, double def);

// Lines of a text: CR LF, LF and CR each end a line; a final line break starts no further line.
QStringList splitLines(const QString &text);

// Shortest text that reads back to the same value (up to 15 significant digits), "." separator.
QString floatToStr(double value);

} // namespace sdm
