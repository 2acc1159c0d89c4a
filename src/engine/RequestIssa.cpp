/*
 * Carries out the request procedures for one query. The constructor refuses to work without a
 * catalogue. StartRequest asks ChooseRequest for the row that matches the query's entry, logs that
 * row's kind and number, and switches page scripts on or off when the row says to. Run then sends
 * the request to a scripted procedure or to a navigation or log-in method of the session.
 * Everything is shared through wb.state(): QueryEntry supplies the login address and plug-in path,
 * and some kinds also set BaseUrl or clear DocumentLoaded here.
 */
#include "engine/RequestIssa.h"

#include "accounts/OperatorCatalogue.h"
#include "accounts/OperatorHosts.h"
#include "query/QueryText.h"
#include "util/SdmError.h"

namespace sdm {

TRequestIssa::TRequestIssa(TProcedureContext ctx) : m_ctx(std::move(ctx))
{
    // Host and StartRequest dereference the catalogue without checking it, so a missing one is
    // rejected at construction instead of failing during a query.
    if (!m_ctx.catalogue)
        throw SdmError(QStringLiteral("TRequestIssa: no operator catalogue"));
}

QString TRequestIssa::Host(const char *name) const
{
    QString host = m_ctx.catalogue->hosts().value(QString::fromLatin1(name));
    // Strips every trailing slash, so "host//" ends up as "host" and a path appended after it gets
    // no doubled slash.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

QString TRequestIssa::PluginFile(const QString &pluginPath) const
{
    return ResolvePluginPath(pluginPath, m_ctx.pluginDir);
}

void TRequestIssa::StartRequest(QuerySession &wb)
{
    const TRequestChoice choice = ChooseRequest(wb.state().QueryEntry, *m_ctx.catalogue);
    wb.LogWB(QStringLiteral("Способ запроса: %1 (строка %2)").arg(RequestKindName(choice.kind)).arg(choice.row));
    // Unchanged leaves scripts as the session already has them; only On or Off changes the setting
    // before the procedure runs.
    if (choice.scripts != TScriptsSwitch::Unchanged)
        wb.SetScriptsEnabled(choice.scripts == TScriptsSwitch::On);
    Run(wb, choice);
}

void TRequestIssa::Run(QuerySession &wb, const TRequestChoice &choice)
{
    using K = TRequestKind;
    const TIssaUrlInfo &e = wb.state().QueryEntry;
    switch (choice.kind) {
    // A non-empty PluginPath here means the entry names a plug-in of a kind the choice did not
    // recognise, so the log says so instead of the generic text.
    case K::Nothing:
        // Nothing to ask the operator: the query ends at its time-out, as it always has.
        wb.LogWB(e.PluginPath.isEmpty() ? QStringLiteral("Для этого оператора запрос не выполняется")
                                        : QStringLiteral("Неизвестный вид плагина: ") + e.PluginPath);
        return;
    case K::BeeNewLK: RequestBeeNewLK_1(wb); return;
    case K::PluginDll:
        // The library gets the login after ScriptLogin and the password as entered.
        RequestIssaPluginDLL(wb, PluginFile(e.PluginPath), ScriptLogin(wb.QueryLogin()), wb.QueryPassword());
        return;
    case K::PluginJs: RequestIssaPluginJS(wb, PluginFile(e.PluginPath)); return;
    case K::LANBilling: RequestLANBilling(wb); return;
    case K::TMobile: RequestTMobile(wb); return;
    case K::Utel: RequestUTEL(wb); return;
    case K::Kyivstar: RequestKyivstar(wb); return;
    case K::Velcom: RequestVelcom(wb); return;
    case K::MgfNewLK: RequestMgfNewLK(wb); return;
    // Same procedure as the Volga row, with the caucasus flag set.
    case K::MgfKV_XML: RequestMgfVolga_XML(wb, true); return;
    case K::IFon2: RequestIFon2(wb); return;
    case K::MgfMoscow_XML: RequestMgfMoscow_XML(wb); return;
    case K::MgfMoscowAsGadjet: RequestMgfMoscowAsGadjet(wb); return;
    case K::SkyPoint2: SkyPoint2(wb); return;
    case K::SkyPoint3: SkyPoint3(wb); return;
    case K::MtsLK: RequestMtsLK(wb); return;
    case K::MtsIP: RequestMtsIP(wb, true); return;
    case K::MtsLkAndIp: RequestMtsLkAndIp(wb); return;
    case K::Tele2: RequestTele2(wb); return;
    case K::Skype: RequestSKYPE(wb); return;
    case K::BeeCorporative: RequestBeeCorporative(wb); return;
    case K::MgfLightOpen:
        // The pages of the light dialogue are handled page by page (tmrMegafonLight).
        wb.state().DocumentLoaded = false;
        wb.NavigateNoCache(e.LoginURL, true);
        return;
    case K::MtsTestPage: wb.NavigateNoCache(e.LoginURL, true); return;
    case K::SkylinkLK: RequestSkylinkLK(wb); return;
    case K::CustomOperator:
        // The operator description comes from the host by account position; the default host
        // returns an empty one.
        wb.CustomOperatorQuery(wb.Host().CustomOperator(wb.state().CurrentPhoneID), wb.QueryLogin(),
                               wb.QueryPassword());
        return;
    case K::LoadFirstPage: wb.LoadFirstPage(e.LoginURL); return;
    case K::BeeU:
        // Re-requests of the dialogue site go to BaseUrl, so it is set to the login address before
        // the first page loads.
        wb.state().BaseUrl = e.LoginURL;
        wb.LoadFirstPage(e.LoginURL);
        return;
    case K::MgfDV_XML: RequestMgfTrayGet(wb, "RequestMgfDV_XML"); return;
    case K::MgfDV_Common: RequestMgfDV_Common(wb); return;
    case K::MgfCentr_XML: RequestMgfTrayGet(wb, "RequestMgfCentr_XML"); return;
    case K::MgfUral_XML: RequestMgfUral_XML(wb); return;
    case K::MgfUral_Common: RequestMgfCommon(wb, false); return;
    case K::MgfVolga_XML: RequestMgfVolga_XML(wb, false); return;
    case K::MgfVolga_Common: RequestMgfCommon(wb, true); return;
    case K::MgfSib_XML: RequestMgfTrayGet(wb, "RequestMgfSib_XML"); return;
    case K::MgfSZ_XML: RequestMgfTrayGet(wb, "RequestMgfSZ_XML"); return;
    case K::Motiv: RequestMotiv(wb); return;
    case K::TemplateGet: wb.TemplateGet(); return;
    case K::TemplatePost: wb.TemplatePost(); return;
    }
}

} // namespace sdm
