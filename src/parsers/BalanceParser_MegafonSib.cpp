#include "parsers/BalanceParser_MegafonSib.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_LineWalk.h"
#include "parsers/BalanceParser_PageList_Shared.h"
#include "util/SdmError.h"

namespace sdm {

namespace {

// The value of a form field's value attribute: up to the next blank when unquoted (the old
// browser's value=123 ), up to the closing quote when quoted (value="123").
QString valueAttribute(const QString &line)
{
    const QString before = QStringLiteral("value=");
    const int p = PosNoCase(before, line);
    if (p > 0) {
        const qsizetype start = p - 1 + before.size();
        if (start < line.size() && line.at(start) == QLatin1Char('"')) {
            const qsizetype end = line.indexOf(QLatin1Char('"'), start + 1);
            return end < 0 ? QString() : TrimBlanks(line.mid(start + 1, end - start - 1));
        }
    }
    // Unquoted, the value ends at a blank; without one the line was cut inside it.
    return pagelist::BetweenClosed(line, before, QStringLiteral(" "));
}

// The balance field's value. Unquoted, a sum with blanks between its thousands does not end
// at the first blank: the sum the value starts with.
Money balanceAttribute(const QString &line)
{
    const QString before = QStringLiteral("value=");
    const int p = PosNoCase(before, line);
    const qsizetype start = p - 1 + before.size();
    if (p > 0 && start < line.size() && line.at(start) != QLatin1Char('"'))
        return pagelist::LeadingAmountAfter(line, before);
    return MoneyTextDef(valueAttribute(line), Money());
}

} // namespace

void ParseBalance_MegafonSib(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_MegafonSib.ParseBalance_MegafonSib", [&] {
        using namespace linewalk;
        ClearIssa(issa);
        TRead account;
        account.apply = [](const TLinesAt &at, TIssa &r) { r.LicSchet = valueAttribute(at.line(0)); };
        TRead balance;
        balance.apply = [](const TLinesAt &at, TIssa &r) { r.Balance = balanceAttribute(at.line(0)); };
        // A package line names minutes, and so does its remainder two lines below ("12:30 мин").
        TRead package;
        package.apply = [](const TLinesAt &at, TIssa &r) {
            qint32 seconds = 0;
            if (!ValueClosed(at.line(2), QString(), QStringLiteral("мин")))
                return;
            SplitColonPair(GetStringParam(at.line(2), QString(), QStringLiteral("мин"), QString()), r.Minutes, seconds);
        };
        const QString minutes = QStringLiteral("мин");
        const std::vector<TRule> rules = {
            {{QStringLiteral("<P class=name>"), QStringLiteral("<P class=\"name\">")}, Text(&TIssa::UserName, 0)},
            {{QStringLiteral("name=account"), QStringLiteral("name=\"account\"")}, account},
            {{QStringLiteral("name=balance"), QStringLiteral("name=\"balance\"")}, balance},
            {{QStringLiteral("<SELECT")}, Text(&TIssa::TarifPlan, 4)},
            {{QStringLiteral("Пакет")},
             package,
             When::Always,
             Qt::CaseInsensitive,
             [minutes](const TLinesAt &at) {
                 return PosNoCase(minutes, at.line(0)) > 0 && PosNoCase(minutes, at.line(2)) > 0;
             }},
        };
        WalkLines(page, rules, issa);
    });
}

} // namespace sdm
