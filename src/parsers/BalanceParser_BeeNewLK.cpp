/*
 * Parses the Beeline new-cabinet texts by joining them and taking what follows "Balance:" and
 * "TarifType:" up to the next carriage return. The balance is rounded to cents, and logging
 * happens only when a logger is given.
 */
#include "parsers/BalanceParser_BeeNewLK.h"

#include "accounts/Logger.h"
#include "parsers/BalanceParser_RegExp_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_BeeNewLK_1(const QStringList &pages, TIssa &issa, TLogger *logger)
{
    guarded("ParseBalance_BeeNewLK_1", [&] {
        using namespace rxp;
        if (logger)
            logger->Log(QStringLiteral("Вошли в метод парсинга информации по БиЛайну"));
        const QString text = pages.join(QString());
        ClearIssa(issa);
        issa.Balance = RoundToCents(amount(group(QStringLiteral("Balance:(.*?)\\r"), text)));
        // The tariff type is no plan name: it goes to the free-text field.
        issa.AnyString = group(QStringLiteral("TarifType:(.*?)\\r"), text);
        if (logger)
            logger->Log(QStringLiteral("Закончили парсинг"));
    });
}

} // namespace sdm
