/*
 * Applies user-defined extraction rules to a page. Each rule either cuts the text between two
 * case-sensitive markers or runs a regular expression, and gives back the value with its 0-based
 * span. The parser runs the three numeric rules (balance, internet, minutes), then the expiry and
 * free-text rules, and collects each failure as a labelled line. Values reach the record only when
 * no enabled rule failed. TestCustomRule runs one rule the same way for the trial window and turns
 * a thrown error into an error report.
 */
#include "parsers/BalanceParser_Custom.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/RegExpr.h"
#include "util/SdmError.h"

#include <cmath>

namespace sdm {

namespace {

// Caps the groups that applyRegExpr joins; groups past the tenth are ignored.
constexpr int kMaxRegExprGroups = 10;
// Longest free-text value kept, both by the parser and in a test report.
constexpr int kAnyStringLength = 250;

TRuleValue applyRegExpr(const QString &text, const QString &expression)
{
    RegExpr re(expression);
    // A failed match throws instead of giving an empty value, so the caller records the rule as
    // failed.
    if (!re.exec(text))
        throw SdmError(QStringLiteral("Регулярное выражение \"%1\" не удалось применить к тексту").arg(expression));
    TRuleValue r;
    if (!expression.contains(QLatin1Char('('))) {
        r.value = re.match(0);
        r.position = re.matchPos(0);
        r.length = re.matchLen(0);
        return r;
    }
    const int groups = qMin(re.subExprMatchCount(), kMaxRegExprGroups);
    int end = -1;
    for (int g = 1; g <= groups; ++g) {
        const QString part = re.match(g);
        if (part.isEmpty())
            continue;
        r.value += part;
        end = re.matchPos(g) + re.matchLen(g);
    }
    // An unmatched first group can report a negative position. It is clamped to 0, which
    // TestCustomRule then treats as nothing to select.
    r.position = qMax(0, re.matchPos(1));
    // When no group matched anything, end stays -1 and the length is 0.
    r.length = end > r.position ? end - r.position : 0;
    return r;
}

// The after-marker is searched from where the before-marker ends, so "a" and "b" over "xbxaYb"
// give "Y" at 4. An empty before-marker starts at 0, and an empty after-marker runs to the end.
TRuleValue applyBetween(const QString &text, const QString &before, const QString &after)
{
    qsizetype start = 0;
    if (!before.isEmpty()) {
        const qsizetype at = text.indexOf(before, 0, Qt::CaseSensitive);
        if (at < 0)
            throw SdmError(QStringLiteral("Не найдена подстрока \"Перед\""));
        start = at + before.size();
    }
    qsizetype end = text.size();
    if (!after.isEmpty()) {
        end = text.indexOf(after, start, Qt::CaseSensitive);
        if (end < 0)
            throw SdmError(QStringLiteral("Не найдена подстрока \"После\""));
    }
    TRuleValue r;
    r.value = text.mid(start, end - start);
    r.position = int(start);
    r.length = int(end - start);
    return r;
}

// StrToFloatDef's default kNoNumber marks a failed conversion, so a value that reads exactly as
// that number is rejected too.
double numberOf(const QString &value)
{
    const QString v = NormalizeCustomNumber(value);
    const double x = StrToFloatDef(v, kNoNumber);
    if (IsNoNumber(x))
        throw SdmError(NotANumberMessage(v));
    return x;
}

} // namespace

TRuleValue ApplyRule(bool isRegExpr, const QString &text, const QString &before, const QString &after,
                     const QString &expression)
{
    return isRegExpr ? applyRegExpr(text, expression) : applyBetween(text, before, after);
}

// Only U+00A0 and the ASCII space are removed: "1 234,5" becomes "1234.5".
QString NormalizeCustomNumber(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    v.remove(QChar(0xA0));
    v.remove(QLatin1Char(' '));
    return v;
}

QString ShortenForDisplay(const QString &value)
{
    if (value.size() <= 20)
        return value;
    // A 25-character value shows its first 10 characters, " ... ", and its last 10.
    return value.left(10) + QStringLiteral(" ... ") + value.right(10);
}

QString NotANumberMessage(const QString &normalizedValue)
{
    return QStringLiteral("Полученные данные не являются числом: ") + ShortenForDisplay(normalizedValue);
}

CustomRuleReport TestCustomRule(const QString &source, const TCustomOperator &definition, CustomRuleButton button)
{
    // The order must match CustomRuleButton's enumerators, because the button's integer value
    // indexes this array.
    const TCustomOperatorParsing *rules[]
        = {&definition.Balance, &definition.Internet, &definition.Minutes, &definition.Expired, &definition.AnyStr};
    CustomRuleReport report;
    try {
        const TRuleValue r = ApplyRule(*rules[int(button)], source);
        // With position 0 nothing is selected, so a value that starts at the source's first
        // character is not highlighted.
        if (r.position != 0 && r.length != 0) {
            report.selectionStart = r.position;
            report.selectionLength = r.length;
        }
        const QString v = NormalizeCustomNumber(r.value);
        // Expired and AnyStr are text rules and are only cut to length, though still normalized
        // here. The other three must parse as numbers.
        if (button == CustomRuleButton::Expired || button == CustomRuleButton::AnyStr) {
            report.text = v.left(kAnyStringLength);
        } else {
            if (IsNoNumber(StrToFloatDef(v, kNoNumber)))
                throw SdmError(NotANumberMessage(v));
            report.text = v;
        }
    } catch (const SdmError &e) {
        report.error = true;
        report.text = e.message();
    }
    return report;
}

bool ParseBalance_Custom(const QString &page, TIssa &issa, const TCustomOperator &definition)
{
    return guarded("BalanceParser_Custom.ParseBalance_Custom", [&] {
        ClearIssa(issa);
        issa.ErrorMsg.clear();
        // Becomes true as soon as any enabled rule succeeds, and a Balance failure resets it.
        // Later successes (Internet, Minutes, Expired, AnyStr) can set it back to true.
        bool result = false;
        QString errors;
        auto failed = [&](const char *label, const QString &message) {
            errors += QLatin1String(label) + message + QStringLiteral("\r\n");
        };

        // A disabled rule leaves its value at 0.
        double balance = 0, internet = 0, minutes = 0;
        const struct
        {
            const TCustomOperatorParsing &rule;
            const char *label;
            double &value;
        } numeric[] = {
            {definition.Balance, "Balance: ", balance},
            {definition.Internet, "Internet: ", internet},
            {definition.Minutes, "Minutes: ", minutes},
        };
        for (const auto &n : numeric) {
            if (!n.rule.Enabled)
                continue;
            try {
                n.value = numberOf(ApplyRule(n.rule, page).value);
                result = true;
            } catch (const SdmError &e) {
                failed(n.label, e.message());
                // The entry is matched by address to tell the Balance rule from the other two.
                if (&n.rule == &definition.Balance)
                    result = false;
            }
        }

        QString expired, anyString;
        if (definition.Expired.Enabled) {
            try {
                expired = ApplyRule(definition.Expired, page).value;
                result = true;
            } catch (const SdmError &e) {
                failed("Expired: ", e.message());
            }
        }
        if (definition.AnyStr.Enabled) {
            try {
                anyString = ApplyRule(definition.AnyStr, page).value.left(kAnyStringLength);
                result = true;
            } catch (const SdmError &e) {
                failed("AnyString: ", e.message());
            }
        }

        // After any failure none of the read values are stored. The record stays as ClearIssa left
        // it, with the labelled lines in ErrorMsg and the state set to RequestRunning.
        if (!errors.isEmpty()) {
            issa.ErrorMsg = errors.trimmed();
            issa.RequestState = RequestRunning;
            return result;
        }
        issa.Balance = MoneyFromDouble(balance);
        issa.Internet = internet;
        // Minutes are clamped to the qint32 range and then rounded half away from zero. So 12.5
        // becomes 13, and a huge value saturates instead of overflowing.
        issa.Minutes = qint32(std::lround(qBound(-2147483648.0, minutes, 2147483647.0)));
        issa.BeeExpired = expired;
        issa.AnyString = anyString;
        issa.RequestState = RequestIdle;
        return result;
    });
}

} // namespace sdm
