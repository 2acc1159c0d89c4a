/*
 * Reads the UTEL account page with regular expressions. It needs at least three kept pages, takes
 * the third, and fills issa field by field. For the balance and the plan, it tries a second
 * pattern when the first gives nothing.
 */
#include "parsers/BalanceParser_UTEL.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_RegExp_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_UTEL(const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_UTEL.ParseBalance_UTEL", [&] {
        using namespace rxp;
        ClearIssa(issa);
        // With two pages or fewer, issa is already cleared and the query is marked
        // RequestFailedUser with a fixed message.
        if (pages.size() < 3) {
            issa.ErrorMsg = QStringLiteral("Ошибка при запросе баланса. Проверьте номер телефона и ПИН-код");
            issa.RequestState = RequestFailedUser;
            return;
        }
        const QString page = pages.at(2);
        // Tag and attribute names in either letter case, the id with or without quotes: older
        // browsers wrote <TD id=balancefornumber>, current ones <td id="balancefornumber">.
        issa.Balance
            = amount(group(QStringLiteral("(?i:id)=\"?balancefornumber.*?>(%1)").arg(MoneyExpression()), page));
        // A zero balance counts as not found, so a real balance of 0 is searched for again in the
        // "Ваш баланс:" form.
        if (issa.Balance.isZero())
            issa.Balance = amount(group(QStringLiteral("Ваш баланс: (%1)</(?i:TD)>").arg(MoneyExpression()), page));
        issa.UserName = group(QStringLiteral("Абонент: <(?i:STRONG)>(.*?)</(?i:STRONG)>"), page);
        issa.BlockStatus = group(QStringLiteral("Признак активности: <(?i:STRONG)>(.*?)</(?i:STRONG)>"), page);
        issa.TarifPlan = group(QStringLiteral("Тарифный план: <(?i:STRONG)>(.*?)</(?i:STRONG)>"), page);
        if (issa.TarifPlan.isEmpty())
            issa.TarifPlan = group(QStringLiteral("Ваш тариф: (.*?)</(?i:TD)>"), page);
        // The account number is the digits, possibly none, before a blank and the closing bold
        // tag.
        issa.LicSchet = group(QStringLiteral("Лицевой счет № (\\d*?) </(?i:B)>"), page);
    });
}

} // namespace sdm
