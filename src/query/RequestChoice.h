#pragma once
// The choice of how an account's operator is queried: a dedicated request procedure, a
// plug-in or one of the generic log-in requests, decided from the catalogue entry alone.
// The table is walked in its order and the first matching row wins.

#include "accounts/OperatorCatalogue.h"

#include <QString>

namespace sdm {

class TOperatorCatalogue;

enum class TRequestKind {
    Nothing,           // no request is made; the query ends at its time-out
    BeeNewLK,          // RequestBeeNewLK_1, before the browser is prepared
    PluginDll,         // RequestIssaPluginDLL
    PluginJs,          // RequestIssaPluginJS
    LANBilling,        // RequestLANBilling
    TMobile,           // RequestTMobile
    Utel,              // RequestUTEL
    Kyivstar,          // RequestKyivstar
    Velcom,            // RequestVelcom
    MgfNewLK,          // RequestMgfNewLK
    MgfKV_XML,         // RequestMgfKV_XML
    IFon2,             // RequestIFon2
    MgfMoscow_XML,     // RequestMgfMoscow_XML
    MgfMoscowAsGadjet, // RequestMgfMoscowAsGadjet
    SkyPoint2,         // SkyPoint2
    SkyPoint3,         // SkyPoint3
    MtsLK,             // RequestMtsLK
    MtsIP,             // RequestMtsIP with log-in
    MtsLkAndIp,        // RequestMtsLkAndIp
    Tele2,             // RequestTele2
    Skype,             // RequestSKYPE
    BeeCorporative,    // RequestBeeCorporative
    MgfLightOpen,      // LoginURL opened without waiting; the light dialogue follows
    MtsTestPage,       // NavigateNoCache of LoginURL with the no-cache parameter
    SkylinkLK,         // RequestSkylinkLK
    CustomOperator,    // CustomOperatorQuery
    LoadFirstPage,     // LoadFirstPage of LoginURL
    BeeU,              // BaseUrl := LoginURL, then LoadFirstPage
    MgfDV_XML,
    MgfDV_Common,
    MgfCentr_XML,
    MgfUral_XML,
    MgfUral_Common,
    MgfVolga_XML,
    MgfVolga_Common,
    MgfSib_XML,
    MgfSZ_XML,
    Motiv, // RequestMotiv
    TemplateGet,
    TemplatePost,
};

// What happens to page scripts just before the request starts.
enum class TScriptsSwitch { Unchanged, On, Off };

struct TRequestChoice
{
    int row = 0; // row of the table; 0 for the Beeline cabinet entry, which skips it
    TRequestKind kind = TRequestKind::Nothing;
    TScriptsSwitch scripts = TScriptsSwitch::Unchanged;
};

// The built-in catalogue entries the rows compare with ("LanB", "SKYPE", "BeeС", "MgfML",
// "SkyE"); the catalogue's built-in list must be filled.
TRequestChoice ChooseRequest(const TIssaUrlInfo &entry, const TOperatorCatalogue &catalogue);

// The procedure's name as the logs and error texts spell it.
QString RequestKindName(TRequestKind kind);

} // namespace sdm
