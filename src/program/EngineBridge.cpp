/*
 * Runs one account's query for the request cycle. RequestInfoForPhoneID builds a PageHandoffEngine
 * from the program context, the operator procedures on top of it and a query context, then runs
 * QuerySession with this object as TQueryHost. m_state lives across queries, and its page count
 * feeds ctx.loadedPages.
 */
#include "program/EngineBridge.h"

#include "engine/JsPluginQuery.h"
#include "engine/RequestIssa.h"

namespace sdm {

EngineBridge::EngineBridge(AppContext &ctx) : m_ctx(ctx) {}

EngineBridge::~EngineBridge() = default;

TIssaUrlInfo EngineBridge::IssaUrlForPhone(int n)
{
    // The operator is found by the short name kept in the phone row's Region.
    return m_ctx.catalogue.GetIssaUrlByShortName(m_ctx.phones.row(n).Region);
}

QString EngineBridge::BuiltInLoginUrl(const QString &shortName)
{
    const TIssaUrlInfo *e = m_ctx.catalogue.staticOperator(shortName);
    return e ? e->LoginURL : QString();
}

HandoffContext EngineBridge::handoffContext()
{
    return HandoffContextFor(m_ctx.options, m_ctx.misc, m_ctx.catalogue, m_ctx.phones, m_ctx.services.get(),
                             m_ctx.history.get(), &m_ctx.optionsIni, *m_ctx.clock, m_ctx.workDir, m_ctx.logger.get(),
                             showOperatorMessage);
}

// The returned context holds references to handoff and to this object, so it must not outlive
// handoff. balanceTableVisible reads infoWindowVisible at the moment it is asked.
TProcedureContext EngineBridge::ProcedureContext(PageHandoffEngine &handoff)
{
    TProcedureContext c;
    c.catalogue = &m_ctx.catalogue;
    c.mtsGetBalanceFromFirstPage = handoff.Context().settings.mtsGetBalanceFromFirstPage;
    c.showCaptchaOnlyIfInfoWindowVisible = m_ctx.misc.ShowCaptchaOnlyIfInfoWindowVisible;
    c.balanceTableVisible = [this] { return infoWindowVisible; };
    c.needServicesRefresh
        = [&handoff](QuerySession &wb, const QString &login) { return handoff.NeedServicesRefresh(wb, login); };
    c.addUrl = [this](int n) { return m_ctx.phones.row(n).ExSetup.AddUrl; };
    c.pluginDir = m_ctx.workDir;
    c.pluginRunner = DefaultPluginRunner();
    // The JavaScript plug-in gets the visibility as it is when the plug-in starts, and hands its
    // finished record back to the handoff engine.
    c.runJsPlugin = [this, &handoff](QuerySession &wb, const QString &path) {
        TJsPluginQueryContext jc;
        jc.workDir = m_ctx.workDir;
        jc.infoWindowVisible = infoWindowVisible;
        jc.finish = [&handoff](QuerySession &w, const TIssa &before) { handoff.FinishRecord(w, before); };
        RunJsPluginQuery(wb, path, jc);
    };
    return c;
}

void EngineBridge::RequestInfoForPhoneID(int n, int pauseMs, const TIssaUrlInfo &)
{
    // The handoff engine, procedures and query context are built anew for each query and exist
    // only for this call; the settings are read fresh.
    PageHandoffEngine handoff(handoffContext());
    TRequestIssa procedures(ProcedureContext(handoff));
    TQueryContext qc(m_ctx.flags, m_state, m_ctx.catalogue.hosts(), procedures, *m_ctx.clock);
    qc.log = m_ctx.logger.get();
    qc.errors = m_ctx.errors.get();
    qc.handoff = &handoff;
    qc.settings = QuerySettings();
    const int pagesBefore = m_state.LoadedPagesCount;
    m_siteSilent = false;
    try {
        QuerySession::RunQuery(*this, qc, n, pauseMs);
    } catch (...) {
        // The page count is added on both paths, so pages loaded before an exception are still
        // counted. Example: LoadedPagesCount 10 before and 13 after adds 3.
        m_ctx.loadedPages += m_state.LoadedPagesCount - pagesBefore;
        throw;
    }
    m_ctx.loadedPages += m_state.LoadedPagesCount - pagesBefore;
}

} // namespace sdm
