#pragma once
// The query engine seen from the program: the request cycle's AccountQuery runs each
// account's query in a query window, and the window reads the program's state through
// TQueryHost. Lives in the executable, the one place that links both sides.

#include "app/AppContext.h"
#include "app/RequestCycle.h"
#include "engine/PageHandoffEngine.h"
#include "engine/QuerySession.h"
#include "engine/RequestIssa.h"

#include <memory>

namespace sdm {

// The options one query reads, taken fresh for every account. Inline: the plug-in editor
// is built without the rest of the bridge.
inline TQuerySettings QuerySettingsFor(const AppContext &ctx)
{
    TQuerySettings s;
    s.TimeOutMinutes = QString::number(ctx.options.TimeOutMinutes);
    s.ShowInnerBrowser = ctx.options.cbShowInnerBrowser;
    s.Proxy = ctx.proxy;
    s.SaveLogFiles = ctx.misc.SaveLogFiles;
    s.DataFolder = ctx.workDir;
    s.Settle.fixedWaits
        = ctx.optionsIni.readBool(QStringLiteral("Connection"), QStringLiteral("FixedBrowserWaits"), false);
    s.TrustedCertificateHosts = ctx.misc.TrustedCertificateHosts;
    s.MaxPageBytes = qint64(qMax(0, ctx.optionsIni.readInteger(QStringLiteral("Connection"),
                                                               QStringLiteral("MaxPageSizeMB"), kDefaultMaxPageSizeMB)))
                     * 1024 * 1024;
    return s;
}

class EngineBridge : public AccountQuery, public TQueryHost
{
public:
    explicit EngineBridge(AppContext &ctx);
    ~EngineBridge() override;

    // AccountQuery
    void RequestInfoForPhoneID(int n, int pauseMs, const TIssaUrlInfo &entry) override;

    // TQueryHost
    TIssa &Issa(int n) override { return m_ctx.issas[n]; }
    TIssaUrlInfo IssaUrlForPhone(int n) override;
    QString UserPhone(int n) override { return m_ctx.phones.UserPhone(n); }
    QString Password(int n) override { return m_ctx.phones.Password(n); }
    QString Region(int n) override { return m_ctx.phones.row(n).Region; }
    TCustomOperator CustomOperator(int n) override { return m_ctx.phones.row(n).Custom; }
    QString BuiltInLoginUrl(const QString &shortName) override;
    void TimeOutRestarted(int ms) override
    {
        if (timeOutRestarted)
            timeOutRestarted(ms);
    }
    void SiteDidNotAnswer() override { m_siteSilent = true; }
    // The last query failed because its site did not answer.
    bool siteSilent() const { return m_siteSilent; }

    TQuerySettings QuerySettings() const { return QuerySettingsFor(m_ctx); }
    HandoffContext handoffContext();
    // What the operator request procedures read; valid while handoff lives.
    TProcedureContext ProcedureContext(PageHandoffEngine &handoff);

    // Where a parser's message to the user goes; none: it is not shown.
    TShowOperatorMessage showOperatorMessage;
    // Told when a query's time-out is set anew (a plug-in's own); none: nobody needs to know.
    std::function<void(int ms)> timeOutRestarted;
    // The program's balance table is on the screen (plug-ins and the captcha rule ask).
    bool infoWindowVisible = false;

private:
    AppContext &m_ctx;
    TEngineState m_state;
    bool m_siteSilent = false;
};

} // namespace sdm
