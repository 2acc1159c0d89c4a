/*
 * Runs one account's query through a JavaScript plug-in and settles the account record from the
 * result. PluginRequestFor builds what the plug-in sees from the session's login, password and
 * last query time. RunJsPluginQuery snapshots the record, executes the plug-in and restores the
 * browser's user agent on both the normal and the throwing path. It then either rolls the record
 * back (stop, time-out, failed load) or decides success from ErrorMsg and hands over to the
 * caller's finish callback.
 */
#include "engine/JsPluginQuery.h"

#include "engine/EmbeddedBrowser.h"
#include "engine/JsPlugin.h"
#include "engine/QuerySession.h"
#include "query/QueryText.h"
#include "util/DateTime.h"

namespace sdm {

TPluginRequest PluginRequestFor(QuerySession &wb, bool infoWindowVisible)
{
    TPluginRequest r;
    // The twin-account marker goes; the runtime escapes the value itself.
    r.loginValue = LoginWithoutTwinSuffix(wb.QueryLogin());
    r.passwValue = wb.QueryPassword();
    r.infoWindowVisible = infoWindowVisible;
    // LastQueryTime is an OLE date; it reaches the plug-in as fourteen digits, year first, down to
    // the seconds.
    r.lastRequest = fromOleDate(wb.Issa().LastQueryTime).toString(QStringLiteral("yyyyMMddhhmmss"));
    return r;
}

void RunJsPluginQuery(QuerySession &wb, const QString &path, const TJsPluginQueryContext &ctx)
{
    const TPluginRequest request = PluginRequestFor(wb, ctx.infoWindowVisible);
    TIssa &record = wb.Issa();
    // A copy taken before the plug-in can change anything, so that each failure path below can put
    // the earlier results back.
    const TIssa before = record;
    TJSPlugin plugin;
    plugin.LoadFromFile(path);
    wb.LogWB(QStringLiteral("PLUGIN: Запускаем плагин ") + plugin.file().FullName + QStringLiteral(" (") + path
             + QStringLiteral(")"));
    // Kept because the plug-in can change the browser's user agent through external.userAgent.
    const QString userAgent = wb.Browser().UserAgent();

    TJsRunOptions options;
    options.newHost = true;
    options.silent = true;
    options.workDir = ctx.workDir;
    TJsRunResult result;
    try {
        result = plugin.Execute(wb, record, request, options);
    } catch (...) {
        // Restored before the exception goes on, so a throwing run leaves the browser as the
        // normal path does.
        if (wb.Browser().UserAgent() != userAgent)
            wb.Browser().SetUserAgent(userAgent);
        throw;
    }
    if (wb.Browser().UserAgent() != userAgent)
        wb.Browser().SetUserAgent(userAgent);

    if (result.cancelled || result.timedOut) {
        // The query's own handling writes why it ended; the results stay as they were.
        const quint8 state = record.RequestState;
        record = before;
        record.RequestState = state;
        return;
    }
    if (result.failedLoad) {
        // The session put the load failure into the record.
        const QString error = record.ErrorMsg;
        const quint8 state = record.RequestState;
        record = before;
        record.ErrorMsg = error;
        record.RequestState = state;
        // Unlike the stop or time-out branch, this one marks the query done itself.
        wb.state().QueryDone = true;
        return;
    }
    // A plug-in that failed has no result, whatever it managed to return before.
    QString failure;
    // Script errors take precedence over conversion errors, and only the first entry of either
    // list is reported.
    if (!result.scriptErrors.isEmpty())
        failure = result.scriptErrors.first();
    else if (!result.conversionErrors.isEmpty())
        failure = ResponseErrorText(result.conversionErrors.first());
    if (!failure.isEmpty()) {
        wb.AppendError(QStringLiteral("Плагин ") + path + QStringLiteral(": ") + failure);
        // An ErrorMsg already written by the plug-in or the session is kept; the failure text
        // fills it only when it is empty.
        if (record.ErrorMsg.isEmpty())
            record.ErrorMsg = failure;
    }
    // Success is decided from ErrorMsg alone, so a plug-in that wrote ErrorMsg itself also ends as
    // failed.
    record.RequestState = record.ErrorMsg.isEmpty() ? RequestIdle : RequestFailedPassing;
    // finish is optional and receives the snapshot taken before the run.
    if (ctx.finish)
        ctx.finish(wb, before);
    wb.state().QueryDone = true;
}

} // namespace sdm
