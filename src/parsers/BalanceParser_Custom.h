#pragma once
// The user-defined operator's page parser: five rules cut values out of the page, either
// between two fixed texts or with a regular expression of the parsers' dialect.

#include "accounts/Issa.h"
#include "accounts/PhoneSettings.h"

#include <QString>

namespace sdm {

// Where a rule's value lies in the page (0-based), for highlighting it.
struct TRuleValue
{
    QString value;
    int position = 0;
    int length = 0;
};

// Applies one rule to a text; throws SdmError with the rule's own message when the value
// cannot be found (or the expression does not compile).
TRuleValue ApplyRule(bool isRegExpr, const QString &text, const QString &before, const QString &after,
                     const QString &expression);
inline TRuleValue ApplyRule(const TCustomOperatorParsing &rule, const QString &text)
{
    return ApplyRule(rule.IsRegExpr, text, rule.StrBefore, rule.StrAfter, rule.RegExpr);
}

// A value as the numeric rules convert it: "," becomes ".", blanks and non-breaking spaces go.
QString NormalizeCustomNumber(const QString &value);
// The value in an error text: longer than 20 characters, its first and last ten.
QString ShortenForDisplay(const QString &value);
// The error of a value that is not a number.
QString NotANumberMessage(const QString &normalizedValue);

// The test buttons of the trial window, one per rule.
enum class CustomRuleButton { Balance, Internet, Minutes, Expired, AnyStr };

// What a test button shows for the page source: an information box with the value (blanks
// removed, "," made "."; a numeric rule's value must be a number) or an error box with the
// message; the span of the source to select when both its ends are known.
struct CustomRuleReport
{
    bool error = false;
    QString text;
    int selectionStart = 0;
    int selectionLength = 0; // 0: nothing is selected
};
CustomRuleReport TestCustomRule(const QString &source, const TCustomOperator &definition, CustomRuleButton button);

// Fills the record from the page with the enabled rules; true when at least one gave a value.
// A failing rule puts its line into ErrorMsg and nothing is stored.
bool ParseBalance_Custom(const QString &page, TIssa &issa, const TCustomOperator &definition);

} // namespace sdm
