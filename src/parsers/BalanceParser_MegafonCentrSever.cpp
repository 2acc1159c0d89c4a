/*
 * Reads the northern branch's page by a line walk. Name and contract number sit on the anchor line
 * between the label and <BR>, while the balance and tariff sit one line below their labels. The
 * phone number has its own read. Every rule is IfUnset, so the first value of each field wins.
 */
#include "parsers/BalanceParser_MegafonCentrSever.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_LineWalk.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_MegafonCentrSSever(const QString &page, TIssa &issa)
{
    guarded("ParseBalance_MegafonCentrSSever", [&] {
        using namespace linewalk;
        ClearIssa(issa);
        const auto first = When::IfUnset;
        const TForms br{QStringLiteral("<BR>")};
        // "123.45 руб.": the value cell with its currency.
        TRead balance;
        balance.apply = [](const TLinesAt &at, TIssa &r) {
            // The balance line must end in a line break, else its digits could be cut. A skipped
            // read leaves the field zero, so a later label can still supply the balance.
            if (!at.ended(1))
                return;
            r.Balance = MoneyTextDef(GetStringParam(at.line(1), QString(), QString(), QString()), Money());
        };
        balance.isSet = [](const TIssa &r) { return !r.Balance.isZero(); };
        // "+7" and ten digits keep the ten digits.
        TRead phone;
        const QString tel = QStringLiteral("<BR>Тел: ");
        // tel and br are captured by reference; the lambda is only called inside WalkLines below,
        // while both locals still exist.
        phone.apply = [&tel, &br](const TLinesAt &at, TIssa &r) {
            QString s = GetStringParam(at.line(0), tel, br.first(), QString());
            // "+79161234567" is 12 characters long and becomes "9161234567"; any other length is
            // kept exactly as read.
            if (s.size() == 12)
                s.remove(0, 2);
            r.PhoneReal = s;
        };
        phone.isSet = [](const TIssa &r) { return !r.PhoneReal.isEmpty(); };
        const QString subscriber = QStringLiteral("iFon Абонент:</DIV>");
        const QString contract = QStringLiteral("<BR>№ договора: ");
        const std::vector<TRule> rules = {
            {{subscriber}, Text(&TIssa::UserName, 0, {subscriber}, br), first},
            {{contract}, Text(&TIssa::LicSchet, 0, {contract}, br), first},
            {{QStringLiteral("Состояние баланса")}, balance, first},
            {{QStringLiteral("Тарифный план")}, Text(&TIssa::TarifPlan, 1), first},
            {{tel}, phone, first},
        };
        WalkLines(page, rules, issa);
    });
}

} // namespace sdm
