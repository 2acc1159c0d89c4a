#include "engine/JsPluginHost.h"

#include "engine/AnswerWait.h"
#include "engine/EmbeddedBrowser.h"
#include "engine/JsPlugin.h"
#include "engine/JsPluginScripts.h"
#include "engine/QuerySession.h"
#include "engine/ScriptWatchdog.h"
#include "engine/SettleWait.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QCoreApplication>
#include <QDir>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <limits>

namespace sdm {

namespace {

const QString kLogFileName = QStringLiteral("PluginSaveToLogFile.txt");
const QString kFormHeader = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
constexpr int kNoLimitSeconds = 36000;
constexpr int kMaxShort = 32767; // the 16-bit arguments of Sleep and SetTimeOut
// An HTTP request of the plug-in without a running query time-out.
constexpr int kHttpRequestMs = 60000;
// After a stop or the time-out the script has a moment to see it and end by itself; then it
// is interrupted.
constexpr qint64 kScriptGraceMs = 2000;
// After an action in the page: the browser announces the navigation it set off within this
// time; and the page's own work towards one counts for at most the second one.
constexpr qint64 kPageActionGraceMs = 300;
constexpr qint64 kPageActionNavigationMs = 5000;

// Counts the call as time spent in the program, not in the script.
class HostCall
{
public:
    explicit HostCall(ScriptWatchdog *w, TJsPluginHost &host) : m_watchdog(w), m_host(host)
    {
        if (m_watchdog)
            m_watchdog->enterHost();
    }
    ~HostCall()
    {
        m_host.updateDeadline();
        if (m_watchdog)
            m_watchdog->leaveHost();
    }

private:
    ScriptWatchdog *m_watchdog;
    TJsPluginHost &m_host;
};

int shortArg(const QJSValue &v) { return qBound(0, v.toInt(), kMaxShort); }

// A call or an assignment in the page may navigate it; reading a property never does.
bool mayNavigatePage(const QString &operationJson)
{
    const QString op = QJsonDocument::fromJson(operationJson.toUtf8()).object().value(QLatin1String("op")).toString();
    return op == QLatin1String("call") || op == QLatin1String("set");
}

} // namespace

TJsPluginHost::TJsPluginHost(QJSEngine &engine) : m_engine(engine) {}

void TJsPluginHost::beginRun(QuerySession &wb, const TPluginRequest &request, const TJsRunOptions &options)
{
    m_wb = &wb;
    m_request = &request;
    m_options = &options;
    m_loadFailed = false;
    m_pageActed = false;
    m_responses.clear();
    connectBrowser();
}

void TJsPluginHost::endRun()
{
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    m_connections.clear();
    m_wb = nullptr;
    m_request = nullptr;
    m_options = nullptr;
}

void TJsPluginHost::log(const QString &text)
{
    if (m_wb)
        m_wb->LogWB(text);
}

// The session's own handlers (connected before these) have run when these run: a completed
// document has been settled and stored.
void TJsPluginHost::connectBrowser()
{
    EmbeddedBrowser *b = &m_wb->Browser();
    m_connections << connect(b, &EmbeddedBrowser::BeforeNavigate, this, [this, b](const QString &address) {
        log(QStringLiteral("PLUGIN: Ожидается URL: ") + address);
        m_pageActed = false;
        // A jump within the document (a link to an anchor) loads nothing.
        if (b->IsLoading())
            m_complete = false;
    });
    m_connections << connect(b, &EmbeddedBrowser::DocumentComplete, this, [this](const QString &address) {
        log(QStringLiteral("PLUGIN: DocumentComplete. Загружен URL: ") + address);
        m_complete = true;
        m_location = address;
        m_source = m_wb->state().LastHtml;
        log(QStringLiteral("PLUGIN: END: DocumentComplete"));
    });
    m_connections << connect(b, &EmbeddedBrowser::LoadFailed, this, [this](const TLoadFailure &) {
        m_complete = true;
        m_loadFailed = true;
    });
    m_connections << connect(b, &EmbeddedBrowser::NewWindowBlocked, this, [this](int, const QString &address) {
        if (address.isEmpty())
            return;
        log(QStringLiteral("PLUGIN: Попытка открыть новое окно. Делаем GET запрос на URL: ") + address);
        m_complete = false;
        m_wb->Browser().Navigate(address);
    });
}

bool TJsPluginHost::cancelled() const { return m_wb && m_wb->StopRequested(); }

bool TJsPluginHost::timedOut() const { return m_wb && m_wb->state().TimeoutFlag; }

bool TJsPluginHost::ended() const
{
    return cancelled() || timedOut() || (m_wb && m_wb->Context().flags.terminating) || QCoreApplication::closingDown();
}

// The deadline only ever comes nearer here: a script that keeps calling the program without
// letting the time-out's timer fire (every call answered at once) must not push it on. Only
// SetTimeOut moves it later.
void TJsPluginHost::updateDeadline()
{
    if (!m_watchdog || !m_wb)
        return;
    if (ended())
        m_watchdog->limitDeadlineTo(kScriptGraceMs);
    else if (m_wb->TimeOutEnabled())
        m_watchdog->limitDeadlineTo(m_wb->TimeOutTimer().remainingTime() + kScriptGraceMs);
}

void TJsPluginHost::markTimedOut()
{
    // What the query's own time-out does: the query ends by time-out once the plug-in returns.
    m_wb->TimeOutTimer().stop();
    m_wb->state().TimeoutFlag = true;
    m_wb->StopBrowser();
}

QVariant TJsPluginHost::toVariant(const QJSValue &v)
{
    if (v.isUndefined())
        return QVariant();
    if (v.isNull())
        return QVariant::fromValue(nullptr);
    if (v.isBool())
        return v.toBool();
    if (v.isNumber())
        return v.toNumber();
    return v.toString();
}

QJSValue TJsPluginHost::call(const QString &name, const QJSValue &args)
{
    HostCall scope(m_watchdog, *this);
    QJSValueList list;
    const int n = args.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i)
        list << args.property(quint32(i));
    try {
        if (!m_wb)
            throw SdmError(QStringLiteral("Плагин сейчас не выполняется"));
        return dispatch(name, list);
    } catch (...) {
        m_engine.throwError(currentExceptionMessage());
        return QJSValue();
    }
}

QJSValue TJsPluginHost::dispatch(const QString &name, const QJSValueList &args)
{
    EmbeddedBrowser &b = m_wb->Browser();
    const QString key = name.toLower();
    if (key == QLatin1String("showmessage")) {
        if (args.isEmpty())
            throw SdmError(QStringLiteral("ShowMessage (Text, [Width], [Height], [Left], [Top])"));
        const QString text = args.at(0).toString();
        auto num = [&args](int i, int def) {
            return i < args.size() && !args.at(i).isUndefined() ? args.at(i).toInt() : def;
        };
        if (m_options && m_options->showMessage)
            m_options->showMessage(text, num(1, 300), num(2, 200), num(3, -1), num(4, -1));
        else
            log(QStringLiteral("PLUGIN: Сообщение: ") + text);
        return QJSValue();
    }
    if (key == QLatin1String("waitbrowser"))
        return waitBrowser(args);
    if (key == QLatin1String("sleep")) {
        sleep(args);
        return QJSValue();
    }
    if (key == QLatin1String("location"))
        return m_location;
    if (key == QLatin1String("source"))
        return m_source;
    if (key == QLatin1String("outerhtml"))
        return b.HasDocument() ? b.DocumentOuterHtml() : QString();
    if (key == QLatin1String("innertext"))
        return b.HasDocument() ? b.DocumentInnerText() : QString();
    if (key == QLatin1String("canceled"))
        return cancelled();
    if (key == QLatin1String("timeout"))
        return timedOut();
    if (key == QLatin1String("settimeout")) {
        if (args.isEmpty())
            throw SdmError(QStringLiteral("SetTimeOut (Seconds)"));
        if (!timedOut()) {
            const int ms = shortArg(args.at(0)) * 1000;
            m_wb->RestartTimeOut(ms);
            if (m_watchdog)
                m_watchdog->setDeadlineIn(ms + kScriptGraceMs);
        }
        return QJSValue();
    }
    if (key == QLatin1String("addresponse")) {
        if (args.size() != 2)
            throw SdmError(
                QStringLiteral("Внутренняя ошибка получения результатов работы плагина. Должно быть две переменных!"));
        m_responses << TPluginResponse{args.at(0).toString(), toVariant(args.at(1))};
        return QJSValue();
    }
    if (key == QLatin1String("savestrtologfile")) {
        saveStrToLogFile(args.value(0).toString());
        return QJSValue();
    }
    if (key == QLatin1String("utf8toansi")) {
        // The text's characters as the ANSI code page holds them are UTF-8 bytes.
        return QString::fromUtf8(toCp1251(cp1251Approximation(args.value(0).toString())));
    }
    if (key == QLatin1String("ansitoutf8"))
        return fromCp1251(args.value(0).toString().toUtf8());
    if (key == QLatin1String("useragent")) {
        m_userAgent = args.value(0).toString();
        b.SetUserAgent(m_userAgent);
        return QJSValue();
    }
    if (key == QLatin1String("navigate")) {
        navigate(args);
        return QJSValue();
    }
    if (key == QLatin1String("isdebugmode"))
        return m_request && m_request->debugMode;
    if (key == QLatin1String("enableframes")) {
        if (!args.isEmpty())
            b.SetFramesEnabled(args.at(0).toBool());
        return b.FramesEnabled();
    }
    throw SdmError(QStringLiteral("Неизвестная функция external.") + name);
}

// A click, a submit or a new location sets a navigation off, but the browser announces it a
// moment later, and a page's own script may send its form only after asking the site. While
// the browser looks idle after such an action, the navigation counts as on its way until the
// page is quiet (nothing pending, no change) or a few seconds have passed: a click that leads
// nowhere costs that moment, never the wait's whole limit.
void TJsPluginHost::awaitNavigationOfPageAction(int limitMs)
{
    EmbeddedBrowser &b = m_wb->Browser();
    const TSettleRule &rule = m_wb->Context().settings.Settle;
    QElapsedTimer waited;
    waited.start();
    auto underWay = [&] { return !m_pageActed || !m_complete || b.IsLoading(); };
    while (!underWay() && !ended() && waited.elapsed() < limitMs) {
        const qint64 since = m_pageActedAt.elapsed();
        if (since >= kPageActionNavigationMs)
            break;
        if (since >= kPageActionGraceMs && IsSettled(b.ProbeSettle(), b.IsLoading(), rule) && !underWay())
            break;
        waitForAnswer(underWay, rule.pollMs, [this] { return ended(); });
    }
    m_pageActed = false;
}

bool TJsPluginHost::waitBrowser(const QJSValueList &args)
{
    const int seconds = args.isEmpty() || args.at(0).isUndefined() ? kNoLimitSeconds : qMax(0, args.at(0).toInt());
    const int limitMs = int(qMin<qint64>(qint64(seconds) * 1000, std::numeric_limits<int>::max()));
    EmbeddedBrowser &b = m_wb->Browser();
    QElapsedTimer waited;
    waited.start();
    if (m_pageActed)
        awaitNavigationOfPageAction(limitMs);
    const WaitEnd end = waitForAnswer([&] { return m_complete && !b.IsLoading(); },
                                      int(qMax<qint64>(0, limitMs - waited.elapsed())), [this] { return ended(); });
    if (end == WaitEnd::TimedOut) {
        log(QStringLiteral("PLUGIN: WaitBrowser: страница не загрузилась за %1 с").arg(seconds));
        markTimedOut();
    }
    // A page that did not load ended the query: its error stands, the plug-in has nothing to read.
    return !ended() && !m_loadFailed;
}

void TJsPluginHost::sleep(const QJSValueList &args)
{
    const int ms = args.isEmpty() ? 0 : shortArg(args.at(0));
    waitForAnswer([] { return false; }, ms, [this] { return ended(); });
}

void TJsPluginHost::navigate(const QJSValueList &args)
{
    if (args.isEmpty() || args.size() > 3)
        throw SdmError(QStringLiteral("Navigate (URL, [PostString], [Headers])"));
    const QString url = args.at(0).toString();
    const bool post = args.size() >= 2 && !args.at(1).isUndefined() && !args.at(1).isNull();
    QString headers;
    if (args.size() == 3 && !args.at(2).isUndefined() && !args.at(2).isNull()) {
        headers = args.at(2).toString();
    } else {
        headers = kFormHeader;
        if (!m_userAgent.isEmpty())
            headers += QStringLiteral("User-Agent: ") + m_userAgent + QStringLiteral("\r\n");
    }
    try {
        QByteArray body;
        if (post) {
            body = toCp1251(cp1251Approximation(args.at(1).toString()));
            if (body.isNull())
                body = QByteArray("", 0);
        }
        log((post ? QStringLiteral("PLUGIN: Делаем POST запрос на URL: ")
                  : QStringLiteral("PLUGIN: Делаем GET запрос на URL: "))
            + url);
        m_complete = false;
        m_pageActed = false;
        m_loadFailed = false;
        m_wb->Browser().Navigate2(url, navNoReadFromCache | navNoWriteToCache, body, headers);
    } catch (...) {
        throw SdmError(QStringLiteral("Plugin: PostWithWebBrowser: ") + currentExceptionMessage());
    }
    // The browser refused it and the query has ended; the script learns why at once.
    if (IsRefusedAddress(url))
        throw SdmError(RefusedAddressText(url));
}

void TJsPluginHost::saveStrToLogFile(const QString &text)
{
    // One fixed file in the working folder: the argument is its content, never a name.
    if (!m_options || m_options->workDir.isEmpty())
        throw SdmError(QStringLiteral("SaveStrToLogFile: нет рабочей папки"));
    QSaveFile f(QDir(m_options->workDir).filePath(kLogFileName));
    if (!f.open(QIODevice::WriteOnly) || f.write(toCp1251(cp1251Approximation(text))) < 0 || !f.commit())
        throw SdmError(QStringLiteral("SaveStrToLogFile: ") + f.errorString());
}

QString TJsPluginHost::page(const QString &operationJson)
{
    HostCall scope(m_watchdog, *this);
    try {
        if (!m_wb)
            throw SdmError(QStringLiteral("Плагин сейчас не выполняется"));
        EmbeddedBrowser &b = m_wb->Browser();
        if (!b.HasDocument())
            throw SdmError(QStringLiteral("В браузере нет документа"));
        // Set before the call: a navigation the browser announces while it runs clears it.
        const bool mayNavigate = mayNavigatePage(operationJson);
        if (mayNavigate) {
            m_pageActed = true;
            m_pageActedAt.start();
        }
        const QString answer = b.Evaluate(PageOperationBody(operationJson), b.ScriptsEnabled()).toString();
        if (mayNavigate && m_pageActed)
            m_pageActedAt.start();
        return answer;
    } catch (...) {
        m_engine.throwError(QStringLiteral("document: ") + currentExceptionMessage());
        return QString();
    }
}

QString TJsPluginHost::http(const QString &requestJson)
{
    HostCall scope(m_watchdog, *this);
    try {
        if (!m_wb)
            throw SdmError(QStringLiteral("Плагин сейчас не выполняется"));
        if (ended())
            throw SdmError(QStringLiteral("Запрос остановлен"));
        EmbeddedBrowser &b = m_wb->Browser();
        if (!b.HasDocument())
            throw SdmError(QStringLiteral("В браузере нет документа"));
        const int limit = m_wb->TimeOutEnabled() ? qMax(1, m_wb->TimeOutTimer().remainingTime()) : kHttpRequestMs;
        return b.Evaluate(PageHttpRequestBody(requestJson), b.ScriptsEnabled(), limit).toString();
    } catch (...) {
        m_engine.throwError(QStringLiteral("XMLHTTP: ") + currentExceptionMessage());
        return QString();
    }
}

} // namespace sdm
