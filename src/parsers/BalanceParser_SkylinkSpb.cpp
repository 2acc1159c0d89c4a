/*
 * Loads the XML answer. An ERROR element with a value other than "0" ends the read; otherwise the
 * record is cleared and filled from the client and balance groups. The operator's message is kept
 * in the INI section as one cp1251 line and shown only when it differs from the stored one. A
 * NEW_URL is stored scrambled under NewUrl.
 */
#include "parsers/BalanceParser_SkylinkSpb.h"

#include "accounts/Options.h"
#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_XmlDoc_Shared.h"
#include "util/Cp1251.h"
#include "util/IniFile.h"
#include "util/SdmError.h"

namespace sdm {

namespace {

const QString kSection = QStringLiteral("Pelorin");

// An INI value is one line of cp1251 text: the message is kept and compared in that form.
QString oneLine(const QString &text)
{
    QString s = text;
    // "\r\n" is replaced first, so a Windows line break becomes one blank rather than two.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return cp1251Approximation(s.trimmed());
}

} // namespace

void ParseBalance_SkylinkSpb(const QString &answer, TIssa &issa, IniFile &options,
                             const TShowOperatorMessage &showMessage)
{
    guarded("BalanceParser_SkylinkSpb.ParseBalance_SkylinkSpb", [&] {
        using namespace xmldoc;
        const QDomDocument document = load(answer);
        const QDomElement root = document.documentElement();
        const QDomElement error = child(root, QStringLiteral("ERROR"));
        // An ERROR element whose value is "0" means success, and so does having no ERROR element.
        if (!error.isNull() && value(error) != QLatin1String("0")) {
            setOperatorError(issa, text(error));
            return;
        }
        ClearIssa(issa);

        // An answer without one of the groups leaves that group's fields empty.
        const QDomElement client = child(root, QStringLiteral("GET_CLIENT_NAME"));
        issa.UserName = text(child(client, QStringLiteral("CLIENT_NAME")));
        issa.PhoneReal = text(child(client, QStringLiteral("CLIENT_PHONE")));
        issa.LicSchet = text(child(client, QStringLiteral("CLIENT_ACCOUNT")));
        issa.Contract = text(child(client, QStringLiteral("CLIENT_CONTRACT")));
        issa.TarifPlan = text(child(client, QStringLiteral("CLIENT_RATEPLAN")));
        issa.BlockStatus = text(child(client, QStringLiteral("CLIENT_STATUS")));

        const QDomElement balance = child(root, QStringLiteral("GET_BALANCE"));
        issa.Balance = decimalMoney(text(child(balance, QStringLiteral("BALANCE_RUB"))));
        issa.Minutes = integer(text(child(balance, QStringLiteral("AIRTIME"))));
        // Spent time comes as minutes and seconds and is turned into minutes by MinSecToMinutes.
        issa.SpendMin = MinSecToMinutes(text(child(balance, QStringLiteral("AIRTIME_IN_LIMIT"))));
        issa.SMS = integer(text(child(balance, QStringLiteral("SMS_QUANTITY"))));
        issa.SMS_RUB = decimal(text(child(balance, QStringLiteral("SMS_RUB"))));
        issa.Internet = decimal(text(child(balance, QStringLiteral("INET_KB"))));
        issa.InternetRUB = decimal(text(child(balance, QStringLiteral("INET_RUB"))));

        // The same message is shown once, until the operator changes it.
        const QString message = text(child(root, QStringLiteral("COMPANY_MESSAGE")));
        const QString stored = oneLine(message);
        // An empty message is never stored or shown. The comparison ignores case, so a change only
        // in letter case shows nothing.
        if (!stored.isEmpty()
            && stored.compare(options.readString(kSection, QStringLiteral("CompanyMessage")), Qt::CaseInsensitive)
                   != 0) {
            // The new text is stored before it is shown, so it is not shown again by the next
            // query even if no callback is set.
            options.writeString(kSection, QStringLiteral("CompanyMessage"), stored);
            if (showMessage)
                showMessage(QStringLiteral("Сообщение от оператора Скайлинк-С.Петербург"), message);
        }

        const QString newUrl = text(child(root, QStringLiteral("NEW_URL")));
        if (!newUrl.isEmpty())
            options.writeString(kSection, QStringLiteral("NewUrl"), ScrambleNewUrl(newUrl));
    });
}

} // namespace sdm
