/*
 * Runs a plug-in script for one query. Execute stops the browser and clears the record, then
 * either builds a fresh engine and host through createHost or reuses the existing ones through
 * beginRun. The script body runs through evaluate under a watchdog. Each error goes through
 * scriptError into the result, the log and an optional message box. Unless the run was stopped,
 * timed out or failed to load, collectResults hands every response field to the host and applies
 * them to the record. m_result and m_options point into Execute's caller and locals, so they are
 * valid only during a run.
 */
#include "engine/JsPlugin.h"

#include "engine/EmbeddedBrowser.h"
#include "engine/JsPluginHost.h"
#include "engine/JsPluginScripts.h"
#include "engine/QuerySession.h"
#include "engine/ScriptWatchdog.h"
#include "query/QueryText.h"
#include "util/SdmError.h"

#include <QJSEngine>

namespace sdm {

const QString TJSPlugin::kScriptErrorPrefix = QStringLiteral("При выполнении плагина произошла ошибка: \r\n");

namespace {

// The pauses before a run and after a new host: settle waits, over as soon as the page is quiet.
constexpr int kPauseMs = 1000;

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Text values pass through ScriptText before they are put inside double quotes; booleans become
// the literals true or false.
QStringList requestStatements(const TPluginRequest &r)
{
    return {QStringLiteral("request.loginValue = \"%1\";").arg(ScriptText(r.loginValue)),
            QStringLiteral("request.passwValue = \"%1\";").arg(ScriptText(r.passwValue)),
            QStringLiteral("request.infoWindowVisible = %1;").arg(boolText(r.infoWindowVisible)),
            QStringLiteral("request.lastRequest = \"%1\";").arg(ScriptText(r.lastRequest))};
}

// The parts of the record the query itself keeps while a plug-in fills the rest.
void resetRecord(TIssa &record)
{
    // ClearIssa wipes everything, so the phone id and request state are saved first and put back;
    // Pages restarts as a list with one empty element.
    const qint32 phoneId = record.PhoneID;
    const quint8 state = record.RequestState;
    ClearIssa(record);
    record.PhoneID = phoneId;
    record.RequestState = state;
    record.Pages = QStringList{QString()};
}

} // namespace

TJSPlugin::TJSPlugin(QObject *parent) : QObject(parent) {}

// The engine goes first: nothing of the script may call the host while it is torn down.
TJSPlugin::~TJSPlugin()
{
    m_engine.reset();
    m_host.reset();
}

void TJSPlugin::runEnvironment(const TPluginRequest &request)
{
    QStringList statements{QStringLiteral("var window = this;"), QStringLiteral("var document"),
                           QStringLiteral("var request = new Object();")};
    statements << requestStatements(request) << requestStatements(request);
    statements << QStringLiteral("var response = new Object();") << QStringLiteral("response.pages = new Array();")
               << QStringLiteral("response.Pages=response.pages;")
               << QStringLiteral("window.alert=function(arg){document.parentWindow.alert(arg)};");
    // A failing statement is no reason to stop, as with every text run in the host.
    for (const QString &s : qAsConst(statements))
        m_engine->evaluate(s);
    // HostGlueScript evaluates to a function. It is called with the host wrapped as a QObject, and
    // the document and external it returns replace the globals. The alert wrapper above reads
    // document only when called, so defining it earlier works.
    const QJSValue glue = m_engine->evaluate(HostGlueScript());
    const QJSValue objects = glue.call({m_engine->newQObject(m_host.get())});
    m_engine->globalObject().setProperty(QStringLiteral("document"), objects.property(QStringLiteral("document")));
    m_engine->globalObject().setProperty(QStringLiteral("external"), objects.property(QStringLiteral("external")));
}

void TJSPlugin::createHost(QuerySession &wb, const TPluginRequest &request)
{
    // The engine is destroyed before the host, the same order as in the destructor.
    m_engine.reset();
    m_host.reset();
    m_engine = std::make_unique<QJSEngine>();
    m_host = std::make_unique<TJsPluginHost>(*m_engine);
    // The unique_ptr owns the host; without CppOwnership the engine's garbage collector could
    // delete it too.
    QJSEngine::setObjectOwnership(m_host.get(), QJSEngine::CppOwnership);
    m_host->beginRun(wb, request, *m_options);
    EmbeddedBrowser &b = wb.Browser();
    if (!b.HasDocument() || b.Url() != QStringLiteral("about:blank")) {
        // DocumentLoaded is cleared first so WaitForDocument waits for this load and not an
        // earlier one.
        wb.state().DocumentLoaded = false;
        wb.NavigateNoCache(QStringLiteral("about:blank"));
        wb.WaitForDocument();
    }
    wb.SettleWait(kPauseMs);
    runEnvironment(request);
}

QString TJSPlugin::evaluate(QuerySession &wb, const QString &text)
{
    Q_UNUSED(wb)
    QJSValue value;
    {
        // The host holds the watchdog pointer only while this text runs, so its calls count as
        // program time and can bring the deadline nearer; it is cleared before the watchdog is
        // destroyed.
        ScriptWatchdog watchdog(*m_engine);
        m_host->setWatchdog(&watchdog);
        m_host->updateDeadline();
        value = m_engine->evaluate(text, QStringLiteral("plugin"));
        m_host->setWatchdog(nullptr);
        if (watchdog.fired()) {
            // Without clearing the interrupt, every later evaluate on this engine would stop at
            // once.
            m_engine->setInterrupted(false);
            m_interrupted = true;
            return m_host->cancelled() ? QStringLiteral("Выполнение плагина прервано: запрос остановлен")
                                       : QStringLiteral("Выполнение плагина прервано: время запроса истекло");
        }
    }
    if (!value.isError())
        return QString();
    // The error text has the message, then the line number, with Char and Code always 0 and an
    // empty URL.
    return value.property(QStringLiteral("message")).toString() + QStringLiteral("\r\n\r\nLine: ")
           + value.property(QStringLiteral("lineNumber")).toString()
           + QStringLiteral("\r\nChar: 0\r\nCode: 0\r\nURL: ");
}

void TJSPlugin::scriptError(QuerySession &wb, const QString &text)
{
    const QString message = kScriptErrorPrefix + text;
    m_result->scriptErrors << message;
    wb.LogWB(QStringLiteral("PLUGIN: ") + message);
    if (!m_options->silent && m_options->showError)
        m_options->showError(message);
}

void TJSPlugin::collectResults(QuerySession &wb, TIssa &record, TJsRunResult &result)
{
    // Only the responses of this pass are read below.
    m_host->clearResponses();
    // Copies each pages entry to its own field so the next loop hands it over under its own key.
    // For example, pages ["a","b"] gives pages_0 = "a" and pages_1 = "b".
    const QString pages = evaluate(
        wb,
        QStringLiteral("i=0; for (key in response.pages){eval(\"response.pages_\"+i+\"=response.pages[key]\"); i++};"));
    if (!pages.isEmpty())
        scriptError(wb, pages);
    const QString all = evaluate(wb, QStringLiteral("for(key in response){external.AddResponse(key, response[key])}"));
    if (!all.isEmpty())
        scriptError(wb, all);
    result.responses = m_host->responses();
    result.conversionErrors = ApplyPluginResponses(record, result.responses);
    for (const TResponseError &e : qAsConst(result.conversionErrors)) {
        const QString text = ResponseErrorText(e);
        wb.LogWB(QStringLiteral("PLUGIN: ") + text);
        if (!m_options->silent && m_options->showError)
            m_options->showError(text);
    }
    record.Pages << PluginReportPage(m_file, result.responses);
}

TJsRunResult TJSPlugin::Execute(QuerySession &wb, TIssa &record, const TPluginRequest &request,
                                const TJsRunOptions &options)
{
    TJsRunResult result;
    m_result = &result;
    m_interrupted = false;
    m_options = &options;

    wb.LogWB(QStringLiteral("PLUGIN: Останавливаем браузер"));
    wb.Browser().Stop();
    wb.SettleWait(kPauseMs);
    resetRecord(record);

    // The plug-in reads the pages itself: completed documents are only stored.
    TStoreOnlyScope storeOnly(wb);
    // Its destructor runs on every return and on exceptions. It ends the host's run, disconnecting
    // its browser signals, and clears the pointers to this call's result and options.
    struct RunEnd
    {
        TJSPlugin *self;
        ~RunEnd()
        {
            if (self->m_host)
                self->m_host->endRun();
            self->m_result = nullptr;
            self->m_options = nullptr;
        }
    } runEnd{this};

    // A new host is built when asked or when none exists yet; otherwise the old engine keeps its
    // globals.
    if (options.newHost || !m_engine)
        createHost(wb, request);
    else
        m_host->beginRun(wb, request, options);

    const QString error = evaluate(wb, m_file.Body.join(QLatin1Char('\n')));
    if (!error.isEmpty())
        scriptError(wb, error);

    result.cancelled = m_host->cancelled();
    // The watchdog fired on its own deadline, neither the stop nor the query timer did. This marks
    // the time-out the way markTimedOut in the host does.
    if (m_interrupted && !m_host->timedOut() && !result.cancelled) {
        // Interrupted before the query's timer could fire: the query ends by time-out all the same.
        wb.TimeOutTimer().stop();
        wb.state().TimeoutFlag = true;
        wb.StopBrowser();
    }
    result.timedOut = m_host->timedOut();
    result.failedLoad = m_host->loadFailed() || wb.state().FailedLoad;
    // A page still loading belongs to nobody once the plug-in is done.
    if (wb.Browser().IsLoading())
        wb.Browser().Stop();
    // In these cases the record is left as resetRecord and the script made it.
    if (result.cancelled || result.timedOut || result.failedLoad)
        return result;

    collectResults(wb, record, result);
    return result;
}

} // namespace sdm
