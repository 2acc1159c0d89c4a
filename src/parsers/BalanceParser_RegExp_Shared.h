#pragma once
// What the regular-expression page parsers share: first-match look-ups, the cascades that
// keep a field working across redesigns of an operator's pages, and the conversions
// between the cp1251 and UTF-8 views of a page.

#include "accounts/Issa.h"
#include "util/Money.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace sdm {
namespace rxp {

// Group n of the first match; false (value untouched) when the expression does not match.
bool find(const QString &expression, const QString &input, QString *value, int n = 1);
// Group n of the first match, empty when there is none.
QString group(const QString &expression, const QString &input, int n = 1);

// StrToCurrNorm with 0 as the default: "," is a decimal point and blanks are dropped.
Money amount(const QString &text);
double amountNumber(const QString &text);
// Decimal integer, 0 on failure.
int integer(const QString &text);
// Decimal integer that must convert; anything else raises SdmError.
int strictInteger(const QString &text);
QString withoutBlanks(const QString &text);

// The expressions are tried in order while `take` has not accepted a value; take converts
// and stores group 1 and says whether the value counts (is not zero or empty). With
// nextMatches, an expression whose match does not count is tried at its next match.
// Returns true when some value was accepted.
bool cascade(const QStringList &expressions, const QString &input, const std::function<bool(const QString &)> &take,
             bool nextMatches);

// A page that came as UTF-8 but was read as cp1251, decoded as UTF-8. A text that is not
// valid UTF-8 in its cp1251 bytes is returned unchanged rather than lost.
QString Utf8ToAnsi(const QString &text);
// An expression written in cp1251 as it looks in a UTF-8 page read as cp1251.
QString Utf8Expression(const QString &expression);

// Rounds an amount to whole hundredths, ties to the even hundredth.
Money RoundToCents(Money value);

} // namespace rxp
} // namespace sdm
