#include "engine/QuerySession.h"

#include "accounts/Logger.h"
#include "accounts/OperatorHosts.h"
#include "engine/AnswerWait.h"
#include "engine/EmbeddedBrowser.h"
#include "handoff/PageHandoff.h"
#include "handoff/SecretMask.h"
#include "query/QueryText.h"
#include "util/Cp1251.h"
#include "util/DateTime.h"
#include "util/SdmError.h"
#include "util/TextConv.h"
#include "util/Wait.h"

#include <QDateTime>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QUrl>

namespace sdm {

const QString QuerySession::kUserAgent
    = QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko");
const QString QuerySession::kPasswordPostedTwice
    = QStringLiteral("Пароль отправлен дважды, вход не выполнен: вероятно, неверный пароль или сайт изменился");

namespace {

const QString kFormHeader = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
const QString kUnrecognisedError = QStringLiteral("Произошла нераспознанная ошибка. Подробности см. в Errors.txt");
constexpr int kMaxLogLines = 2000;

QString siteOf(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        return address;
    return url.scheme() + QStringLiteral("://") + url.host()
           + (url.port() > 0 ? QStringLiteral(":") + QString::number(url.port()) : QString());
}

// The minutes the query waited, not the setting as typed: a setting that is no positive
// number waits the default.
QString TimeOutText(int minutes)
{
    const bool one = minutes % 10 == 1 && minutes % 100 != 11;
    return QStringLiteral("TimeOut: Нет информации о балансе в течение %1 %2")
        .arg(minutes)
        .arg(one ? QStringLiteral("минуты") : QStringLiteral("минут"));
}

} // namespace

QuerySession::QuerySession(TQueryHost &host, const TQueryContext &ctx, QObject *parent)
    : QObject(parent), m_host(host), m_ctx(ctx)
{
    guarded("TfrmWB.FormCreate", [&] {
        m_browser = std::make_unique<EmbeddedBrowser>();
        m_browser->SetUserAgent(kUserAgent);
        m_browser->SetTrustedCertificateHosts(m_ctx.settings.TrustedCertificateHosts);
        m_browser->SetMaxDocumentSize(m_ctx.settings.MaxPageBytes);
        m_browser->setAbortWait([this] { return StopRequested() || !TimeOutEnabled(); });
        m_timeOut.setInterval(180000);
        connect(&m_timeOut, &QTimer::timeout, this, [this] {
            try {
                TimeOutTimerTimer();
            } catch (...) {
                ReportUnexpected(currentExceptionMessage());
            }
        });
        EmbeddedBrowser *b = m_browser.get();
        connect(b, &EmbeddedBrowser::BeforeNavigate, this, [this](const QString &address) {
            // Page scripts cannot leave the floating-point unit in another state here
            // (SSE arithmetic), so only the log line remains of this event. A page that
            // reloads itself asks for the same address dozens of times a second.
            LogRepeated(QStringLiteral("Ожидается URL: ") + address);
        });
        connect(b, &EmbeddedBrowser::DocumentComplete, this, &QuerySession::OnDocumentComplete);
        connect(b, &EmbeddedBrowser::LoadFailed, this, &QuerySession::OnLoadFailed);
        connect(b, &EmbeddedBrowser::DocumentTooLarge, this, &QuerySession::OnDocumentTooLarge);
        connect(b, &EmbeddedBrowser::HttpErrorStatus, this, [this](const QString &address, int status) {
            LogWB(QStringLiteral("Сайт ответил кодом HTTP %1: %2").arg(status).arg(address));
            m_state.HttpErrorStatus = status;
            m_state.HttpErrorUrl = address;
        });
        // A page may ask for these in a loop, thousands of times a second.
        connect(b, &EmbeddedBrowser::NewWindowBlocked, this, [this](int method, const QString &) {
            LogRepeated(QStringLiteral("Пресечена попытка открыть новое окно (метод %1)").arg(method));
        });
        connect(b, &EmbeddedBrowser::DialogSuppressed, this, [this](int kind, const QString &) {
            LogRepeated(QStringLiteral("Пресечена попытка открыть диалог %1").arg(kind));
        });
        connect(b, &EmbeddedBrowser::DownloadStarted, this,
                [this](const QString &address) { LogWB(QStringLiteral("Вызван метод загрузки файла: ") + address); });
        connect(b, &EmbeddedBrowser::DownloadFinished, this, &QuerySession::OnDownloadFinished);
        connect(b, &EmbeddedBrowser::DownloadFailed, this, &QuerySession::OnDownloadFailed);
        connect(b, &EmbeddedBrowser::CertificateRefused, this, &QuerySession::OnCertificateRefused);
        connect(b, &EmbeddedBrowser::CertificateAccepted, this, &QuerySession::OnCertificateAccepted);
        connect(b, &EmbeddedBrowser::AuthenticationRequired, this, &QuerySession::OnAuthenticationRequired,
                Qt::DirectConnection);
        connect(b, &EmbeddedBrowser::RendererTerminated, this,
                [this](const QString &reason) { LogWB(QStringLiteral("Процесс страницы завершился: ") + reason); });
    });
}

QuerySession::~QuerySession()
{
    m_timeOut.stop();
    try {
        LogSuppressedRepeats(); // what the page repeated after the query ended
    } catch (...) {
    }
    if (m_browser)
        disconnect(m_browser.get(), nullptr, this, nullptr);
    if (m_shown)
        m_host.HideInnerBrowser();
}

void QuerySession::RunQuery(TQueryHost &host, const TQueryContext &ctx, int n, int pauseMs)
{
    QuerySession wb(host, ctx);
    wb.ShowForm();
    ApplyConnectionSettings(ctx.settings.Proxy);
    try {
        wb.RequestInfoForPhoneID(n, pauseMs);
    } catch (...) {
        wb.AppendError(currentExceptionMessage());
    }
    if (ctx.settings.ShowInnerBrowser)
        sdm::Wait(10000, &ctx.flags);
}

void QuerySession::ShowForm()
{
    if (m_ctx.settings.ShowInnerBrowser) {
        m_host.ShowInnerBrowser(m_browser->page());
        m_shown = true;
    }
}

void QuerySession::ApplyConnectionSettings(const TProxyOptions &proxy)
{
    if (proxy.noProxy()) {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else if (!proxy.useSystemSettings()) {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy p(QNetworkProxy::HttpProxy, proxy.manualHost(), quint16(proxy.manualPort()));
        if (proxy.Proxy_UseAuthor) {
            p.setUser(proxy.ProxyUserName);
            p.setPassword(proxy.ProxyPassword);
        }
        QNetworkProxy::setApplicationProxy(p);
    } else {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    }
}

TIssa &QuerySession::Issa() { return m_host.Issa(m_state.CurrentPhoneID); }

bool QuerySession::StopRequested() const { return m_ctx.flags.stopRequested; }

int QuerySession::TimeOutIntervalMs() const { return QueryTimeOutMs(m_ctx.settings.TimeOutMinutes); }

void QuerySession::Wait(int ms) { sdm::Wait(ms, &m_ctx.flags); }

void QuerySession::SettleWait(int upperMs) { WaitSettled(*m_browser, upperMs, m_ctx.settings.Settle, &m_ctx.flags); }

QString QuerySession::Masked(const QString &text) const { return MaskPassword(text, m_state.QueryEntry.Password); }

void QuerySession::Log(const QString &text)
{
    if (m_ctx.log)
        m_ctx.log->Log(Masked(text));
}

void QuerySession::AppendError(const QString &text)
{
    if (!m_ctx.errors)
        return;
    try {
        m_ctx.errors->AppendStringToFile(Masked(text));
    } catch (...) {
        Log(QStringLiteral("Не удалось записать в Errors.txt: ") + currentExceptionMessage());
    }
}

void QuerySession::ReportUnexpected(const QString &message)
{
    // What the program's global handler does with an error that reaches the event loop.
    const QString text = QStringLiteral("Неожиданная ошибка: ") + message;
    Log(text);
    AppendError(text);
}

void QuerySession::LogWB(const QString &text)
{
    const QString line = m_ctx.clock.now().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(": ") + Masked(text);
    m_logLines.prepend(line);
    if (m_logLines.size() > kMaxLogLines)
        m_logLines.removeLast();
    if (m_ctx.log)
        m_ctx.log->Log(line);
    Q_EMIT LogAdded(line);
}

void QuerySession::LogRepeated(const QString &text)
{
    if (++m_repeats[text].seen <= kRepeatsLogged)
        LogWB(text);
}

void QuerySession::LogSuppressedRepeats()
{
    for (auto it = m_repeats.begin(); it != m_repeats.end(); ++it) {
        const int suppressed = it.value().seen - kRepeatsLogged;
        if (suppressed <= it.value().summarised)
            continue;
        LogWB(QStringLiteral("%1: ещё %2 раз (в журнал не записано)")
                  .arg(it.key())
                  .arg(suppressed - it.value().summarised));
        it.value().summarised = suppressed;
    }
}

// ---- One query ----

void QuerySession::RequestInfoForPhoneID(int n, int pauseMs)
{
    try {
        m_host.ResumeTrayAnimation();
        if (!StopRequested()) {
            TIssa &issa = m_host.Issa(n);
            issa.RequestState = RequestRunning;
            m_host.RefreshBalanceTable();

            TIssaUrlInfo entry = m_host.IssaUrlForPhone(n);
            entry.Login = m_host.UserPhone(n);
            entry.Password = m_host.Password(n);

            const QString savedStatus = m_host.TrayHintStatus();
            m_host.SetTrayHintStatus(
                formatText(QStringLiteral("Пауза перед запросом по логину %d: \"%s\": %.0f секунд"),
                           {n, entry.Login, pauseMs / 1000.0}));
            Wait(pauseMs);
            m_host.SetTrayHintStatus(savedStatus);

            BeginQuery(n, entry);
            m_timeOut.setInterval(TimeOutIntervalMs());
            m_timeOut.start();

            const QString rule(59, QLatin1Char('='));
            Log(rule);
            Log(QStringLiteral("=== Запрос по логину: %1. Оператор: %2: %3 ===")
                    .arg(m_state.QueryEntry.Login, m_state.QueryEntry.ShortName, m_state.QueryEntry.LongName));
            Log(rule);

            try {
                RequestIssa();
                waitForAnswer([this] { return m_state.QueryDone; }, -1,
                              [this] { return m_ctx.flags.terminating || !TimeOutEnabled() || StopRequested(); });
            } catch (...) {
                const QString message = currentExceptionMessage();
                TIssa &rec = m_host.Issa(n);
                // A procedure that stumbles on the page that never came keeps the reason.
                if (!m_state.FailedLoad) {
                    rec.RequestState = RequestFailedPassing;
                    rec.ErrorMsg = kUnrecognisedError;
                }
                LogWB(QStringLiteral("Нераспознанная ошибка во время запроса:\r\n") + message);
                AppendError(message);
            }

            AfterRequest();

            TIssa &rec = m_host.Issa(n);
            if (rec.RequestState == RequestRunning) {
                rec.RequestState = RequestFailedPassing;
                if (StopRequested())
                    rec.ErrorMsg = QStringLiteral("Запрос остановлен пользователем");
                if (!TimeOutEnabled()) {
                    if (!rec.ErrorMsg.isEmpty())
                        rec.ErrorMsg += QStringLiteral("\r\n");
                    if (m_state.QueryEntry.ShortName != QStringLiteral("МтсЛК")
                        && m_state.QueryEntry.ShortName != QStringLiteral("МтсM")) {
                        rec.ErrorMsg += TimeOutText(TimeOutIntervalMs() / 60000);
                    } else {
                        ProcessReceiveDocument(QString(), QString(), m_state.LastUrl);
                        if (m_host.Issa(n).Balance != Money()) {
                            m_host.Issa(n).RequestState = RequestIdle;
                            m_host.Issa(n).ErrorMsg.clear();
                        }
                    }
                }
            }
            if (m_host.Issa(n).RequestState != RequestIdle && !StopRequested()
                && (m_state.TimeoutFlag || m_state.NoConnection))
                m_host.SiteDidNotAnswer();
        }
    } catch (...) {
        const QString message = currentExceptionMessage();
        try {
            FinalStep();
        } catch (...) {
        }
        throw SdmError(QStringLiteral("TfrmWB.RequestInfoForPhoneID -- > ") + message);
    }
    guarded("TfrmWB.RequestInfoForPhoneID", [&] { FinalStep(); });
}

// The one place where a query's state starts: whatever an earlier query (or the pause before
// this one) left behind is dropped.
void QuerySession::BeginQuery(int n, const TIssaUrlInfo &entry)
{
    LogSuppressedRepeats();
    m_repeats.clear();
    m_state = QueryState();
    m_state.QueryEntry = entry;
    m_state.CurrentPhoneID = n;
    m_state.QueryPagesFrom = int(m_host.Issa(n).Pages.size());
}

void QuerySession::FinalStep()
{
    m_timeOut.stop();
    m_host.SuspendTrayAnimation();
    SettleWait(100);
    m_host.RefreshTrayIcon();
    LogSuppressedRepeats();
}

void QuerySession::RestartTimeOut(int ms)
{
    m_timeOut.start(ms);
    m_host.TimeOutRestarted(ms);
}

void QuerySession::TimeOutTimerTimer()
{
    guarded("TfrmWB.TimeOutTimerTimer", [&] {
        m_timeOut.stop();
        m_state.TimeoutFlag = true;
        StopBrowser();
    });
}

void QuerySession::ProcessReceiveDocument(const QString &html, const QString &text, const QString &address)
{
    // After a page that never came, what the browser shows is no answer of the site.
    if (m_state.FailedLoad) {
        LogWB(QStringLiteral("Страница не загружена, разбор пропущен: ") + address);
        return;
    }
    if (m_ctx.handoff)
        m_ctx.handoff->ProcessReceiveDocument(*this, html, text, address);
}

// ---- Request choice ----

void QuerySession::RequestIssa()
{
    guarded("TfrmWB.RequestIssa", [&] {
        LogWB(QStringLiteral("Вошли в общий метод запроса по оператору"));
        if (m_state.QueryEntry.ShortName != QStringLiteral("BeeNew")) {
            StopBrowser();
            LogWB(QStringLiteral("Очищаем Cookies"));
            m_browser->EndSession();
            m_state.UseProductView2 = false;
            if (m_state.QueryEntry.ShortName != kCustomShortName) {
                LogWB(QStringLiteral("Загружаем страницу about:blank"));
                m_state.DocumentLoaded = false;
                NavigateNoCache(QStringLiteral("about:blank"));
                WaitForDocument();
                m_browser->SetUserAgent(kUserAgent);
            }
            SetScriptsEnabled(true);
        }
        m_ctx.procedures.StartRequest(*this);
    });
}

// ---- Navigation ----

void QuerySession::NavigateNoCache(const QString &address, bool addNoCache)
{
    guarded("TfrmWB.NavigateNoCache", [&] {
        const QString url = addNoCache ? AddNoCacheParam(address, NoCacheRandom()) : address;
        LogWB(QStringLiteral("Делаем GET запрос (метод 1). URL: ") + url);
        m_browser->Navigate2(url, navNoHistory | navNoReadFromCache | navNoWriteToCache, QByteArray(), QString());
    });
}

void QuerySession::NavigateNoCache(const QString &address)
{
    guarded("TfrmWB.NavigateNoCache", [&] {
        LogWB(QStringLiteral("Делаем GET запрос (метод 2). URL: ") + address);
        m_browser->Navigate(address);
    });
}

void QuerySession::PostWithWebBrowser(const QString &body, const QString &address, bool addHeader)
{
    guarded("TfrmWB.PostWithWebBrowser", [&] {
        // Exactly the body's bytes, in the pages' encoding. An empty body stays a POST.
        QByteArray data = toCp1251(body);
        if (data.isNull())
            data = QByteArray("", 0);
        LogWB(QStringLiteral("Делаем POST запрос. URL: ") + address);
        m_browser->Navigate2(address, navNoReadFromCache | navNoWriteToCache, data,
                             addHeader ? kFormHeader : QString());
    });
}

void QuerySession::WaitForDocument()
{
    Log(QStringLiteral("Ждем браузер"));
    waitForAnswer([this] { return m_state.DocumentLoaded; }, -1,
                  [this] { return StopRequested() || !TimeOutEnabled() || m_ctx.flags.terminating; });
    QString reason;
    if (m_state.DocumentLoaded)
        reason = QStringLiteral("Успешеное получение информации");
    else if (StopRequested())
        reason = QStringLiteral("Ручная остановка запроса");
    else
        reason = QStringLiteral("Таймаут запроса");
    Log(QStringLiteral("Закончили ждать браузер. Причина окончания: ") + reason);
}

void QuerySession::StopBrowser()
{
    guarded("TfrmWB.StopBrowser", [&] {
        LogWB(QStringLiteral("Останавливаем браузер"));
        try {
            m_browser->Stop();
        } catch (...) {
        }
    });
}

void QuerySession::AfterRequest()
{
    guarded("TfrmWB.AfterRequest", [&] {
        StopBrowser();
        m_browser->EndSession();
    });
}

// ---- Page completion ----

// A page that completes while a handler is still at work waits for it, and the newest such
// page replaces an older one: a handler started inside the waits of another would keep the
// outer one from ever finishing, and a page that reloads itself would nest them without end,
// none of them reaching the hand-off and its page limit. The one exception is the page a
// processing handler fetched itself with the storing handler installed: it waits for that.
void QuerySession::OnDocumentComplete(const QString &address)
{
    const bool fetchedByHandler = m_running == RunningHandler::Process && m_handler == CompleteHandler::Store;
    if (m_running != RunningHandler::None && !fetchedByHandler) {
        LogRepeated(QStringLiteral("Страница загружена во время обработки предыдущей: откладываем её"));
        m_pendingComplete = address;
        return;
    }
    const RunningHandler outer = m_running;
    RunCompleteHandler(address);
    if (outer != RunningHandler::None)
        return;
    while (m_pendingComplete) {
        const QString next = *m_pendingComplete;
        m_pendingComplete.reset();
        // A page that came after the query's end is the browser's business only.
        const bool over = m_state.QueryDone || m_state.TimeoutFlag || StopRequested() || m_ctx.flags.terminating
                          || (m_state.CurrentPhoneID > 0 && !TimeOutEnabled());
        if (over)
            break;
        RunCompleteHandler(next);
    }
}

void QuerySession::RunCompleteHandler(const QString &address)
{
    const RunningHandler outer = m_running;
    m_running = m_handler == CompleteHandler::Store ? RunningHandler::Store : RunningHandler::Process;
    try {
        if (m_handler == CompleteHandler::Store)
            WBDocumentComplete2(address);
        else
            WBDocumentComplete(address);
    } catch (...) {
        // The handler already ended the query; the error goes where the program's global
        // handler puts such errors. An account left running gets the text of an
        // unrecognised error rather than no text at all.
        if (m_state.CurrentPhoneID > 0 && Issa().RequestState == RequestRunning && !StopRequested()
            && TimeOutEnabled()) {
            Issa().RequestState = RequestFailedPassing;
            Issa().ErrorMsg = kUnrecognisedError;
        }
        ReportUnexpected(currentExceptionMessage());
    }
    m_running = outer;
}

void QuerySession::WBDocumentComplete(const QString &address)
{
    const int httpError = m_state.HttpErrorUrl == address ? m_state.HttpErrorStatus : 0;
    m_state.HttpErrorStatus = 0;
    m_state.HttpErrorUrl.clear();
    const quint64 document = ++m_documents;
    try {
        LogWB(QStringLiteral("Загружен URL (1): ") + address);
        SettleWait(kDocumentSettleMs);
        m_state.DocumentLoaded = true;
        m_state.LastHtml = m_browser->SavedSource();
        m_state.LastUrl = address;
        m_state.LastCookies = m_browser->CookieString();
        if (address != QStringLiteral("about:blank"))
            ++m_ctx.state.LoadedPagesCount;
        if (!StopRequested() && TimeOutEnabled() && m_state.CurrentPhoneID > 0) {
            if (m_host.Region(m_state.CurrentPhoneID) != kCustomShortName) {
                const QString light = m_host.BuiltInLoginUrl(QStringLiteral("MgfML"));
                if (!light.isEmpty() && address.contains(light, Qt::CaseInsensitive)) {
                    ProcessReceiveDocument(m_state.LastHtml, m_state.LastHtml, address);
                } else {
                    SettleWait(kProcessSettleMs);
                    if (m_browser->HasDocument())
                        ProcessReceiveDocument(m_browser->DocumentOuterHtml(), m_browser->DocumentInnerText(), address);
                }
            } else {
                ProcessReceiveDocument(m_state.LastHtml, m_state.LastHtml, kCustomShortName);
            }
            SettleWait(kProcessSettleMs);
            if (httpError >= 400 && document == m_documents)
                EndAtHttpError(httpError);
            LogWB(QStringLiteral("Выходим из метода DocumentComplete"));
        }
    } catch (...) {
        m_state.QueryDone = true;
        rethrowWithPrefix("TfrmWB.WBDocumentComplete");
    }
}

void QuerySession::WBDocumentComplete2(const QString &address)
{
    try {
        LogWB(QStringLiteral("Вошли в метод DocumentCompleteSecond"));
        LogWB(QStringLiteral("Загружен URL (2): ") + address);
        LogWB(QStringLiteral("Общий метод: Ждем всю динамику"));
        SettleWait(kDocumentSettleMs);
        LogWB(QStringLiteral("END: Общий метод: Ждем всю динамику"));
        LogWB(QStringLiteral("Сохраняем полученную информацию методом 2"));
        m_state.LastHtml = m_browser->DocumentOuterHtml();
        LogWB(QStringLiteral("END: Сохраняем полученную информацию методом 2"));
        m_state.LastUrl = address;
        m_state.LastCookies = m_browser->CookieString();
        if (address != QStringLiteral("about:blank"))
            ++m_ctx.state.LoadedPagesCount;
        m_state.DocumentLoaded = true;
        SettleWait(kProcessSettleMs);
        LogWB(QStringLiteral("Выходим из метода DocumentCompleteSecond"));
    } catch (...) {
        m_state.QueryDone = true;
        rethrowWithPrefix("TfrmWB.WBDocumentComplete2");
    }
}

void QuerySession::OnDownloadFinished(const QString &address, const QByteArray &data, const QString &mimeType)
{
    m_state.LastHtml = DecodeAnswerBytes(data, mimeType);
    m_state.LastUrl = address;
    m_state.DocumentLoaded = true;
    LogWB(QStringLiteral("Закончился метод загрузки файла"));
}

void QuerySession::OnDownloadFailed(const QString &address, const QString &reason)
{
    LogWB(QStringLiteral("Не удалось выполнить BindToStorage. Код ошибки: ") + reason + QStringLiteral(". Выходим."));
    m_state.LastHtml.clear();
    m_state.LastUrl = address;
    m_state.DocumentLoaded = true;
}

// A resource or frame whose certificate is refused just stays away; the page itself
// refused ends the query (OnLoadFailed).
void QuerySession::OnCertificateRefused(const QString &address, const QString &problem)
{
    LogSecurityProblem(problem);
    LogWB(QStringLiteral("Отказ от сертификата узла %1 (%2): %3").arg(QUrl(address).host(), address, problem));
}

void QuerySession::OnCertificateAccepted(const QString &address, const QString &problem)
{
    LogSecurityProblem(problem);
    LogWB(QStringLiteral("Принят сертификат узла %1 несмотря на ошибку: %2").arg(QUrl(address).host(), problem));
}

void QuerySession::LogSecurityProblem(const QString &problem)
{
    if (m_ctx.log)
        m_ctx.log->LogFmt(
            QStringLiteral("На сайте предупреждение безопасности (сертификат, редирект и подобное). Код ошибки: %s"),
            {problem});
}

// The page never came (or its address is one the query browser refuses): the browser's
// error page in its place is no answer to parse. A certificate the browser cannot trust
// would hand the account password to whoever sits between us and the site, so the query
// also ends there.
void QuerySession::OnLoadFailed(const TLoadFailure &failure)
{
    const QString reason
        = failure.certificate || failure.refused ? failure.error : NetErrorText(failure.code, failure.error);
    LogWB(QStringLiteral("Ошибка загрузки %1: %2").arg(failure.address, reason));
    // Whoever waits for the page goes on and finds the query over.
    m_state.LastHtml.clear();
    m_state.LastUrl = failure.address;
    m_state.DocumentLoaded = true;
    if (!failure.certificate && !failure.refused && IsConnectionFailure(failure.code) && !m_state.QueryDone)
        m_state.NoConnection = true;
    if (failure.refused)
        EndWithoutPage(Masked(failure.error));
    else if (failure.certificate)
        EndWithoutPage(QStringLiteral("Сайт %1 предъявил сертификат, которому нельзя доверять (%2). "
                                      "Запрос остановлен, пароль на сайт не отправлен.")
                           .arg(siteOf(failure.address), failure.error));
    else
        EndWithoutPage(Masked(QStringLiteral("Не удалось загрузить страницу %1: %2")
                                  .arg(PageAddressForMessage(failure.address), reason)));
}

// Showing a page costs the browser about a hundred times its size in memory: one far larger
// than any balance page is stopped before it takes the worker down with it.
void QuerySession::OnDocumentTooLarge(const QString &address, qint64 limit)
{
    const QString message = QStringLiteral("Страница %1 больше %2 МБ: её загрузка остановлена")
                                .arg(PageAddressForMessage(address))
                                .arg(QString::number(double(limit) / (1024 * 1024), 'g', 4));
    LogWB(message);
    m_state.LastHtml.clear();
    m_state.LastUrl = address;
    m_state.DocumentLoaded = true;
    EndWithoutPage(Masked(message));
}

// What the browser shows in place of the page is no answer of the site: the running query
// ends with the message (once; not after a stop or the time-out).
void QuerySession::EndWithoutPage(const QString &message)
{
    if (m_state.CurrentPhoneID <= 0 || m_state.QueryDone || StopRequested() || !TimeOutEnabled())
        return;
    TIssa &issa = Issa();
    issa.RequestState = RequestFailedPassing;
    issa.ErrorMsg = message;
    m_state.FailedLoad = true;
    m_state.QueryDone = true;
}

// An error page the hand-off did nothing with (no parser, no next step) is the site's outage:
// waiting for another page would only cost the whole time-out.
void QuerySession::EndAtHttpError(int status)
{
    if (m_state.CurrentPhoneID <= 0 || m_state.QueryDone || StopRequested() || !TimeOutEnabled()
        || Issa().RequestState != RequestRunning || m_browser->IsLoading())
        return;
    const QString message = QStringLiteral("Сайт ответил ошибкой HTTP %1").arg(status);
    LogWB(message);
    Issa().RequestState = RequestFailedPassing;
    Issa().ErrorMsg = message;
    m_state.QueryDone = true;
}

// Credentials go only to the proxy they belong to, once per query, so a proxy or site that
// keeps asking cannot hold the query. Sites asking for their own log-in are refused: the
// proxy password is no answer to them. A proxy that wants a log-in the settings lack, or that
// refuses theirs, lets no page through: the query ends there rather than at its time-out.
void QuerySession::OnAuthenticationRequired(const QString &address, bool proxy, const QString &realm,
                                            TAuthAnswer *answer)
{
    const QString key = (proxy ? QStringLiteral("proxy:") : QStringLiteral("site:")) + realm;
    LogWB(QStringLiteral("Запрос авторизации (%1) для %2")
              .arg(proxy ? QStringLiteral("прокси ") + realm : QStringLiteral("сайт"), siteOf(address)));
    answer->answer = false;
    if (!proxy)
        return;
    if (m_ctx.settings.Proxy.ProxyUserName.isEmpty()) {
        FailForProxy(
            QStringLiteral("Прокси-сервер %1 требует имя и пароль: задайте их в настройках подключения").arg(realm));
        return;
    }
    if (m_answeredAuth.contains(key)) {
        FailForProxy(QStringLiteral("Прокси-сервер %1 не принял имя и пароль из настроек подключения").arg(realm));
        return;
    }
    m_answeredAuth << key;
    answer->answer = true;
    answer->user = m_ctx.settings.Proxy.ProxyUserName;
    answer->password = m_ctx.settings.Proxy.ProxyPassword;
}

// The proxy's answer stands in for the page and is no answer of the site.
void QuerySession::FailForProxy(const QString &message)
{
    LogWB(message);
    EndWithoutPage(message);
}

// ---- Scripts and cookies ----

void QuerySession::JS(const QString &script)
{
    try {
        if (!m_browser->HasDocument())
            m_browser->Navigate(QStringLiteral("javascript:void(") + script + QLatin1Char(')'));
        else
            m_browser->ExecScript(script);
    } catch (...) {
        throw SdmError(QStringLiteral("TfrmWB.JS -- > ") + currentExceptionMessage()
                       + QStringLiteral("Ошибка при выполнении команды: ") + script);
    }
}

void QuerySession::JSFormat(const QString &format, const QVariantList &args) { JS(formatText(format, args)); }

void QuerySession::SetScriptsEnabled(bool on)
{
    LogWB(on ? QStringLiteral("Включаем поддержку JavaScript") : QStringLiteral("Выключаем поддержку JavaScript"));
    m_browser->SetScriptsEnabled(on);
    SettleWait(kScriptSwitchSettleMs);
}

QString QuerySession::GetCookieValue(const QString &name)
{
    return guarded("TfrmWB.GetCookieValue", [&] { return CookieValueFromString(m_browser->CookieString(), name); });
}

void QuerySession::SetCookieValue(const QString &name, const QString &value, const QString &path)
{
    guarded("TfrmWB.SetCookieValue", [&] { m_browser->SetCookieString(CookieAssignment(name, value, path)); });
}

// ---- Kept pages ----

void QuerySession::AddLoadedPage(QStringList &pages, const QString &text)
{
    guarded("TfrmWB.AddLoadedPage", [&] {
        Log(QStringLiteral("Добавляем страницу к \"загруженным\""));
        sdm::AddLoadedPage(pages, text, m_state.LastUrl, QueryPassword());
    });
}

void QuerySession::FailQuery(const QString &page, const QString &message)
{
    if (!page.isEmpty())
        AddLoadedPage(Issa().Pages, page);
    Issa().RequestState = RequestFailedUser;
    Issa().ErrorMsg = message;
    m_state.QueryDone = true;
}

} // namespace sdm
