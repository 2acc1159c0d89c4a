/*
 * Answers the page-driven questions with string tests and builds the follow-up addresses, so the
 * session only runs the browser. Every test here is case-sensitive except the file-name search in
 * replaceFile.
 */
#include "handoff/PageSteps.h"

#include "accounts/OperatorHosts.h"
#include "handoff/PageKinds.h"

namespace sdm {

const QString kScriptingOffMessage
    = QStringLiteral("В настройках браузера Internet Explorer выключена поддержка JavaScript (Активные сценарии)!\r\n"
                     "Сервис->Свойства обозревателя->Безопасность->Другой->Сценарии->Активные сценарии");
const QString kAssistantUnavailableMessage
    = QStringLiteral("Интернет помощник недоступен!\r\nВозможно, в браузере Internet Explorer выключена\r\n"
                     "поддержка JavaScript (Активные сценарии)!");

namespace {

// The address up to the file name (found in the lower-cased address) and the new file
// name; empty when the address does not hold the file name.
QString replaceFile(const QString &address, const QString &file, const QString &newFile)
{
    const int pos = address.toLower().indexOf(file);
    return pos < 0 ? QString() : address.left(pos) + newFile;
}

} // namespace

bool WantsMtsBelarusTariffs(int kind, const QString &address, bool byBlockStatus, const OperatorHosts &hosts)
{
    // The address must equal the host value plus the path exactly; a query string or a different
    // letter case makes the result false.
    return kind == PageKind::MtsAssistant && byBlockStatus
           && address == hosts.value(QStringLiteral("SiteMtsBy")) + QStringLiteral("/account-status.aspx");
}

QString MtsBelarusTariffsUrl(const OperatorHosts &hosts)
{
    return hosts.value(QStringLiteral("SiteMtsBy")) + QStringLiteral("/tariffs-and-services.aspx");
}

bool NeedsMtsDynamicBalance(int kind, const QString &html)
{
    // This is true only while the billing button is on the page and the capitalised balance word
    // is not yet there.
    return kind == PageKind::MtsAssistant && html.contains(QStringLiteral("ctl00_placer_btnBillingStatus"))
           && !html.contains(QStringLiteral("Баланс"));
}

bool HasMtsBalanceText(const QString &html)
{
    // contains is case-sensitive, so the two longer phrases, which use the word in lower case, are
    // not covered by the first test.
    return html.contains(QStringLiteral("Баланс")) || html.contains(QStringLiteral("Актуальный баланс"))
           || html.contains(QStringLiteral("Кредитный баланс"));
}

QString MtsAccountStatusUrl(const QString &lastUrl)
{
    return replaceFile(lastUrl, QStringLiteral("welcome.aspx"), QStringLiteral("account-status.aspx"));
}

QString MtsServicesUrl(const QString &lastUrl, bool useProductView2)
{
    return replaceFile(lastUrl, QStringLiteral("account-status.aspx"),
                       useProductView2 ? QStringLiteral("product-2-view.aspx") : QStringLiteral("product-view.aspx"));
}

int PleaseWaitIntervalMs(const QString &address) { return address.contains(QStringLiteral("127.0.0.1")) ? 500 : 10000; }

} // namespace sdm
