#pragma once
// The decisions and addresses of the page-driven steps, so the session only does the
// browser work: the MTS Belarus tariffs page, the MTS assistant's dynamic balance and its
// navigation, and the re-request of a page that asks to wait.

#include <QString>

namespace sdm {

class OperatorHosts;

// The MTS Belarus account-status page fetches the tariffs page as well (Hidden/ByBlockStatus).
bool WantsMtsBelarusTariffs(int kind, const QString &address, bool byBlockStatus, const OperatorHosts &hosts);
QString MtsBelarusTariffsUrl(const OperatorHosts &hosts);

// The assistant page shows its balance only after its scripts ran: the session polls the
// body until one of the balance texts appears.
bool NeedsMtsDynamicBalance(int kind, const QString &html);
bool HasMtsBalanceText(const QString &html);
extern const QString kScriptingOffMessage;
extern const QString kAssistantUnavailableMessage;

// Kind 27: the account-status page beside the welcome page; empty when the address holds no
// "welcome.aspx". Kind 28: the services page beside the account-status page; empty when the
// address holds no "account-status.aspx". The file names are found without regard to case.
QString MtsAccountStatusUrl(const QString &lastUrl);
QString MtsServicesUrl(const QString &lastUrl, bool useProductView2);

// Kind 69: how long to wait before asking again (a local test server answers at once).
int PleaseWaitIntervalMs(const QString &address);

} // namespace sdm
