#include "engine/EmbeddedBrowser.h"

#include "engine/AnswerWait.h"
#include "engine/SettleWait.h"
#include "query/QueryText.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"
#include "util/Wait.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include <atomic>

namespace sdm {

namespace {

// Chromium's code for a load that was cancelled (stop, or a navigation that became a download).
constexpr int kNetErrorAborted = -3;

// A monotonic time in milliseconds, for the ages of loads; never 0.
qint64 nowMs()
{
    QElapsedTimer t;
    t.start();
    return t.msecsSinceReference();
}

// The answer of a script, shared with its callback: the callback may come after the wait
// has given up.
struct ScriptAnswer
{
    bool done = false;
    QVariant value;
};

// Finds an element the way the document's element collection does (name or id); a
// collection of several gives its first member.
const char *kFindElement
    = "function __sdmAll(n) {"
      "  var e = document.all ? document.all.namedItem(n) : null;"
      "  if (e && !e.nodeType && e.length !== undefined) e = e.length ? e[0] : null;"
      "  if (!e) { var l = document.getElementsByName(n); e = l.length ? l[0] : document.getElementById(n); }"
      "  if (!e) throw new Error('Элемент \"' + n + '\" не найден');"
      "  return e;"
      "}";

// The size of the top document as far as it is built, in characters of its markup.
const char *kDocumentSizeScript = "(function(){var d=document.documentElement;return d?d.outerHTML.length:0;})()";

} // namespace

bool IsQueryAddressAllowed(const QUrl &url, bool frame)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    if (scheme == QLatin1String("about"))
        return url.path() == QLatin1String("blank") || (frame && url.path() == QLatin1String("srcdoc"));
    return frame && (scheme == QLatin1String("data") || scheme == QLatin1String("blob"));
}

bool IsRefusedAddress(const QString &address)
{
    const QUrl url(address);
    if (url.scheme().isEmpty() || url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0)
        return false;
    return !IsQueryAddressAllowed(url);
}

QString RefusedAddressText(const QString &address)
{
    // A data: address can be the size of a page.
    const QString shown = address.size() > 200 ? address.left(200) + QStringLiteral("…") : address;
    return QStringLiteral("Адрес «%1» не разрешён: запросы открывают только http и https").arg(shown);
}

QString DecodeAnswerBytes(const QByteArray &data, const QString &mimeType)
{
    const QByteArray head = data.left(200).toLower();
    const bool utf8 = data.startsWith("\xEF\xBB\xBF") || mimeType.contains(QStringLiteral("utf-8"), Qt::CaseInsensitive)
                      || head.contains("encoding=\"utf-8\"") || head.contains("encoding='utf-8'");
    if (utf8)
        return QString::fromUtf8(data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data);
    return fromCp1251(data);
}

// The page: dialogs suppressed, new windows refused, script errors absorbed.
class EmbeddedBrowser::Page : public QWebEnginePage
{
public:
    Page(QWebEngineProfile *profile, EmbeddedBrowser *owner) : QWebEnginePage(profile, owner), m_owner(owner) {}

protected:
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

    void javaScriptAlert(const QUrl &, const QString &msg) override { Q_EMIT m_owner->DialogSuppressed(1, msg); }

    // An affirmative answer, as a user would give to let the site go on; it also lets a
    // page with a leave-page question be left.
    bool javaScriptConfirm(const QUrl &, const QString &msg) override
    {
        Q_EMIT m_owner->DialogSuppressed(1, msg);
        return true;
    }

    bool javaScriptPrompt(const QUrl &, const QString &msg, const QString &, QString *) override
    {
        Q_EMIT m_owner->DialogSuppressed(2, msg);
        return false;
    }

    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override
    {
        Q_EMIT m_owner->DialogSuppressed(2, QStringLiteral("file"));
        return {};
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}

    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // A page, its script, a redirect or a frame may name a file of this computer (the
        // stored passwords): the query browser opens the sites only.
        if (!IsQueryAddressAllowed(url, !isMainFrame)) {
            const TLoadFailure failure = m_owner->refusal(url.toString());
            QTimer::singleShot(0, m_owner, [owner = m_owner, failure] { Q_EMIT owner->LoadFailed(failure); });
            return false;
        }
        if (isMainFrame) {
            // The document is on its way out from here on (unless only the fragment changes):
            // a script sent to it now may never answer.
            const bool sameDocument
                = url.hasFragment() && type != NavigationTypeFormSubmitted && type != NavigationTypeReload
                  && url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment);
            if (!sameDocument)
                m_owner->m_navigationRequestedMs = nowMs();
            Q_EMIT m_owner->BeforeNavigate(url.toString());
        }
        return true;
    }

private:
    EmbeddedBrowser *m_owner;
};

// Refuses every request for a local file, and the documents of frames while frames are
// switched off.
class EmbeddedBrowser::RequestFilter : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    std::atomic<bool> blockFrames{false};

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme().toLower();
        if (scheme == QLatin1String("file") || scheme == QLatin1String("qrc"))
            info.block(true);
        else if (blockFrames && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
            info.block(true);
    }
};

EmbeddedBrowser::EmbeddedBrowser(QObject *parent) : QObject(parent)
{
    m_profile = new QWebEngineProfile(this); // no storage name: off the record
    m_requestFilter = new RequestFilter(this);
    m_profile->setUrlRequestInterceptor(m_requestFilter);
    m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setHttpAcceptLanguage(QStringLiteral("ru-RU,ru;q=0.9"));
    m_downloadDir = std::make_unique<QTemporaryDir>();
    if (m_downloadDir->isValid())
        m_profile->setDownloadPath(m_downloadDir->path());

    QWebEngineScript probe;
    probe.setName(QStringLiteral("sdm-settle-probe"));
    probe.setInjectionPoint(QWebEngineScript::DocumentCreation);
    probe.setWorldId(QWebEngineScript::ApplicationWorld);
    probe.setRunsOnSubFrames(false);
    probe.setSourceCode(QString::fromUtf8(SettleProbeScript()));
    m_profile->scripts()->insert(probe);
    QWebEngineScript hooks;
    hooks.setName(QStringLiteral("sdm-settle-hooks"));
    hooks.setInjectionPoint(QWebEngineScript::DocumentCreation);
    hooks.setWorldId(QWebEngineScript::MainWorld);
    hooks.setRunsOnSubFrames(false);
    hooks.setSourceCode(QString::fromUtf8(SettleHooksScript()));
    m_profile->scripts()->insert(hooks);

    QWebEngineSettings *s = m_profile->settings();
    s->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    // No request of our own to the operator's site for the page's icon.
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
    // Should a local document ever open, it reads neither other files nor the network.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);

    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &EmbeddedBrowser::handleDownload);

    m_loadNumber = std::make_shared<int>(0);
    m_sizeTimer = new QTimer(this);
    m_sizeTimer->setInterval(kMeasureEveryMs);
    connect(m_sizeTimer, &QTimer::timeout, this, &EmbeddedBrowser::measureDocument);

    m_page = new Page(m_profile, this);
    // A page without a view counts as hidden, and Chromium then runs its timers about once a
    // second: the operators' scripts would crawl, and so would the waits for them.
    m_page->setVisible(true);
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        m_navigationRequestedMs = 0;
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            m_loading = true;
            m_refusedCertificates.clear();
            ++*m_loadNumber;
            m_measuring = false;
            if (m_maxDocumentSize > 0)
                m_sizeTimer->start();
            // Takes effect only once the page has its web contents.
            m_page->setVisible(true);
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus: m_loading = false; break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_loading = false;
            m_hasDocument = true;
            m_lastCompleteMs = nowMs();
            if (m_stoppedLoad == *m_loadNumber)
                break; // already refused for its size
            completeMeasured(info.url().toString());
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_loading = false;
            // Stopped, replaced by a newer navigation, or turned into a download: no failure.
            if (info.errorCode() == kNetErrorAborted
                && info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain)
                break;
            m_hasDocument = true;
            m_lastCompleteMs = nowMs();
            // An error status comes with the site's own page: that is an answer.
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                const QString address = info.url().toString();
                const int status = info.errorCode();
                QTimer::singleShot(0, this, [this, address, status] { Q_EMIT HttpErrorStatus(address, status); });
                completeMeasured(address);
                break;
            }
            failLater(info);
            break;
        }
    });
    connect(m_page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        Q_EMIT NewWindowBlocked(request.isUserInitiated() ? 3 : 2, request.requestedUrl().toString());
    });
    // Each resource gets its own answer; whether the page itself was refused shows when
    // its load fails with a certificate error (failLater).
    connect(m_page, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError &error) {
        QWebEngineCertificateError answer(error);
        const QString host = error.url().host();
        if (error.isOverridable() && IsTrustedCertificateHost(host)) {
            answer.acceptCertificate();
            Q_EMIT CertificateAccepted(error.url().toString(), error.description());
            return;
        }
        answer.rejectCertificate();
        m_refusedCertificates.insert(host.toLower(), error.description());
        Q_EMIT CertificateRefused(error.url().toString(), error.description());
    });
    connect(m_page, &QWebEnginePage::authenticationRequired, this, [this](const QUrl &url, QAuthenticator *auth) {
        TAuthAnswer answer;
        Q_EMIT AuthenticationRequired(url.toString(), false, auth->realm(), &answer);
        if (answer.answer) {
            auth->setUser(answer.user);
            auth->setPassword(answer.password);
        } else {
            *auth = QAuthenticator();
        }
    });
    connect(m_page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *auth, const QString &proxyHost) {
                TAuthAnswer answer;
                Q_EMIT AuthenticationRequired(url.toString(), true, proxyHost, &answer);
                if (answer.answer) {
                    auth->setUser(answer.user);
                    auth->setPassword(answer.password);
                } else {
                    *auth = QAuthenticator();
                }
            });
    // Nobody is at the screen: every request for a user's permission is refused.
    connect(m_page, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                m_page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(m_page, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(m_page, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(m_page, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(m_page, &QWebEnginePage::selectClientCertificate, this,
            [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                m_loading = false;
                Q_EMIT RendererTerminated(QStringLiteral("status %1, exit code %2").arg(int(status)).arg(exitCode));
            });
}

EmbeddedBrowser::~EmbeddedBrowser()
{
    // The page must go before its profile.
    disconnect(m_page, nullptr, this, nullptr);
    for (QWebEngineDownloadRequest *d : qAsConst(m_downloads))
        if (!d->isFinished())
            d->cancel();
    delete m_page;
    m_page = nullptr;
    delete m_profile;
    m_profile = nullptr;
}

// The handlers of a completed document wait, with the event loop running, for seconds. They
// run from the next turn of the event loop, not inside the browser's own notification, where
// nested waiting holds up the browser's replies to scripts.
void EmbeddedBrowser::completeLater(const QString &address)
{
    QTimer::singleShot(0, this, [this, address] { Q_EMIT DocumentComplete(address); });
}

// The document as far as it is parsed, asked without waiting: a huge page keeps the page's
// process busy, and an answer that comes late only means the next look is late too. Parsing
// happens in slices, and a script of the isolated world gets its turn between them.
void EmbeddedBrowser::measureDocument()
{
    if (!m_loading || m_maxDocumentSize <= 0) {
        m_sizeTimer->stop();
        return;
    }
    if (m_measuring)
        return;
    m_measuring = true;
    const int load = *m_loadNumber;
    const std::weak_ptr<int> current = m_loadNumber;
    QPointer<EmbeddedBrowser> self(this);
    m_page->runJavaScript(QString::fromLatin1(kDocumentSizeScript), QWebEngineScript::ApplicationWorld,
                          [self, current, load](const QVariant &v) {
                              const std::shared_ptr<int> number = current.lock();
                              if (!self || !number)
                                  return;
                              self->m_measuring = false;
                              const qint64 size = v.toLongLong();
                              if (*number != load || !self->m_loading || self->m_maxDocumentSize <= 0
                                  || size <= self->m_maxDocumentSize)
                                  return;
                              self->m_sizeTimer->stop();
                              self->m_stoppedLoad = load;
                              const QString address = self->m_page->url().toString();
                              const qint64 limit = self->m_maxDocumentSize;
                              self->Stop();
                              QTimer::singleShot(0, self, [self, address, limit] {
                                  if (self)
                                      Q_EMIT self->DocumentTooLarge(address, limit);
                              });
                          });
}

// A page parsed before its size was looked at is measured once more before anyone reads it.
void EmbeddedBrowser::completeMeasured(const QString &address)
{
    if (m_maxDocumentSize <= 0) {
        completeLater(address);
        return;
    }
    auto done = std::make_shared<bool>(false);
    QPointer<EmbeddedBrowser> self(this);
    const auto finish = [self, done, address](qint64 size) {
        if (!self || *done)
            return;
        *done = true;
        if (size <= self->m_maxDocumentSize) {
            self->completeLater(address);
            return;
        }
        const qint64 limit = self->m_maxDocumentSize;
        QTimer::singleShot(0, self, [self, address, limit] {
            if (self)
                Q_EMIT self->DocumentTooLarge(address, limit);
        });
    };
    m_page->runJavaScript(QString::fromLatin1(kDocumentSizeScript), QWebEngineScript::ApplicationWorld,
                          [finish](const QVariant &v) { finish(v.toLongLong()); });
    // An answer that does not come (the page went on to another) holds nothing up.
    QTimer::singleShot(kScriptTimeoutMs, this, [finish] { finish(0); });
}

void EmbeddedBrowser::failLater(const QWebEngineLoadingInfo &info)
{
    TLoadFailure failure;
    failure.address = info.url().toString();
    failure.code = info.errorCode();
    failure.error = info.errorString().isEmpty() ? QStringLiteral("net::%1").arg(info.errorCode()) : info.errorString();
    failure.certificate = info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain;
    if (failure.certificate)
        failure.error = m_refusedCertificates.value(info.url().host().toLower(), failure.error);
    QTimer::singleShot(0, this, [this, failure] { Q_EMIT LoadFailed(failure); });
}

void EmbeddedBrowser::SetTrustedCertificateHosts(const QStringList &hosts)
{
    m_trustedHosts.clear();
    for (const QString &h : hosts)
        if (!h.trimmed().isEmpty())
            m_trustedHosts << h.trimmed().toLower();
}

bool EmbeddedBrowser::IsTrustedCertificateHost(const QString &host) const
{
    return !host.isEmpty() && m_trustedHosts.contains(host.toLower());
}

TLoadFailure EmbeddedBrowser::refusal(const QString &address) const
{
    TLoadFailure failure;
    failure.address = address;
    failure.error = RefusedAddressText(address);
    failure.refused = true;
    return failure;
}

QWebEnginePage *EmbeddedBrowser::page() const { return m_page; }

QString EmbeddedBrowser::Url() const { return m_page->url().toString(); }

void EmbeddedBrowser::Navigate(const QString &address)
{
    static const QString scriptPrefix = QStringLiteral("javascript:");
    if (address.startsWith(scriptPrefix, Qt::CaseInsensitive)) {
        // Runs in the current document without replacing it.
        const QString script = QUrl::fromPercentEncoding(address.mid(scriptPrefix.size()).toUtf8());
        m_page->runJavaScript(script,
                              ScriptsEnabled() ? QWebEngineScript::MainWorld : QWebEngineScript::ApplicationWorld);
        return;
    }
    if (IsRefusedAddress(address)) {
        Q_EMIT LoadFailed(refusal(address));
        return;
    }
    m_page->load(QUrl(address));
}

void EmbeddedBrowser::Navigate2(const QString &address, int flags, const QByteArray &postData, const QString &headers)
{
    if (IsRefusedAddress(address)) {
        Q_EMIT LoadFailed(refusal(address));
        return;
    }
    QWebEngineHttpRequest request{QUrl(address)};
    if (!postData.isNull()) {
        request.setMethod(QWebEngineHttpRequest::Post);
        request.setPostData(postData);
    }
    if (flags & (navNoReadFromCache | navNoWriteToCache)) {
        request.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
        request.setHeader(QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache"));
    }
    const QStringList lines = headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            request.setHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toLatin1());
    }
    m_page->load(request);
}

void EmbeddedBrowser::Stop()
{
    m_page->triggerAction(QWebEnginePage::Stop);
    for (QWebEngineDownloadRequest *d : qAsConst(m_downloads))
        if (!d->isFinished())
            d->cancel();
}

QVariant EmbeddedBrowser::Evaluate(const QString &body, bool pageWorld, int timeoutMs)
{
    auto state = std::make_shared<ScriptAnswer>();
    const QString script = QStringLiteral("(function(){") + QString::fromUtf8(kFindElement)
                           + QStringLiteral("try{return [true,(function(){") + body
                           + QStringLiteral("\n})()];}catch(e){return [false,String(e)];}})()");
    m_page->runJavaScript(script, pageWorld ? QWebEngineScript::MainWorld : QWebEngineScript::ApplicationWorld,
                          [state](const QVariant &v) {
                              state->value = v;
                              state->done = true;
                          });
    // Not ended by a stop or the query's time-out: what runs after those (the last look at
    // the page, the end of the session) still asks the page, and every script has its limit.
    waitForAnswer([&state] { return state->done; }, timeoutMs);
    if (!state->done)
        throw SdmError(QStringLiteral("Скрипт не ответил за %1 мс").arg(timeoutMs));
    const QVariantList result = state->value.toList();
    if (result.size() != 2)
        throw SdmError(QStringLiteral("Скрипт не выполнен (нет документа или синтаксическая ошибка)"));
    if (!result.at(0).toBool())
        throw SdmError(result.at(1).toString());
    return result.at(1);
}

void EmbeddedBrowser::ExecScript(const QString &script)
{
    // The script's own text stays a statement list in the global scope (its functions and
    // variables remain for later scripts); the try block only catches its errors.
    auto state = std::make_shared<ScriptAnswer>();
    const QString wrapped
        = QStringLiteral("try{\n") + script + QStringLiteral("\n;'\\u0001ok'}catch(e){'\\u0002'+String(e)}");
    m_page->runJavaScript(wrapped, ScriptsEnabled() ? QWebEngineScript::MainWorld : QWebEngineScript::ApplicationWorld,
                          [state](const QVariant &v) {
                              state->value = v;
                              state->done = true;
                          });
    waitForAnswer([&state] { return state->done; }, kScriptTimeoutMs);
    const QString answer = state->value.toString();
    if (answer.startsWith(QChar(2)))
        throw SdmError(answer.mid(1));
    if (state->done && answer != QStringLiteral("\u0001ok"))
        throw SdmError(QStringLiteral("Скрипт не выполнен (синтаксическая ошибка или нет документа)"));
    if (!state->done)
        throw SdmError(QStringLiteral("Скрипт не ответил за %1 мс").arg(kScriptTimeoutMs));
}

QString EmbeddedBrowser::DocumentOuterHtml()
{
    return Evaluate(QStringLiteral("var d=document.documentElement; return d ? d.outerHTML : '';")).toString();
}

QString EmbeddedBrowser::DocumentInnerText()
{
    return Evaluate(QStringLiteral("var d=document.documentElement; if(!d) return '';"
                                   "return d.innerText !== undefined ? d.innerText : d.textContent;"))
        .toString();
}

QString EmbeddedBrowser::BodyOuterHtml()
{
    return Evaluate(QStringLiteral("return document.body ? document.body.outerHTML : '';")).toString();
}

QString EmbeddedBrowser::BodyInnerText()
{
    return Evaluate(QStringLiteral("return document.body ? document.body.innerText : '';")).toString();
}

QString EmbeddedBrowser::SavedSource()
{
    QElapsedTimer t;
    t.start();
    while (!abortWait() && !QCoreApplication::closingDown()) {
        const QString state = Evaluate(QStringLiteral("return document.readyState;")).toString();
        if (state == QStringLiteral("complete") || !m_loading)
            break;
        Wait(50);
    }
    return Evaluate(QStringLiteral("var d=document, s='';"
                                   "if (d.doctype) s = new XMLSerializer().serializeToString(d.doctype) + '\\r\\n';"
                                   "return d.documentElement ? s + d.documentElement.outerHTML : s;"))
        .toString();
}

QString EmbeddedBrowser::CookieString()
{
    // A document without an origin of its own (about:blank) has no cookies to read.
    return Evaluate(QStringLiteral("try { return document.cookie; } catch (e) { return ''; }")).toString();
}

void EmbeddedBrowser::SetCookieString(const QString &assignment)
{
    Evaluate(QStringLiteral("document.cookie = ") + JsStringLiteral(assignment) + QStringLiteral("; return true;"));
}

QString EmbeddedBrowser::elementScript(const QString &name, const QString &action)
{
    return QStringLiteral("var e = __sdmAll(") + JsStringLiteral(name) + QStringLiteral("); ") + action;
}

bool EmbeddedBrowser::ElementExists(const QString &name)
{
    return Evaluate(QStringLiteral("try { __sdmAll(") + JsStringLiteral(name)
                    + QStringLiteral("); return true; } catch (x) { return false; }"))
        .toBool();
}

QString EmbeddedBrowser::ElementValue(const QString &name)
{
    return Evaluate(elementScript(name, QStringLiteral("return e.value === undefined ? null : String(e.value);")))
        .toString();
}

void EmbeddedBrowser::SetElementValue(const QString &name, const QString &value)
{
    Evaluate(
        elementScript(name, QStringLiteral("e.value = ") + JsStringLiteral(value) + QStringLiteral("; return true;")));
}

void EmbeddedBrowser::SetElementChecked(const QString &name, bool checked)
{
    Evaluate(elementScript(name, QStringLiteral("e.checked = ") + QLatin1String(checked ? "true" : "false")
                                     + QStringLiteral("; return true;")));
}

void EmbeddedBrowser::ClickElement(const QString &name)
{
    Evaluate(elementScript(name, QStringLiteral("if (typeof e.click !== 'function') throw new Error('Элемент ' + ")
                                     + JsStringLiteral(name)
                                     + QStringLiteral(" + ' нельзя нажать'); e.click(); return true;")));
}

void EmbeddedBrowser::SubmitFormOf(const QString &name)
{
    Evaluate(elementScript(
        name, QStringLiteral("if (!e.form) throw new Error('У элемента ' + ") + JsStringLiteral(name)
                  + QStringLiteral(" + ' нет формы'); HTMLFormElement.prototype.submit.call(e.form); return true;")));
}

void EmbeddedBrowser::SetScriptsEnabled(bool on)
{
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, on);
}

bool EmbeddedBrowser::ScriptsEnabled() const
{
    return m_page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
}

void EmbeddedBrowser::SetUserAgent(const QString &userAgent) { m_profile->setHttpUserAgent(userAgent); }

QString EmbeddedBrowser::UserAgent() const { return m_profile->httpUserAgent(); }

void EmbeddedBrowser::SetFramesEnabled(bool on) { m_requestFilter->blockFrames = !on; }

bool EmbeddedBrowser::FramesEnabled() const { return !m_requestFilter->blockFrames; }

void EmbeddedBrowser::EndSession() { m_profile->cookieStore()->deleteSessionCookies(); }

TSettleState EmbeddedBrowser::ProbeSettle()
{
    TSettleState st;
    QVariantList v;
    try {
        v = Evaluate(
                QStringLiteral("var s = window.__sdmSettle;"
                               "return [document.readyState, s ? s.pending : -1, s ? performance.now() - s.last : -1,"
                               " s && s.loadAt ? performance.now() - s.loadAt : -1, s ? s.changedAfterLoad : true];"),
                false, kProbeTimeoutMs)
                .toList();
    } catch (const SdmError &) {
        return st; // no document to ask (navigation in progress): not quiet
    }
    if (v.size() != 5)
        return st;
    st.complete = v.at(0).toString() == QStringLiteral("complete");
    const int pending = v.at(1).toInt();
    st.probed = pending >= 0;
    st.pending = qMax(0, pending);
    st.quietMs = st.probed ? v.at(2).toDouble() : double(MsSinceLastComplete());
    st.sinceLoadMs = v.at(3).toDouble();
    st.changedAfterLoad = v.at(4).toBool();
    return st;
}

bool EmbeddedBrowser::IsLoading() const
{
    // A navigation that was accepted but never started loading (blocked by the browser)
    // stops counting after a while.
    return m_loading || (m_navigationRequestedMs && nowMs() - m_navigationRequestedMs < kNavigationStartMs);
}

qint64 EmbeddedBrowser::MsSinceLastComplete() const { return m_lastCompleteMs ? nowMs() - m_lastCompleteMs : 0; }

void EmbeddedBrowser::handleDownload(QWebEngineDownloadRequest *download)
{
    if (!m_downloadDir || !m_downloadDir->isValid()) {
        download->cancel();
        Q_EMIT DownloadFailed(download->url().toString(), QStringLiteral("нет папки для загрузки"));
        return;
    }
    download->setDownloadDirectory(m_downloadDir->path());
    download->setDownloadFileName(QStringLiteral("download-%1.bin").arg(++m_downloadCount));
    m_downloads.append(download);
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this, download] {
        if (download->receivedBytes() > kMaxDownloadBytes && !download->isFinished())
            download->cancel();
    });
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            [this, download] { finishDownload(download); });
    Q_EMIT DownloadStarted(download->url().toString());
    download->accept();
}

void EmbeddedBrowser::finishDownload(QWebEngineDownloadRequest *download)
{
    if (!download->isFinished() || !m_downloads.contains(download))
        return;
    m_downloads.removeAll(download);
    const QString address = download->url().toString();
    const QString path = download->downloadDirectory() + QLatin1Char('/') + download->downloadFileName();
    if (download->state() != QWebEngineDownloadRequest::DownloadCompleted) {
        QFile::remove(path);
        QString reason = download->state() == QWebEngineDownloadRequest::DownloadCancelled
                             ? QStringLiteral("загрузка отменена")
                             : download->interruptReasonString();
        if (download->receivedBytes() > kMaxDownloadBytes)
            reason = QStringLiteral("ответ больше %1 байт").arg(kMaxDownloadBytes);
        Q_EMIT DownloadFailed(address, reason);
        return;
    }
    QFile f(path);
    QByteArray data;
    if (f.open(QIODevice::ReadOnly))
        data = f.read(kMaxDownloadBytes + 1);
    f.close();
    QFile::remove(path);
    if (data.size() > kMaxDownloadBytes) {
        Q_EMIT DownloadFailed(address, QStringLiteral("ответ больше %1 байт").arg(kMaxDownloadBytes));
        return;
    }
    Q_EMIT DownloadFinished(address, data, download->mimeType());
}

} // namespace sdm
