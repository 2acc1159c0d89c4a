#pragma once
// The steps of the hand-off that drive the browser: the extra MTS Belarus page, the MTS
// assistant's dynamic balance and navigation, the light self-service dialogue and the
// re-request of pages that ask to wait (both on timers of the query window), the old Beeline
// exit and session cookies, and the pages of the Beeline corporate service site.
// The decisions behind them live in handoff/PageSteps.h.

#include <QString>

namespace sdm {

class OperatorHosts;
class QuerySession;
struct ReceivedPage;

// Step 2: the tariffs page is fetched with the storing handler installed and its body is
// appended to the page's texts.
void AppendMtsBelarusTariffs(QuerySession &wb, ReceivedPage &p, const OperatorHosts &hosts);

enum class TDynamicBalance {
    Shown,      // a balance text appeared
    Missing,    // none within the time-out's seconds
    ScriptsOff, // the browser runs no page scripts
    Abandoned,  // the program ends, the query timed out or was stopped
};

// Step 5: polls the assistant's body once a second until a balance text appears, keeping
// each new state of the page.
TDynamicBalance WaitForMtsDynamicBalance(QuerySession &wb, ReceivedPage &p, const QString &password);

// Kinds 27 and 28: the account-status page beside the welcome page, the services page
// beside the account-status page.
void GoToMtsAccountStatus(QuerySession &wb);
void GoToMtsServices(QuerySession &wb);

// Kinds 15 to 18: LightStep := step and the dialogue timer (1000 ms) runs the step.
void StartLightStep(QuerySession &wb, int step);
// The dialogue timer's action (tmrMegafonLightTimer).
void MegafonLightTimer(QuerySession &wb);

// Kind 69: the page is asked for again after PleaseWaitIntervalMs.
void StartGoToChecking(QuerySession &wb, const QString &address);
// The re-request timer's action (tmrGoToCheckingTimer).
void GoToCheckingTimer(QuerySession &wb);
// Where the re-request goes: BaseUrl + "?r=" + random; a session without BaseUrl asks for
// the waiting page's own address again (without its query) instead of a bare "?r=".
QString GoToCheckingUrl(const QString &baseUrl, const QString &lastUrl, int random);

// Kind 70 after its parser; kind 71.
void BeelineExit(QuerySession &wb);
void BeelineNewSession(QuerySession &wb);

// An address of the Beeline corporate site the query is on: the site mark (Russia, Ukraine
// or Kazakhstan) found in lastUrl, Russia when none is, with lastUrl's scheme (the marks
// are bare hosts).
QString BeeSiteUrl(const OperatorHosts &hosts, const QString &lastUrl, const QString &path);

// Kinds 73, 74, 75, 77, 79, 80 and 81: the step to the next page.
void BeeCorpStep(QuerySession &wb, int kind, const OperatorHosts &hosts);
// The log-out after kinds 76 and 82.
void BeeCorpLogout(QuerySession &wb);
// Kind 82: the unbilled-calls page and its remaining-minutes view, fetched with the storing
// handler installed. Returns the body of the last page; empty when the query was stopped or
// timed out on the way.
QString FetchBeeUnbilledCalls(QuerySession &wb);

} // namespace sdm
