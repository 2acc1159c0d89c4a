#pragma once
// The operator request procedures: RequestIssa's choice (RequestChoice.h) carried out on the
// query window. Scripted procedures drive the browser through their operator's pages with
// the storing handler installed, keep every page in the account's Pages and hand the
// collected pages to the page hand-off under a tag that selects the parser.

#include "engine/RequestChoice.h"
#include "engine/WBForm.h"

#include <QString>
#include <functional>

namespace sdm {

class TOperatorCatalogue;

// What the procedures read of the program besides the query window.
struct TProcedureContext
{
    // Built-in entries (filled) and the operator hosts; required.
    const TOperatorCatalogue *catalogue = nullptr;
    bool mtsGetBalanceFromFirstPage = false;        // cbMTSGetBalanceFromFirstPage
    bool showCaptchaOnlyIfInfoWindowVisible = false; // Captcha/ShowCaptchaOnlyIfInfoWindowVisible
    std::function<bool()> balanceTableVisible;      // null: not visible
    // NeedServicesRefresh of a login (the page hand-off's rule); null: never due.
    std::function<bool(TfrmWB &wb, const QString &login)> needServicesRefresh;
    // AddUrl of account n (its cabinet address); null: none.
    std::function<QString(int n)> addUrl;
    // Folder of plug-in files given without a drive or root.
    QString pluginDir;
    // Helper program that loads a plug-in library and calls it in a process of its own, so
    // that a library that crashes cannot take the program down; empty: the library is
    // called inside the program.
    QString pluginRunner;
    // Runs a JavaScript plug-in (path resolved); null: the program has no runtime for them.
    std::function<void(TfrmWB &wb, const QString &path)> runJsPlugin;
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
    void StartRequest(TfrmWB &wb) override;

    TProcedureContext &Context() { return m_ctx; }

    // The procedures. Each re-raises an error as "TfrmWB.<name> -- > " + message and leaves
    // WBDocumentComplete installed on every way out.
    void RequestLANBilling(TfrmWB &wb);
    void RequestTMobile(TfrmWB &wb);
    void RequestKyivstar(TfrmWB &wb);
    void RequestUTEL(TfrmWB &wb);
    void RequestVelcom(TfrmWB &wb);
    void RequestMgfTrayGet(TfrmWB &wb, const char *name); // DV, Centr, Sib, SZ _XML
    void RequestMgfUral_XML(TfrmWB &wb);
    void RequestMgfVolga_XML(TfrmWB &wb, bool caucasus); // and RequestMgfKV_XML
    void RequestIFon2(TfrmWB &wb);
    void RequestMgfMoscow_XML(TfrmWB &wb);
    void RequestMgfCommon(TfrmWB &wb, bool volga); // RequestMgfVolga_Common, RequestMgfUral_Common
    void RequestMgfDV_Common(TfrmWB &wb);
    void RequestMgfMoscowAsGadjet(TfrmWB &wb);
    void RequestMgfNewLK(TfrmWB &wb);
    void RequestMotiv(TfrmWB &wb);
    void SkyPoint2(TfrmWB &wb);
    void SkyPoint3(TfrmWB &wb);
    void RequestSkylinkLK(TfrmWB &wb);
    void RequestBeeCorporative(TfrmWB &wb);
    void RequestSKYPE(TfrmWB &wb);
    void RequestTele2(TfrmWB &wb);

    bool MtsLKLogin(TfrmWB &wb);
    void MtsLKLogout(TfrmWB &wb);
    void RequestMtsLK(TfrmWB &wb);
    void RequestMtsIP(TfrmWB &wb, bool logIn);
    void RequestMtsLkAndIp(TfrmWB &wb);

    void RequestBeeNewLK_1(TfrmWB &wb);
    void RequestIssaPluginDLL(TfrmWB &wb, const QString &path, const QString &login, const QString &password);
    void RequestIssaPluginJS(TfrmWB &wb, const QString &path);

    // The plug-in file of the entry: as written when it names a drive or the root, else in
    // the plug-in folder.
    QString PluginFile(const QString &pluginPath) const;

private:
    void Run(TfrmWB &wb, const TRequestChoice &choice);
    QString Host(const char *name) const;

    TProcedureContext m_ctx;
};

} // namespace sdm
