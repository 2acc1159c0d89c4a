/*
 * Page-driven steps of operator queries: short sequences that navigate, fill fields, click or run
 * page functions in the query window's browser, some of them deferred through timers. Timers are
 * created once per name as direct children of the session. Their timeout runs the step through
 * runTimerAction, so errors are logged and appended instead of leaving the signal. Steps that
 * fetch an extra page clear DocumentLoaded, navigate or run a script, then WaitForDocument before
 * reading the body.
 */
#include "engine/PageDrivenSteps.h"

#include "accounts/OperatorHosts.h"
#include "engine/EmbeddedBrowser.h"
#include "engine/QuerySession.h"
#include "handoff/PageHandoff.h"
#include "handoff/PageSteps.h"
#include "query/QueryText.h"
#include "util/SdmError.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

namespace sdm {

namespace {

const QString kLightTimer = QStringLiteral("tmrMegafonLight");
const QString kGoToCheckingTimer = QStringLiteral("tmrGoToChecking");
constexpr int kLightIntervalMs = 1000;

bool queryGoesOn(QuerySession &wb)
{
    // The query goes on only while it is not stopped and its time-out is still enabled, and only
    // while neither the terminating flag nor application shutdown is set.
    return !wb.StopRequested() && wb.TimeOutEnabled() && !wb.Context().flags.terminating
           && !QCoreApplication::closingDown();
}

// An error of a timer's action ends where the program's global handler puts such errors: it
// must not cross the timer's signal.
void runTimerAction(QuerySession &wb, const char *name, void (*action)(QuerySession &))
{
    try {
        guarded(name, [&] { action(wb); });
    } catch (...) {
        const QString text = QStringLiteral("Неожиданная ошибка: ") + currentExceptionMessage();
        wb.LogWB(text);
        wb.AppendError(text);
    }
}

// The query window's timer of that name, created with the window on first use so that it
// goes with the window.
QTimer &formTimer(QuerySession &wb, const QString &name, const char *routine, void (*action)(QuerySession &))
{
    // Looked up by object name among direct children only. A second call returns the existing
    // timer with its single connection, so starting a step twice never connects its action twice.
    if (QTimer *t = wb.findChild<QTimer *>(name, Qt::FindDirectChildrenOnly))
        return *t;
    auto *t = new QTimer(&wb);
    t->setObjectName(name);
    // The lambda captures the session by reference; the timer is the session's child, so it is
    // deleted with it.
    QObject::connect(t, &QTimer::timeout, &wb, [&wb, routine, action] { runTimerAction(wb, routine, action); });
    return *t;
}

// The text of a kept entry without the address comment AddLoadedPage appends.
QString keptText(const QString &entry)
{
    // The marker is searched from the end. For example, "X\n\r\n\r<!-- a -->" gives "X", and a
    // text without the marker is returned whole.
    const int pos = entry.lastIndexOf(QStringLiteral("\n\r\n\r<!-- "));
    return pos < 0 ? entry : entry.left(pos);
}

QString withCrLf(QString text)
{
    // Every line end first becomes LF so that the last pass cannot double an existing CRLF. For
    // example, a\r\nb\rc becomes a\r\nb\r\nc.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

void AppendMtsBelarusTariffs(QuerySession &wb, ReceivedPage &p, const OperatorHosts &hosts)
{
    QString body;
    {
        TStoreOnlyScope store(wb);
        wb.Wait(1000);
        // Cleared before navigating, so that after WaitForDocument it tells whether this page
        // loaded rather than an earlier one.
        wb.state().DocumentLoaded = false;
        wb.NavigateNoCache(MtsBelarusTariffsUrl(hosts), true);
        wb.WaitForDocument();
        if (wb.state().DocumentLoaded)
            body = withCrLf(wb.Browser().BodyOuterHtml());
    }
    // When the page did not load, body is empty and nothing changes. Otherwise the same text is
    // appended to all three forms of the received page.
    p.html += body;
    p.text += body;
    p.workingHtml += body;
}

TDynamicBalance WaitForMtsDynamicBalance(QuerySession &wb, ReceivedPage &p, const QString &password)
{
    // The assistant draws its balance with page scripts. Here a caller's script runs even
    // with page scripts off (in a world of its own), so that is asked of the browser too.
    try {
        // Scripts being off, or the test script throwing, both answer ScriptsOff before any
        // waiting.
        if (!wb.Browser().ScriptsEnabled())
            return TDynamicBalance::ScriptsOff;
        wb.Browser().ExecScript(QStringLiteral("void(\"\")"));
    } catch (...) {
        return TDynamicBalance::ScriptsOff;
    }

    TIssa &record = wb.Issa();
    // One poll per second of the query's time-out. For example, a 60000 ms interval allows up to
    // 60 polls, and an interval under 1000 ms allows none, which ends Missing unless p.html
    // already holds the balance.
    const int seconds = wb.TimeOutTimer().interval() / 1000;
    for (int i = 0; i < seconds; ++i) {
        // Each distinct snapshot is kept once: it is added only when it differs from the last kept
        // page with the address comment stripped.
        if (record.Pages.isEmpty() || keptText(record.Pages.last()) != p.workingHtml) {
            wb.LogWB(QStringLiteral("Добавляем страницу к \"загруженным\""));
            AddLoadedPage(record.Pages, p.workingHtml, wb.state().LastUrl, password);
        }
        wb.Wait(1000);
        if (!queryGoesOn(wb))
            return TDynamicBalance::Abandoned;
        // Both texts are replaced by the live body on every pass, so the caller sees the last
        // state even when the result is Missing.
        p.html = p.workingHtml = wb.Browser().BodyOuterHtml();
        if (HasMtsBalanceText(p.html))
            break;
    }
    if (!HasMtsBalanceText(p.html))
        return TDynamicBalance::Missing;
    wb.Wait(2000);
    return TDynamicBalance::Shown;
}

void GoToMtsAccountStatus(QuerySession &wb)
{
    const QString url = MtsAccountStatusUrl(wb.state().LastUrl);
    // An empty URL leaves the step without a navigation.
    if (!url.isEmpty())
        wb.NavigateNoCache(url, false);
}

void GoToMtsServices(QuerySession &wb)
{
    const QString url = MtsServicesUrl(wb.state().LastUrl, wb.state().UseProductView2);
    if (url.isEmpty())
        return;
    wb.Wait(1000);
    wb.NavigateNoCache(url, false);
}

void StartLightStep(QuerySession &wb, int step)
{
    // Stored before the timer starts; the handler reads it one interval later to choose its
    // action.
    wb.state().LightStep = quint8(step);
    QTimer &t = formTimer(wb, kLightTimer, "TfrmWB.tmrMegafonLightTimer", MegafonLightTimer);
    t.setInterval(kLightIntervalMs);
    t.start();
}

void MegafonLightTimer(QuerySession &wb)
{
    // The timer is stopped first, so each start gives one action; steps other than 15 to 18 do
    // nothing.
    if (QTimer *t = wb.findChild<QTimer *>(kLightTimer, Qt::FindDirectChildrenOnly))
        t->stop();
    switch (wb.state().LightStep) {
    case 15: wb.Browser().ClickElement(QStringLiteral("menu_AUTH")); break;
    case 16: wb.NavigateNoCache(QStringLiteral("javascript:void(jumpTo(\"_root/BAL\"))")); break;
    case 17:
        // The phone and password come from the host by the current phone id, not from the query's
        // login.
        wb.Browser().SetElementValue(QStringLiteral("user_input_1"), wb.Host().UserPhone(wb.state().CurrentPhoneID));
        wb.Browser().SetElementValue(QStringLiteral("user_input_2"), wb.Host().Password(wb.state().CurrentPhoneID));
        wb.JS(QStringLiteral("jumpTo(\"_next\")"));
        break;
    case 18: wb.JS(QStringLiteral("jumpTo(\"_exit\")")); break;
    default: break;
    }
}

QString GoToCheckingUrl(const QString &baseUrl, const QString &lastUrl, int random)
{
    QString base = baseUrl;
    // Without a base URL the last URL minus its query string is used. For example, an empty base,
    // a last URL of /p?a=1 and a random of 42 give /p?r=42.
    if (base.isEmpty()) {
        const int query = lastUrl.indexOf(QLatin1Char('?'));
        base = query < 0 ? lastUrl : lastUrl.left(query);
    }
    return base + QStringLiteral("?r=") + QString::number(random);
}

void StartGoToChecking(QuerySession &wb, const QString &address)
{
    QTimer &t = formTimer(wb, kGoToCheckingTimer, "TfrmWB.tmrGoToCheckingTimer", GoToCheckingTimer);
    t.setInterval(PleaseWaitIntervalMs(address));
    t.start();
}

void GoToCheckingTimer(QuerySession &wb)
{
    if (QTimer *t = wb.findChild<QTimer *>(kGoToCheckingTimer, Qt::FindDirectChildrenOnly))
        t->stop();
    // A fresh random number goes into each checking address.
    wb.NavigateNoCache(GoToCheckingUrl(wb.state().BaseUrl, wb.state().LastUrl, NoCacheRandom(10000)), true);
}

void BeelineExit(QuerySession &wb)
{
    wb.Wait(300);
    wb.NavigateNoCache(wb.state().BaseUrl + QStringLiteral("?part=exit"), true);
}

void BeelineNewSession(QuerySession &wb)
{
    static const QString chars = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
    QString id;
    // Builds a 24-character id of digits and lowercase letters; the same id is set as both cookies
    // with path /.
    for (int i = 0; i < 24; ++i)
        id += chars.at(QRandomGenerator::global()->bounded(chars.size()));
    wb.SetCookieValue(QStringLiteral("ASP.NET_SessionId"), id, QStringLiteral("/"));
    wb.SetCookieValue(QStringLiteral("beeofficeV"), id, QStringLiteral("/"));
    wb.Wait(300);
}

QString BeeSiteUrl(const OperatorHosts &hosts, const QString &lastUrl, const QString &path)
{
    QString site = hosts.value(QStringLiteral("SiteBeeRu"));
    // Starts from SiteBeeRu and switches to the first of the three hosts whose non-empty value
    // appears in the last URL, compared case-insensitively.
    for (const char *mark : {"SiteBeeRu", "SiteBeeUa", "SiteBeeKz"}) {
        const QString value = hosts.value(QString::fromLatin1(mark));
        if (!value.isEmpty() && lastUrl.contains(value, Qt::CaseInsensitive)) {
            site = value;
            break;
        }
    }
    // A host without a scheme takes the last URL's scheme, or https when that URL has none.
    // Trailing slashes are then removed so the path joins with a single slash.
    if (!site.contains(QStringLiteral("://"))) {
        const QString scheme = QUrl(lastUrl).scheme();
        site = (scheme.isEmpty() ? QStringLiteral("https") : scheme) + QStringLiteral("://") + site;
    }
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + path;
}

void BeeCorpStep(QuerySession &wb, int kind, const OperatorHosts &hosts)
{
    // Kinds not listed here do nothing.
    switch (kind) {
    case 73: wb.SubmitEcareLoginForm(); break;
    case 74:
        wb.JS(QStringLiteral("doEcareLinkSubmit(\"/OnLoadSubscriberProfileFilterAction.do\","
                             "\"_navigation_thirdMenu=services.profileManagement.subscribers\",\"true\")"));
        break;
    case 75:
        wb.JS(QStringLiteral("resetHiddenFields(VIPSubscriberFilterForm);"));
        // The login is placed into the script text after passing through ScriptLogin.
        wb.JSFormat(QStringLiteral("CCUtility.crtCtrla(\"null\", \"subscriberListExt=CellClick=viewLinkStr=%s \", "
                                   "\"VIPSubscriberFilterForm\")"),
                    {ScriptLogin(wb.QueryLogin())});
        break;
    case 77:
        wb.NavigateNoCache(
            BeeSiteUrl(hosts, wb.state().LastUrl, QStringLiteral("/vip/prepaid/refreshedPrepaidBalance.jsp")), true);
        break;
    case 79:
        wb.NavigateNoCache(
            BeeSiteUrl(hosts, wb.state().LastUrl, QStringLiteral("/VIPLoadPrepaidCtnFinancialInfoAction.do")), true);
        break;
    case 80:
        wb.NavigateNoCache(
            BeeSiteUrl(hosts, wb.state().LastUrl, QStringLiteral("/VIPLoadPrepaidCtnServiceManagementAction.do")),
            true);
        break;
    case 81:
        wb.JS(QStringLiteral(
            "doEcareLinkSubmit(\"navigateMenu.do\",\"_navigation_secondaryMenu=billing.payment\",\"true\")"));
        break;
    default: break;
    }
}

void BeeCorpLogout(QuerySession &wb)
{
    wb.JS(QStringLiteral("doEcareLinkSubmit( \"/logout.do\" , \"\" );"));
    wb.Wait(2000);
}

QString FetchBeeUnbilledCalls(QuerySession &wb)
{
    TStoreOnlyScope store(wb);
    // DocumentLoaded is cleared before each script so that WaitForDocument waits for the page that
    // script opens. After each wait, a stop or a disabled time-out makes the routine return an
    // empty string.
    wb.state().DocumentLoaded = false;
    wb.JS(QStringLiteral(
        "doEcareLinkSubmit(\"/loadUnbilledAction.do\",\"_navigation_secondaryMenu=billing.unbilledCalls\","
        "\"true\")"));
    wb.WaitForDocument();
    if (wb.StopRequested() || !wb.TimeOutEnabled())
        return {};
    wb.state().DocumentLoaded = false;
    wb.JS(QStringLiteral(
        "submitForm(document.SubscriberFilterForm, \"unusedInclusive\",\"SubscriberFilterForm\",\"null\")"));
    wb.WaitForDocument();
    if (wb.StopRequested() || !wb.TimeOutEnabled())
        return {};
    // The body after both submits is the result.
    return wb.Browser().BodyOuterHtml();
}

} // namespace sdm
