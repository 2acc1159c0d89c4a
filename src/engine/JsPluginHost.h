#pragma once
// The host object behind the plug-in's `external`, `document` and HTTP requests: the
// functions a plug-in calls in the program, with the query browser and the run's state.
// Every call comes from the script engine and returns to it: an error becomes a script
// exception, never a C++ one.

#include "query/JsPluginResults.h"

#include <QElapsedTimer>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVector>

class QJSEngine;

namespace sdm {

class QuerySession;
class ScriptWatchdog;
struct TJsRunOptions;
struct TPluginRequest;

class TJsPluginHost : public QObject
{
    Q_OBJECT
public:
    explicit TJsPluginHost(QJSEngine &engine);

    // The run under way; the host keeps nothing of a run after endRun().
    void beginRun(QuerySession &wb, const TPluginRequest &request, const TJsRunOptions &options);
    void endRun();
    void setWatchdog(ScriptWatchdog *w) { m_watchdog = w; }

    // external.<name>(args...).
    Q_INVOKABLE QJSValue call(const QString &name, const QJSValue &args);
    // One operation of the page's document (JSON in, JSON out).
    Q_INVOKABLE QString page(const QString &operationJson);
    // One synchronous HTTP request inside the page (JSON in, JSON out).
    Q_INVOKABLE QString http(const QString &requestJson);

    const QVector<TPluginResponse> &responses() const { return m_responses; }
    void clearResponses() { m_responses.clear(); }

    // The run was stopped, or its time-out passed (the flag, or the timer is no longer running).
    bool cancelled() const;
    bool timedOut() const;
    bool ended() const; // either, or the program is closing
    bool loadFailed() const { return m_loadFailed; }
    // Brings the watchdog's deadline to the query's time-out (and a moment's grace), never
    // later than it was.
    void updateDeadline();

    static QVariant toVariant(const QJSValue &v);

private:
    QJSValue dispatch(const QString &name, const QJSValueList &args);
    bool waitBrowser(const QJSValueList &args);
    void awaitNavigationOfPageAction(int limitMs);
    void sleep(const QJSValueList &args);
    void navigate(const QJSValueList &args);
    void saveStrToLogFile(const QString &text);
    void markTimedOut();
    void connectBrowser();
    void log(const QString &text);

    QJSEngine &m_engine;
    QuerySession *m_wb = nullptr;
    const TPluginRequest *m_request = nullptr;
    const TJsRunOptions *m_options = nullptr;
    ScriptWatchdog *m_watchdog = nullptr;
    QVector<TPluginResponse> m_responses;
    QVector<QMetaObject::Connection> m_connections;
    bool m_complete = false; // the query browser completed a document since the last navigation
    // The script called something in the page or assigned to it (a click, a submit, a new
    // location) since the last navigation began: a navigation may be on its way.
    bool m_pageActed = false;
    QElapsedTimer m_pageActedAt;
    bool m_loadFailed = false; // a page did not load
    QString m_location;
    QString m_source;
    QString m_userAgent; // set by the plug-in
};

} // namespace sdm
