#pragma once
// The query window QuerySession: one query of one account in the embedded browser, from the
// first request to the completed account record. It owns the browser (its own page and
// off-the-record profile), the time-out, the log list and the state the request procedures
// and the page hand-off share. Everything runs on the main thread; every wait keeps the
// event loop running, so browser events and timers are handled inside waits.
//
// Seams: TQueryHost is the program around the query (accounts, catalogue, tray, table,
// the window that may show the page); PageHandoffSink receives every completed page;
// TRequestProcedures chooses and starts the operator's request.

#include "accounts/Issa.h"
#include "accounts/OperatorCatalogue.h"
#include "accounts/Options.h"
#include "accounts/PhoneSettings.h"
#include "engine/QueryState.h"
#include "engine/SettleWait.h"
#include "util/Wait.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <memory>
#include <optional>

class QWebEnginePage;

namespace sdm {

class Clock;
class EmbeddedBrowser;
class OperatorHosts;
class TErrorLog;
class TLogger;
class QuerySession;
struct RunFlags;
struct TAuthAnswer;
struct TLoadFailure;

// Connection/MaxPageSizeMB when the file does not say: a balance page is far smaller, and the
// browser needs about a hundred times a page's size in memory to show it.
constexpr int kDefaultMaxPageSizeMB = 8;

// A snapshot of the options one query reads.
struct TQuerySettings
{
    QString TimeOutMinutes = QStringLiteral("3"); // as entered; what is no positive integer counts as 3
    bool ShowInnerBrowser = false;                // cbShowInnerBrowser
    TProxyOptions Proxy;                          // section Connection, password decoded
    bool SaveLogFiles = false;                    // Debug/SaveLogFiles: kept pages also as files
    QString DataFolder;                           // where those files go
    TSettleRule Settle;                           // Settle.fixedWaits: Connection/FixedBrowserWaits
    // Hosts whose certificate errors the user accepts (Connection/TrustedCertificateHosts).
    QStringList TrustedCertificateHosts;
    // A page larger than this is not loaded to its end (Connection/MaxPageSizeMB); 0: no limit.
    qint64 MaxPageBytes = qint64(kDefaultMaxPageSizeMB) * 1024 * 1024;
};

// Process-wide values of the engine; the application context owns them.
struct TEngineState
{
    int LoadedPagesCount = 0; // pages completed since the program started
};

// The program around one query.
class TQueryHost
{
public:
    virtual ~TQueryHost() = default;
    virtual TIssa &Issa(int n) = 0;
    // GetIssaUrlByPhoneID: the catalogue entry of the account's Region.
    virtual TIssaUrlInfo IssaUrlForPhone(int n) = 0;
    virtual QString UserPhone(int n) = 0;
    virtual QString Password(int n) = 0;
    virtual QString Region(int n) = 0;
    virtual TCustomOperator CustomOperator(int n)
    {
        Q_UNUSED(n)
        return {};
    }
    // LoginURL of a built-in catalogue entry ("MgfML"); empty when unknown.
    virtual QString BuiltInLoginUrl(const QString &shortName)
    {
        Q_UNUSED(shortName)
        return {};
    }
    virtual void RefreshBalanceTable() {}
    virtual void ResumeTrayAnimation() {}
    virtual void SuspendTrayAnimation() {}
    virtual void RefreshTrayIcon() {}
    virtual QString TrayHintStatus() { return {}; }
    virtual void SetTrayHintStatus(const QString &text) { Q_UNUSED(text) }
    // Shows the page in a window (cbShowInnerBrowser is on); the engine has no widgets.
    virtual void ShowInnerBrowser(QWebEnginePage *page) { Q_UNUSED(page) }
    virtual void HideInnerBrowser() {}
    // The query's time-out was set anew (a plug-in asked for its own): it now ends ms from
    // now. Whoever waits for the query from outside must allow for it.
    virtual void TimeOutRestarted(int ms) { Q_UNUSED(ms) }
    // The query failed because the site did not answer: its time-out fired, or no connection
    // could be made. Told once, as the query ends.
    virtual void SiteDidNotAnswer() {}
};

// Where every completed page goes: classification, the next step of the site, the parser.
class PageHandoffSink
{
public:
    virtual ~PageHandoffSink() = default;
    virtual void ProcessReceiveDocument(QuerySession &wb, const QString &html, const QString &text,
                                        const QString &address)
        = 0;
};

// The choice of the operator's request (the table of RequestIssa) and its start; the
// generic log-in requests are rows of that table too.
class TRequestProcedures
{
public:
    virtual ~TRequestProcedures() = default;
    virtual void StartRequest(QuerySession &wb) = 0;
};

// What a query needs of the program. The references are required and must outlive the
// query; the pointers may be null.
struct TQueryContext
{
    TQueryContext(RunFlags &flags, TEngineState &state, const OperatorHosts &hosts, TRequestProcedures &procedures,
                  const Clock &clock)
        : flags(flags), state(state), hosts(hosts), procedures(procedures), clock(clock)
    {
    }

    RunFlags &flags;                    // StopRequested, program end
    TEngineState &state;                // process-wide values of the engine
    const OperatorHosts &hosts;         // site marks
    TRequestProcedures &procedures;     // the request choice
    const Clock &clock;                 // the time of the log list's lines
    TLogger *log = nullptr;             // activity log; may be null
    TErrorLog *errors = nullptr;        // Errors.txt; may be null
    PageHandoffSink *handoff = nullptr; // may be null: pages are then only stored
    TQuerySettings settings;
};

class QuerySession : public QObject
{
    Q_OBJECT
public:
    static const QString kUserAgent;
    static constexpr int kDocumentSettleMs = 2000; // after each completed document
    static constexpr int kProcessSettleMs = 1000;  // before and after processing it
    static constexpr int kScriptSwitchSettleMs = 100;
    // Before a log-in form is filled: its scripts have had their time once the page is quiet.
    static constexpr int kFormSettleMs = 300;
    static constexpr int kRepeatsLogged = 5;
    static constexpr int kMaxPasswordPosts = 2;
    static const QString kPasswordPostedTwice;

    enum class CompleteHandler { Process, Store }; // WBDocumentComplete, WBDocumentComplete2

    // FormCreate: the browser, its user agent and the event handlers.
    QuerySession(TQueryHost &host, const TQueryContext &ctx, QObject *parent = nullptr);
    ~QuerySession() override;

    // The whole life of one query window as the request cycle runs it: create, show, apply
    // the connection settings, RequestInfoForPhoneID (an escaping error goes to Errors.txt),
    // a last look when shown, free.
    static void RunQuery(TQueryHost &host, const TQueryContext &ctx, int n, int pauseMs);

    // Shows the page when cbShowInnerBrowser is on; otherwise it stays off screen.
    void ShowForm();
    // The proxy settings, applied process-wide as the browser takes them.
    static void ApplyConnectionSettings(const TProxyOptions &proxy);

    void RequestInfoForPhoneID(int n, int pauseMs);
    void RequestIssa();

    void NavigateNoCache(const QString &address, bool addNoCache);
    void NavigateNoCache(const QString &address);
    void PostWithWebBrowser(const QString &body, const QString &address, bool addHeader);
    void WaitForDocument();
    void JS(const QString &script);
    void JSFormat(const QString &format, const QVariantList &args);
    void SetScriptsEnabled(bool on);
    QString GetCookieValue(const QString &name);
    void SetCookieValue(const QString &name, const QString &value, const QString &path);
    // Keeps the page in pages with the address comment of LastUrl (AddLoadedPage of the
    // hand-off), logged.
    void AddLoadedPage(QStringList &pages, const QString &text);
    void FailQuery(const QString &page, const QString &message);
    // Whether a log-in routine may post the password once more; the third time its form
    // comes back in one query, the query ends with kPasswordPostedTwice instead.
    bool MayPostPassword(const QString &routine);
    void StopBrowser();
    void AfterRequest();
    void LogWB(const QString &text);
    // LogWB for what a page may repeat without end (dialogs, new windows): the first
    // kRepeatsLogged times of a text in a query go to the log, the rest only into a count
    // that LogSuppressedRepeats writes.
    void LogRepeated(const QString &text);
    void LogSuppressedRepeats();
    void ProcessReceiveDocument(const QString &html, const QString &text, const QString &address);

    // Log-in submission.
    void LoadFirstPage(const QString &address);
    void TemplateGet();
    void TemplatePost();
    void CustomOperatorQuery(const TCustomOperator &op, const QString &number, const QString &password);
    void SubmitIssa();
    void SubmitSMARTofficeLoginForm();
    void SubmitBashLoginForm();
    void BeelineSubmitForm();
    void SubmitEcareLoginForm();

    // Document-complete handlers and their switching.
    void WBDocumentComplete(const QString &address);
    void WBDocumentComplete2(const QString &address);
    CompleteHandler DocumentCompleteHandler() const { return m_handler; }
    void SetDocumentCompleteHandler(CompleteHandler h) { m_handler = h; }

    // Waits: Wait of the program, and the waits that let page scripts finish.
    void Wait(int ms);
    void SettleWait(int upperMs);

    // State shared with the request procedures and the page hand-off.
    EmbeddedBrowser &Browser() { return *m_browser; }
    TQueryHost &Host() { return m_host; }
    const TQueryContext &Context() const { return m_ctx; }
    TIssa &Issa(); // the record of CurrentPhoneID
    // The state of the running query (see QueryState.h); a fresh one for every query.
    QueryState &state() { return m_state; }
    const QueryState &state() const { return m_state; }
    const QString &QueryLogin() const { return m_state.QueryEntry.Login; }
    const QString &QueryPassword() const { return m_state.QueryEntry.Password; }

    bool TimeOutEnabled() const { return m_timeOut.isActive(); }
    QTimer &TimeOutTimer() { return m_timeOut; }
    // Starts the time-out over with this interval and tells the host.
    void RestartTimeOut(int ms);
    int TimeOutIntervalMs() const;
    bool StopRequested() const;
    // Lines of the log list, newest first.
    const QStringList &LogLines() const { return m_logLines; }
    // The text with the account password masked: what goes to logs, Errors.txt, kept page
    // comments and debug files.
    QString Masked(const QString &text) const;
    // Appends to Errors.txt (masked).
    void AppendError(const QString &text);

Q_SIGNALS:
    void LogAdded(const QString &line);

private:
    void TimeOutTimerTimer();
    void OnDocumentComplete(const QString &address);
    void RunCompleteHandler(const QString &address);
    void OnCertificateRefused(const QString &address, const QString &problem);
    void OnCertificateAccepted(const QString &address, const QString &problem);
    void LogSecurityProblem(const QString &problem);
    void OnLoadFailed(const TLoadFailure &failure);
    void OnDocumentTooLarge(const QString &address, qint64 limit);
    void OnAuthenticationRequired(const QString &address, bool proxy, const QString &realm, TAuthAnswer *answer);
    void FailForProxy(const QString &message);
    void EndWithoutPage(const QString &message);
    void EndAtHttpError(int status);
    void OnDownloadFinished(const QString &address, const QByteArray &data, const QString &mimeType);
    void OnDownloadFailed(const QString &address, const QString &reason);
    void ReportUnexpected(const QString &message);
    void Log(const QString &text);
    void FinalStep();
    void BeginQuery(int n, const TIssaUrlInfo &entry);

    TQueryHost &m_host;
    TQueryContext m_ctx;
    std::unique_ptr<EmbeddedBrowser> m_browser;
    QueryState m_state;
    QTimer m_timeOut;
    CompleteHandler m_handler = CompleteHandler::Process;
    // The document-complete handler that is running (and whether one runs at all), and the
    // newest page that completed meanwhile and waits for it.
    enum class RunningHandler { None, Process, Store };
    RunningHandler m_running = RunningHandler::None;
    std::optional<QString> m_pendingComplete;
    struct RepeatCount
    {
        int seen = 0;
        int summarised = 0; // suppressed ones already written as a count
    };
    QMap<QString, RepeatCount> m_repeats;
    QStringList m_logLines;
    QStringList m_answeredAuth;
    bool m_shown = false;
    quint64 m_documents = 0; // documents the processing handler has begun
};

// Installs WBDocumentComplete2 for its lifetime and puts WBDocumentComplete back on every
// way out (the scripted procedures, the extra page fetch of the hand-off).
class TStoreOnlyScope
{
public:
    explicit TStoreOnlyScope(QuerySession &wb) : m_wb(wb)
    {
        m_wb.SetDocumentCompleteHandler(QuerySession::CompleteHandler::Store);
    }
    ~TStoreOnlyScope() { m_wb.SetDocumentCompleteHandler(QuerySession::CompleteHandler::Process); }
    TStoreOnlyScope(const TStoreOnlyScope &) = delete;
    TStoreOnlyScope &operator=(const TStoreOnlyScope &) = delete;

private:
    QuerySession &m_wb;
};

} // namespace sdm
