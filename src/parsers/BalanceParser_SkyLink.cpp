/*
 * Loads the XML answer. A non-zero RET_CODE ends the read with an operator error, using
 * RET_CODE_TEXT when it is present. Otherwise the record is cleared and filled with the balance,
 * switch-off date, daily charge, minutes and megabytes.
 */
#include "parsers/BalanceParser_SkyLink.h"

#include "parsers/BalanceParser_XmlDoc_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_SkylinkXml(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_SkyLink.ParseBalance_SkylinkXml", [&] {
        using namespace xmldoc;
        const QDomDocument document = load(answer);
        const QDomElement root = document.documentElement();
        const QDomElement code = child(root, QStringLiteral("RET_CODE"));
        // A missing RET_CODE counts as success; only a present code other than "0" is an error.
        if (!code.isNull() && value(code) != QLatin1String("0")) {
            const QDomElement codeText = child(root, QStringLiteral("RET_CODE_TEXT"));
            setOperatorError(issa, codeText.isNull()
                                       ? QStringLiteral("Проверьте номер телефона и пароль")
                                       : text(codeText) + QStringLiteral(". Проверьте номер телефона и пароль!"));
            return;
        }
        ClearIssa(issa);
        issa.Balance = decimalMoney(text(child(root, QStringLiteral("BALANCE"))));
        issa.TurnOffStr = text(child(root, QStringLiteral("BLOCK_DATE")));
        // The monthly charge as a daily one.
        issa.Average = decimal(text(child(root, QStringLiteral("DEBIT")))) / 30;
        // DATE, when present, replaces the BLOCK_DATE read just above.
        const QDomElement date = child(root, QStringLiteral("DATE"));
        if (!date.isNull())
            issa.TurnOffStr = text(date);
        issa.Minutes = integer(text(child(root, QStringLiteral("MINUTES"))));
        // Megabytes are read as a whole number, so a fractional value is lost or gives 0, as
        // `integer` converts it.
        issa.Internet = integer(text(child(root, QStringLiteral("MB"))));
        // Without a charge there is no date to switch off at.
        if (issa.Average == 0)
            issa.TurnOffStr.clear();
    });
}

} // namespace sdm
