/*
 * Runs plug-in test runs for the editor on the query engine. A private Engine holds one
 * QuerySession together with its own flags, state, hosts and clock, and a host that answers for a
 * single account with the test login and password. run resets the per-run flags, puts the run's
 * plug-in and login into place, and executes the plug-in on the session. It then turns the result
 * into a failure text, a cancel, a time-out, or the last page as the report. A guard object puts
 * the timer, running flag, callbacks and user agent back on every exit from run. cancel only sets
 * the stop flag that the session's context shares.
 */
#include "program/PluginTestRunner.h"

#include "app/AppContext.h"
#include "engine/EmbeddedBrowser.h"
#include "engine/JsPlugin.h"
#include "engine/QuerySession.h"
#include "program/EngineBridge.h"
#include "util/SdmError.h"

#include <QPointer>
#include <QWebEngineView>

namespace sdm {

const QString EnginePluginTestBrowser::kUserAgent
    = QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko");

namespace {

// The program around the editor's query window: one account, the test login's.
class EditorQueryHost : public TQueryHost
{
public:
    // Every account index maps to the one record, so whatever n the plug-in uses, its results land
    // there; run reads ErrorMsg and Pages from it.
    TIssa &Issa(int) override { return record; }
    TIssaUrlInfo IssaUrlForPhone(int) override { return {}; }
    QString UserPhone(int) override { return login; }
    QString Password(int) override { return password; }
    QString Region(int) override { return {}; }

    TIssa record;
    QString login;
    QString password;
};

// The editor starts no operator's request: its runs are the plug-in's own steps.
class NoRequest : public TRequestProcedures
{
public:
    // Left empty, so no operator request is ever started.
    void StartRequest(QuerySession &) override {}
};

} // namespace

struct EnginePluginTestBrowser::Engine
{
    // ctx takes the five members declared before it, and session takes host and ctx, so the
    // declaration order below must be kept.
    explicit Engine(AppContext &app) : ctx(flags, state, hosts, procedures, clock), workDir(app.workDir)
    {
        ctx.settings = QuerySettingsFor(app);
        ctx.settings.ShowInnerBrowser = false; // the editor shows the page in its own view
        QuerySession::ApplyConnectionSettings(app.proxy);
        session = std::make_unique<QuerySession>(host, ctx);
        session->Browser().SetUserAgent(kUserAgent);
        // The view has no parent; the destructor deletes it, and the QPointer becomes null if it
        // is deleted elsewhere first.
        view = new QWebEngineView;
        view->setPage(session->Browser().page());
        QObject::connect(&session->Browser(), &EmbeddedBrowser::DialogSuppressed, session.get(),
                         [this](int kind, const QString &text) {
                             // Outside runs every dialog of the page is cancelled; in a run the
                             // plug-in's alert() is the author's way to look at values.
                             if (running && kind == 1 && ui.alert)
                                 ui.alert(text);
                         });
        // The editor's run has no account to carry the reason; it is kept here.
        QObject::connect(&session->Browser(), &EmbeddedBrowser::LoadFailed, session.get(),
                         [this](const TLoadFailure &failure) {
                             // Refused loads are kept only during a run, and run clears
                             // refusedLoad at its start, so a reason from an earlier run never
                             // shows up.
                             if (running && failure.refused)
                                 refusedLoad = failure.error;
                         });
    }

    RunFlags flags;
    TEngineState state;
    OperatorHosts hosts;
    NoRequest procedures;
    Clock clock;
    TQueryContext ctx;
    QString workDir;
    EditorQueryHost host;
    std::unique_ptr<QuerySession> session;
    TJSPlugin plugin;
    QPointer<QWebEngineView> view;
    TPluginTestUi ui;
    // Gates both signal handlers; it is true only from just before the timer starts until RunEnd's
    // destructor.
    bool running = false;
    QString refusedLoad; // of the current run
};

EnginePluginTestBrowser::EnginePluginTestBrowser(AppContext &ctx) : m_engine(std::make_unique<Engine>(ctx)) {}

// The view is deleted here in the body, before m_engine and the session that owns the page are
// destroyed.
EnginePluginTestBrowser::~EnginePluginTestBrowser()
{
    // The view goes before the page it shows.
    delete m_engine->view;
}

QWidget *EnginePluginTestBrowser::view() { return m_engine->view; }

void EnginePluginTestBrowser::showBlank() { m_engine->session->Browser().Navigate(QStringLiteral("about:blank")); }

TPluginTestOutcome EnginePluginTestBrowser::run(const TPluginTestRun &run, const TPluginTestUi &ui)
{
    Engine &e = *m_engine;
    QuerySession &wb = *e.session;
    // Clearing these first means a stop, time-out or failed load left from the previous run cannot
    // end this run at once.
    e.flags.stopRequested = false;
    wb.state().TimeoutFlag = false;
    wb.state().FailedLoad = false;
    e.refusedLoad.clear();
    e.host.login = run.login;
    e.host.password = run.password;
    // Only the plug-in's file is replaced, so its script host keeps whatever the last run left in
    // it.
    e.plugin.file() = run.plugin;
    e.ui = ui;

    TPluginRequest request;
    request.loginValue = run.login;
    request.passwValue = run.password;
    request.infoWindowVisible = false;
    request.lastRequest = e.clock.now().toString(QStringLiteral("yyyyMMddhhmmss"));
    request.debugMode = true;
    TJsRunOptions options;
    options.newHost = run.newHost;
    options.silent = false;
    options.workDir = e.workDir;
    options.showError = ui.showError;
    options.showMessage = ui.showMessage;

    // Taken before the run because the plug-in may change the user agent; RunEnd sets it back only
    // if it differs.
    const QString userAgent = wb.Browser().UserAgent();
    struct RunEnd
    {
        Engine &e;
        QuerySession &wb;
        const QString &userAgent;
        // Runs on every return, the exception path included; userAgent is declared before runEnd
        // and so outlives it.
        ~RunEnd()
        {
            wb.TimeOutTimer().stop();
            e.running = false;
            e.ui = TPluginTestUi();
            if (wb.Browser().UserAgent() != userAgent)
                wb.Browser().SetUserAgent(userAgent);
        }
    } runEnd{e, wb, userAgent};
    e.running = true;
    wb.TimeOutTimer().start(run.timeOutMs);

    TPluginTestOutcome out;
    TJsRunResult result;
    try {
        result = e.plugin.Execute(wb, e.host.record, request, options);
    } catch (...) {
        out.failure = currentExceptionMessage();
        return out;
    }
    out.cancelled = result.cancelled;
    out.timedOut = result.timedOut;
    // Cancel is checked before time-out, so a run that is both cancelled and timed out reports no
    // failure.
    if (result.cancelled)
        return out;
    if (result.timedOut) {
        // Whole minutes by integer division: 90000 ms shows as 1, and 30000 ms shows as 0.
        out.failure = QStringLiteral("время выполнения истекло (%1 мин.)").arg(run.timeOutMs / 60000);
        return out;
    }
    // The record's own message comes first, then the refused load's error, then a generic text.
    if (result.failedLoad) {
        out.failure = !e.host.record.ErrorMsg.isEmpty() ? e.host.record.ErrorMsg
                      : !e.refusedLoad.isEmpty()        ? e.refusedLoad
                                                 : QStringLiteral("страница не загрузилась");
        return out;
    }
    // The report is given only when asked for and when at least one page was kept; it is the last
    // page.
    if (run.showResult && !e.host.record.Pages.isEmpty())
        out.report = e.host.record.Pages.last();
    return out;
}

void EnginePluginTestBrowser::cancel() { m_engine->flags.stopRequested = true; }

QString EnginePluginTestBrowser::outerHtml()
{
    EmbeddedBrowser &b = m_engine->session->Browser();
    // Gives an empty string when the browser holds no document.
    return b.HasDocument() ? b.DocumentOuterHtml() : QString();
}

} // namespace sdm
