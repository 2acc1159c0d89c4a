/*
 * Joins all kept pages and reads the balance and the account name by regular expressions. The
 * page-count check comes before ClearIssa, so a failed log-in leaves the old values in place
 * beside the error.
 */
#include "parsers/BalanceParser_SKYPE.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_RegExp_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_SKYPE(const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_SKYPE.ParseBalance_SKYPE", [&] {
        using namespace rxp;
        // The record keeps the previous result: the account did not get past the log-in.
        if (pages.size() <= 2) {
            issa.ErrorMsg = QStringLiteral("Ошибка при запросе баланса. Проверьте логин и пароль");
            issa.RequestState = RequestFailedUser;
            return;
        }
        const QString text = pages.join(QString());
        ClearIssa(issa);
        // The first span with "first" in its tag, with non-digits skipped up to the sum. No match
        // gives an empty group and a zero balance.
        issa.Balance = amount(group(QStringLiteral("<span.*?first.*?>\\D*?(%1)<").arg(MoneyExpression()), text));
        // The name comes as UTF-8 and is decoded again.
        issa.UserName
            = Utf8ToAnsi(group(QStringLiteral("<div id=\"overviewSkypeName\" aria-hidden=\"true\">(.*?)<"), text));
    });
}

} // namespace sdm
