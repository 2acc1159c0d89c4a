#pragma once
// The embedded browser of one query: one Qt WebEngine page with its own off-the-record
// profile, so ending the query's browser session is dropping the profile. It offers the
// operations the query engine needs of a browser control: navigation with flags and post
// data, stop, the current document's HTML, text and cookies, named elements (value, checked,
// click, submit of their form), scripts, and the events before-navigate, document-complete,
// new window, dialogs, file download, certificate and authentication problems.
//
// DOM access is synchronous for the caller: the script runs through runJavaScript and the
// call waits in a local event loop, so timers and browser events keep being delivered.
// DOM operations run in an isolated world, which works while page scripts are switched off
// and cannot be disturbed by the page; scripts meant for the page run in its own world.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineDownloadRequest;
class QWebEngineLoadingInfo;
class QTemporaryDir;
class QTimer;
class QUrl;

namespace sdm {

// Navigate2 flags with the values of the original control.
enum TNavigateFlag : int {
    navNoHistory = 0x02,
    navNoReadFromCache = 0x04,
    navNoWriteToCache = 0x08,
};

// The answer to an authentication request: answer false cancels it.
struct TAuthAnswer
{
    bool answer = false;
    QString user;
    QString password;
};

// A load of the top document that failed below HTTP (no connection, no name, a refused
// certificate, a broken answer); a page sent with an error status is no such failure.
struct TLoadFailure
{
    QString address;
    int code = 0;             // the network error number
    QString error;            // its name, or the certificate problem
    bool certificate = false; // the site's certificate was refused
    bool refused = false;     // the program does not load such an address; error says why
};

// What the settle probe of the current document reports.
struct TSettleState
{
    bool probed = false;          // the probe script answered
    bool complete = false;        // ready state "complete"
    int pending = 0;              // requests and short timers of the page still running
    double quietMs = 0;           // time since the last change of the document
    double sinceLoadMs = -1;      // time since the load event; -1 before it
    bool changedAfterLoad = true; // the document changed (or started work) after its load event
};

// Query pages come from the sites only: http and https, and the empty page. A frame may also
// hold content of its page (about:srcdoc, data:, blob:); nothing reaches the computer's files.
bool IsQueryAddressAllowed(const QUrl &url, bool frame = false);
// An address Navigate and Navigate2 refuse: one whose scheme IsQueryAddressAllowed refuses.
// An address without a scheme loads nothing by itself and a "javascript:" one runs in the
// current page: both go on as they are (the browser still checks where they lead).
bool IsRefusedAddress(const QString &address);
// Why a load of such an address was refused.
QString RefusedAddressText(const QString &address);

// Text of a downloaded answer: UTF-8 when a byte-order mark, the type or the XML declaration
// says so, else windows-1251 (the operators' pages).
QString DecodeAnswerBytes(const QByteArray &data, const QString &mimeType);

class EmbeddedBrowser : public QObject
{
    Q_OBJECT
public:
    static constexpr int kScriptTimeoutMs = 10000;
    // A probe of the settle state that takes longer than this counts as "not quiet" and is
    // asked again at the next poll. The first script call into a document that has just
    // replaced the previous one can go unanswered; a short limit keeps that from costing
    // a long wait.
    static constexpr int kProbeTimeoutMs = 60;
    // How long a requested navigation counts as loading before its load has started.
    static constexpr int kNavigationStartMs = 1500;
    // A download larger than this is cancelled: an answer page is never that big.
    static constexpr qint64 kMaxDownloadBytes = 32 * 1024 * 1024;
    // How often a loading document is measured against its size limit.
    static constexpr int kMeasureEveryMs = 100;

    explicit EmbeddedBrowser(QObject *parent = nullptr);
    ~EmbeddedBrowser() override;

    // The page, for a view that shows it; owned here.
    QWebEnginePage *page() const;

    // GET navigation. "javascript:void(...)" runs the script in the current document.
    // A refused address (IsRefusedAddress) is not loaded: LoadFailed (refused) tells so before
    // the call returns.
    void Navigate(const QString &address);
    // GET when postData is null, else POST of exactly these bytes. headers: lines
    // "Name: value" separated by CR LF. Cache flags are honoured by the profile, which
    // never caches. Refuses what Navigate refuses.
    void Navigate2(const QString &address, int flags, const QByteArray &postData, const QString &headers);
    // Cancels the current navigation and any download in progress.
    void Stop();

    // Something was loaded (there is a current document).
    bool HasDocument() const { return m_hasDocument; }
    // A navigation is on its way: requested, or loading.
    bool IsLoading() const;
    QString Url() const;

    // Runs a function body in the isolated world (or in the page's world) and returns what
    // it returns. A script error or a script that does not answer within timeoutMs raises.
    QVariant Evaluate(const QString &body, bool pageWorld = false, int timeoutMs = kScriptTimeoutMs);
    // Runs a script of the caller in the page's world (the isolated world while page
    // scripts are switched off); an error raises SdmError with the script's message.
    void ExecScript(const QString &script);

    QString DocumentOuterHtml();
    QString DocumentInnerText();
    QString BodyOuterHtml();
    QString BodyInnerText();
    // The document as the browser holds it, doctype included, once the ready state is
    // "complete" (waits for it while abortWait() is false).
    QString SavedSource();
    QString CookieString();
    void SetCookieString(const QString &assignment);

    // Elements by name or id, as the document's element collection finds them; a missing
    // element raises SdmError.
    bool ElementExists(const QString &name);
    QString ElementValue(const QString &name);
    void SetElementValue(const QString &name, const QString &value);
    void SetElementChecked(const QString &name, bool checked);
    void ClickElement(const QString &name);
    void SubmitFormOf(const QString &name);

    void SetScriptsEnabled(bool on);
    bool ScriptsEnabled() const;
    void SetUserAgent(const QString &userAgent);
    QString UserAgent() const;
    // Off: frames of later pages are not downloaded (they stay empty).
    void SetFramesEnabled(bool on);
    bool FramesEnabled() const;
    // Hosts whose certificate errors are accepted (a TLS-inspecting proxy); letter case ignored.
    void SetTrustedCertificateHosts(const QStringList &hosts);
    bool IsTrustedCertificateHost(const QString &host) const;
    // Discards the session cookies (the end-browser-session option).
    void EndSession();
    // A top document that grows beyond this many characters while it loads is stopped
    // (DocumentTooLarge); 0: no limit. The browser tells no sizes before a page is parsed, so
    // the document is measured as it is being built.
    void SetMaxDocumentSize(qint64 chars) { m_maxDocumentSize = chars; }
    qint64 MaxDocumentSize() const { return m_maxDocumentSize; }

    // One probe of the document's quiet state (see SettleWait.h).
    TSettleState ProbeSettle();
    // Milliseconds since the last document completed.
    qint64 MsSinceLastComplete() const;

    // Ends the waits of this class early (the query was stopped or timed out).
    void setAbortWait(std::function<bool()> abort) { m_abortWait = std::move(abort); }
    bool abortWait() const { return m_abortWait && m_abortWait(); }

Q_SIGNALS:
    void BeforeNavigate(const QString &address);
    // The top document completed, also with an HTTP error status.
    void DocumentComplete(const QString &address);
    void HttpErrorStatus(const QString &address, int status);
    // The top document did not arrive, or the program refused a page or frame address; no
    // DocumentComplete follows.
    void LoadFailed(const sdm::TLoadFailure &failure);
    // method 2: the page asked for a new window; 3: a link or form targets a new one.
    void NewWindowBlocked(int method, const QString &address);
    // kind 1: a message box (alert, confirm); 2: any other dialog (prompt, file choice).
    void DialogSuppressed(int kind, const QString &message);
    void DownloadStarted(const QString &address);
    void DownloadFinished(const QString &address, const QByteArray &data, const QString &mimeType);
    void DownloadFailed(const QString &address, const QString &reason);
    // A certificate problem of the page or of one of its resources or frames; that
    // connection has been refused, or accepted for a trusted host.
    void CertificateRefused(const QString &address, const QString &problem);
    void CertificateAccepted(const QString &address, const QString &problem);
    // Delivered directly: fill *answer before returning.
    void AuthenticationRequired(const QString &address, bool proxy, const QString &realmOrHost, TAuthAnswer *answer);
    void RendererTerminated(const QString &reason);
    // The top document at address passed the size limit and its load was stopped; no
    // DocumentComplete follows.
    void DocumentTooLarge(const QString &address, qint64 limit);

private:
    class Page;
    class RequestFilter;
    void completeLater(const QString &address);
    void completeMeasured(const QString &address);
    void measureDocument();
    void failLater(const QWebEngineLoadingInfo &info);
    TLoadFailure refusal(const QString &address) const;
    void handleDownload(QWebEngineDownloadRequest *download);
    void finishDownload(QWebEngineDownloadRequest *download);
    QString elementScript(const QString &name, const QString &action);

    QWebEngineProfile *m_profile = nullptr;
    Page *m_page = nullptr;
    RequestFilter *m_requestFilter = nullptr;
    std::unique_ptr<QTemporaryDir> m_downloadDir;
    QVector<QWebEngineDownloadRequest *> m_downloads;
    std::function<bool()> m_abortWait;
    QStringList m_trustedHosts;
    QHash<QString, QString> m_refusedCertificates; // host -> problem, during the current load
    bool m_hasDocument = false;
    bool m_loading = false;
    qint64 m_lastCompleteMs = 0;
    qint64 m_navigationRequestedMs = 0;
    int m_downloadCount = 0;
    qint64 m_maxDocumentSize = 0;
    QTimer *m_sizeTimer = nullptr;     // measures the loading document
    bool m_measuring = false;          // a measurement is on its way
    std::shared_ptr<int> m_loadNumber; // the load a measurement belongs to
    int m_stoppedLoad = -1;            // the load stopped for its size
};

} // namespace sdm
