#pragma once
// What the self-service robot (flat XML) parsers share: the package volumes pass and the
// family's way of reading elements and operator errors. The answers are read with
// regular expressions, not as XML, so broken documents and documents the browser wrapped
// in HTML still give their values.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

// Remaining messages, minutes and traffic from the <PLAN_SI>/<PLAN_NAME> blocks; each only
// while its field is still zero.
void ParseVolumes(const QString &answer, TIssa &issa);

namespace mgfxml {

extern const char *const kRobotDenied;      // the operator's own text
extern const char *const kRobotDeniedHint;  // appended to it on a new line
extern const char *const kRobotReplacement; // replaces any "Robot login is not allowed"
extern const char *const kRobotNotAllowed;
extern const char *const kStatusActive;
extern const char *const kStatusInactive;
extern const char *const kErrorWithoutText;

// Group 1 of the first match of the expression; false (value untouched) when it does not match.
bool find(const QString &expression, const QString &answer, QString *value);
// Group 1 of the first match, empty when there is none.
QString group(const QString &expression, const QString &answer);

// The family's conversions: "." separator, 0 when the text is not a number.
Money decimalMoney(const QString &text);
double decimal(const QString &text);
int integer(const QString &text);

enum class ErrorPlace { First, Last };
// The operator-error rule: when the expression matches, ErrorMsg := group 1 (with the
// Сервис-Гид hint, and the robot replacement when robotRule) and RequestState := 3.
// Returns true when an error was recorded.
bool applyOperatorError(const QString &expression, const QString &answer, TIssa &issa, bool robotRule,
                        ErrorPlace place);

// "<IS_ACTIVE_OR_LOCKED>" followed on a later line by <STATUS>digit</STATUS>: "Активный" for 1,
// else "Не активный". With rawFallback, a BlockStatus still empty takes <STATUS> as sent.
void readActiveOrLocked(const QString &answer, TIssa &issa, bool rawFallback);

} // namespace mgfxml
} // namespace sdm
