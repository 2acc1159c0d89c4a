/*
 * Connects the application context to the query engine. It looks up operator addresses for a phone
 * row or a short name, builds the query settings from the current options, and fills a query
 * context with pointers to the context's shared objects and this bridge's own state before handing
 * it to TfrmWB::RunQuery.
 */
#include "app/bridge/EngineBridge.h"

namespace sdm {

EngineBridge::EngineBridge(AppContext &ctx) : m_ctx(ctx) {}

EngineBridge::~EngineBridge() = default;

TIssaUrlInfo EngineBridge::IssaUrlForPhone(int n)
{
    // The phone row's Region serves as the operator's short name in the catalogue.
    return m_ctx.catalogue.GetIssaUrlByShortName(m_ctx.phones.row(n).Region);
}

QString EngineBridge::BuiltInLoginUrl(const QString &shortName)
{
    const TIssaUrlInfo *e = m_ctx.catalogue.staticOperator(shortName);
    // An operator outside the built-in list gives an empty address.
    return e ? e->LoginURL : QString();
}

TQuerySettings EngineBridge::QuerySettings() const
{
    TQuerySettings s;
    s.TimeOutMinutes = QString::number(m_ctx.options.TimeOutMinutes);
    s.ShowInnerBrowser = m_ctx.options.cbShowInnerBrowser;
    s.Proxy = m_ctx.proxy;
    s.SaveLogFiles = m_ctx.misc.SaveLogFiles;
    s.DataFolder = m_ctx.workDir;
    // Read from the options file on every call, false when the key is absent.
    s.Settle.fixedWaits = m_ctx.optionsIni.readBool(QStringLiteral("Connection"), QStringLiteral("FixedBrowserWaits"), false);
    return s;
}

void EngineBridge::RequestInfoForPhoneID(int n, int pauseMs, const TIssaUrlInfo &)
{
    TQueryContext qc;
    qc.flags = &m_ctx.flags;
    qc.state = &m_state;
    qc.log = m_ctx.logger.get();
    qc.errors = m_ctx.errors.get();
    qc.hosts = &m_ctx.catalogue.hosts();
    qc.handOff = m_handOff.get();
    qc.procedures = m_procedures.get();
    // Settings are rebuilt for each query, so changed options apply from the next one.
    qc.settings = QuerySettings();
    TfrmWB::RunQuery(*this, qc, n, pauseMs);
}

} // namespace sdm
