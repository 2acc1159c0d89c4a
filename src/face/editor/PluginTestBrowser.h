#pragma once
// The plug-in editor's test browser as the editor sees it: a view to show, and test runs of
// a plug-in text in it through the query engine's plug-in runtime. The program supplies the
// browser engine; the editor knows nothing of it.

#include "query/JsPluginFile.h"

#include <QString>
#include <functional>

class QWidget;

namespace sdm {

struct TPluginTestRun
{
    TJsPluginFile plugin; // the header of the report; Body is what runs
    QString login;
    QString password;
    bool newHost = true;     // a fresh script host; false: the variables of the last run stay
    bool showResult = false; // hand back the results report
    int timeOutMs = 3 * 60000;
};

struct TPluginTestOutcome
{
    QString failure; // an error that ended the run (not a script error: those are shown as they come)
    QString report;  // the results report when it was asked for and the run completed
    bool cancelled = false;
    bool timedOut = false;
};

// What a run shows while it goes on.
struct TPluginTestUi
{
    std::function<void(const QString &text)> showError;
    std::function<void(const QString &html, int width, int height, int left, int top)> showMessage;
    std::function<void(const QString &text)> alert; // alert() of the test page
};

class PluginTestBrowser
{
public:
    virtual ~PluginTestBrowser() = default;
    // The browser's view, shown in the editor; owned by the caller once it is placed.
    virtual QWidget *view() = 0;
    virtual void showBlank() = 0;
    // Runs the plug-in and returns when the run has ended; window events keep being handled
    // meanwhile, so the editor can stop it (cancel()).
    virtual TPluginTestOutcome run(const TPluginTestRun &run, const TPluginTestUi &ui) = 0;
    virtual void cancel() = 0;
    // document.documentElement.outerHTML of the page shown.
    virtual QString outerHtml() = 0;
};

} // namespace sdm
