#pragma once
// The plug-in editor's test browser over the query engine: one query window (its browser,
// time-out and stop flag) that lives as long as the editor, and one TJSPlugin whose script
// host a run of a selection or of one command finds as the last run left it.

#include "face/editor/PluginTestBrowser.h"

#include <memory>

namespace sdm {

struct AppContext;

class EnginePluginTestBrowser : public PluginTestBrowser
{
public:
    // The editor's user agent, reported for every request of the test browser.
    static const QString kUserAgent;

    // ctx: the connection settings (proxy, trusted certificate hosts, settle waits) and the
    // folder of the plug-ins' log file.
    explicit EnginePluginTestBrowser(AppContext &ctx);
    ~EnginePluginTestBrowser() override;

    QWidget *view() override;
    void showBlank() override;
    TPluginTestOutcome run(const TPluginTestRun &run, const TPluginTestUi &ui) override;
    void cancel() override;
    QString outerHtml() override;

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace sdm
