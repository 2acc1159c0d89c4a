#pragma once
// One account's query through a JavaScript plug-in: the plug-in file loaded, run in the
// query's browser, the browser's user agent put back, and the record completed like a
// parsed page (success decided from ErrorMsg, the previous results kept on failure).

#include "accounts/Issa.h"

#include <QString>
#include <functional>

namespace sdm {

class QuerySession;

struct TJsPluginQueryContext
{
    bool infoWindowVisible = false; // the balance table window is visible
    QString workDir;                // the program's folder: PluginSaveToLogFile.txt
    // Completes the record; before is the record as it was before the plug-in ran.
    std::function<void(QuerySession &wb, const TIssa &before)> finish;
};

// The request the plug-in gets for the query's account.
struct TPluginRequest;
TPluginRequest PluginRequestFor(QuerySession &wb, bool infoWindowVisible);

// Runs the plug-in at path for the query's account. A stopped or timed-out run leaves the
// record to the query's own stop and time-out handling; a plug-in that failed (a script
// error, a value that does not convert) ends with that error and keeps the previous results.
// Raises SdmError when the file cannot be read.
void RunJsPluginQuery(QuerySession &wb, const QString &path, const TJsPluginQueryContext &ctx);

} // namespace sdm
