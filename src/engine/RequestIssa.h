#pragma once
// The operator request procedures: RequestIssa's choice (RequestChoice.h) carried out on the
// query window. Scripted procedures drive the browser through their operator's pages with
// the storing handler installed, keep every page in the account's Pages and hand the
// collected pages to the page hand-off under a tag that selects the parser.

#include "engine/QuerySession.h"
#include "query/RequestChoice.h"

#include <QString>
#include <functional>

namespace sdm {

class TOperatorCatalogue;

// What the procedures read of the program besides the query window.
struct TProcedureContext
{
    // Built-in entries (filled) and the operator hosts; required.
    const TOperatorCatalogue *catalogue = nullptr;
    bool mtsGetBalanceFromFirstPage = false;         // cbMTSGetBalanceFromFirstPage
    bool showCaptchaOnlyIfInfoWindowVisible = false; // Captcha/ShowCaptchaOnlyIfInfoWindowVisible
    std::function<bool()> balanceTableVisible;       // null: not visible
    // NeedServicesRefresh of a login (the page hand-off's rule); null: never due.
    std::function<bool(QuerySession &wb, const QString &login)> needServicesRefresh;
    // AddUrl of account n (its cabinet address); null: none.
    std::function<QString(int n)> addUrl;
    // Folder of plug-in files given without a drive or root.
    QString pluginDir;
    // Helper program that loads a plug-in library and calls it in a process of its own, so
    // that a library that crashes cannot take the program down; empty: the library is
    // called inside the program.
    QString pluginRunner;
    // Runs a JavaScript plug-in (path resolved); null: the program has no runtime for them.
    std::function<void(QuerySession &wb, const QString &path)> runJsPlugin;
    // Upper bound of one request of the Beeline cabinet interface (the query's time-out
    // and stop end it earlier).
    int webClientTimeoutMs = 60000;
};

// The helper program beside the running program ("SaldomirPluginRunner"); empty when absent.
QString DefaultPluginRunner();

class TRequestIssa : public TRequestProcedures
{
public:
    explicit TRequestIssa(TProcedureContext ctx);

    // Chooses and runs the request of the query's entry.
    void StartRequest(QuerySession &wb) override;

    TProcedureContext &Context() { return m_ctx; }

    // The procedures. Each re-raises an error as "TfrmWB.<name> -- > " + message and leaves
    // WBDocumentComplete installed on every way out.
    void RequestLANBilling(QuerySession &wb);
    void RequestTMobile(QuerySession &wb);
    void RequestKyivstar(QuerySession &wb);
    void RequestUTEL(QuerySession &wb);
    void RequestVelcom(QuerySession &wb);
    void RequestMgfTrayGet(QuerySession &wb, const char *name); // DV, Centr, Sib, SZ _XML
    void RequestMgfUral_XML(QuerySession &wb);
    void RequestMgfVolga_XML(QuerySession &wb, bool caucasus); // and RequestMgfKV_XML
    void RequestIFon2(QuerySession &wb);
    void RequestMgfMoscow_XML(QuerySession &wb);
    void RequestMgfCommon(QuerySession &wb, bool volga); // RequestMgfVolga_Common, RequestMgfUral_Common
    void RequestMgfDV_Common(QuerySession &wb);
    void RequestMgfMoscowAsGadjet(QuerySession &wb);
    void RequestMgfNewLK(QuerySession &wb);
    void RequestMotiv(QuerySession &wb);
    void SkyPoint2(QuerySession &wb);
    void SkyPoint3(QuerySession &wb);
    void RequestSkylinkLK(QuerySession &wb);
    void RequestBeeCorporative(QuerySession &wb);
    void RequestSKYPE(QuerySession &wb);
    void RequestTele2(QuerySession &wb);

    bool MtsLKLogin(QuerySession &wb);
    void MtsLKLogout(QuerySession &wb);
    void RequestMtsLK(QuerySession &wb);
    void RequestMtsIP(QuerySession &wb, bool logIn);
    void RequestMtsLkAndIp(QuerySession &wb);

    void RequestBeeNewLK_1(QuerySession &wb);
    void RequestIssaPluginDLL(QuerySession &wb, const QString &path, const QString &login, const QString &password);
    void RequestIssaPluginJS(QuerySession &wb, const QString &path);

    // The plug-in file of the entry: as written when it names a drive or the root, else in
    // the plug-in folder.
    QString PluginFile(const QString &pluginPath) const;

private:
    void Run(QuerySession &wb, const TRequestChoice &choice);
    QString Host(const char *name) const;

    TProcedureContext m_ctx;
};

} // namespace sdm
