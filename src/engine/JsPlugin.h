#pragma once
// TJSPlugin: loads a JavaScript operator plug-in (query/JsPluginFile.h) and runs it for one
// account in the query's browser. The script runs in a QJSEngine (the script host) whose
// global scope holds `request` (what the program tells the plug-in), `response` (what the
// plug-in returns), `document` (the query browser's current document, see JsPluginScripts.cpp
// for what it supports) and `external` (the host functions, JsPluginHost.h). The host lives
// until the plug-in object is destroyed or a run asks for a new one, so a run on an existing
// host sees what the previous run left in it.
//
// Runs on the main thread; the host's waits keep the event loop running. An endless loop in
// the script is interrupted once the query's time-out has passed.

#include "accounts/Issa.h"
#include "query/JsPluginFile.h"
#include "query/JsPluginResults.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QJSEngine;
class QJSValue;

namespace sdm {

class QuerySession;
class TJsPluginHost;

// What the program tells the plug-in.
struct TPluginRequest
{
    QString loginValue;
    QString passwValue;
    bool infoWindowVisible = false;
    QString lastRequest; // "yyyyMMddhhmmss" of the last successful query
    bool debugMode = false;
};

struct TJsRunOptions
{
    bool newHost = true;
    bool silent = true;
    // Where "PluginSaveToLogFile.txt" goes; empty: the plug-in cannot write it.
    QString workDir;
    // Shows an error message box (when not silent); null: errors are only logged.
    std::function<void(const QString &text)> showError;
    // external.ShowMessage(html, width, height, left, top); null: the text goes to the log.
    std::function<void(const QString &html, int width, int height, int left, int top)> showMessage;
};

// How a run ended.
struct TJsRunResult
{
    bool cancelled = false;  // the user stopped the query
    bool timedOut = false;   // the query's time-out passed (the script may have been interrupted)
    bool failedLoad = false; // a page did not load; the query's error says why
    QStringList scriptErrors;
    QVector<TResponseError> conversionErrors;
    QVector<TPluginResponse> responses;
};

class TJSPlugin : public QObject
{
    Q_OBJECT
public:
    static const QString kScriptErrorPrefix; // "При выполнении плагина произошла ошибка: \r\n"

    explicit TJSPlugin(QObject *parent = nullptr);
    ~TJSPlugin() override;

    TJsPluginFile &file() { return m_file; }
    const TJsPluginFile &file() const { return m_file; }
    void LoadFromFile(const QString &path) { m_file.LoadFromFile(path); }
    void SaveToFile(const QString &path) const { m_file.SaveToFile(path); }

    // Runs Body for the account record of the query window wb and fills the record from the
    // plug-in's response (unless the run was stopped, timed out or its page failed to
    // load: then the record stays as the run left it). The report page ends the record's
    // Pages.
    TJsRunResult Execute(QuerySession &wb, TIssa &record, const TPluginRequest &request, const TJsRunOptions &options);

    bool HasHost() const { return bool(m_engine); }

private:
    friend class TJsPluginHost;
    void createHost(QuerySession &wb, const TPluginRequest &request);
    void runEnvironment(const TPluginRequest &request);
    // Evaluates text under the watchdog; the error text of an uncaught exception, else empty.
    QString evaluate(QuerySession &wb, const QString &text);
    void scriptError(QuerySession &wb, const QString &text);
    void collectResults(QuerySession &wb, TIssa &record, TJsRunResult &result);

    TJsPluginFile m_file;
    std::unique_ptr<QJSEngine> m_engine;
    std::unique_ptr<TJsPluginHost> m_host;
    TJsRunResult *m_result = nullptr; // of the run under way
    const TJsRunOptions *m_options = nullptr;
    bool m_interrupted = false; // the watchdog ended a script of this run
};

} // namespace sdm
