/*
 * Maps one catalogue entry to a table row, a request kind and a script switch. It tests the
 * entry's short name, long name, plug-in path and log-in address against literals, host marks from
 * the catalogue and fields of built-in entries. ChooseRequest returns at the first test that
 * holds, so the order of the tests sets the priority between rules that overlap. Every entry gets
 * some row, with the template POST as the last one. RequestKindName gives each kind its procedure
 * name.
 */
#include "query/RequestChoice.h"

#include "accounts/OperatorHosts.h"

namespace sdm {

namespace {

// "has": a substring test without regard to case; an empty needle (a mark or a built-in
// value overridden to nothing) never matches, or it would match every entry.
bool has(const QString &text, const QString &needle)
{
    return !needle.isEmpty() && text.contains(needle, Qt::CaseInsensitive);
}

// Same rule as has, but with letter case, so "T-Mobile" does not contain "t-mobile".
bool hasCase(const QString &text, const QString &needle)
{
    return !needle.isEmpty() && text.contains(needle, Qt::CaseSensitive);
}

// "is": equality with letter case, never with an empty value.
bool is(const QString &text, const QString &value) { return !value.isEmpty() && text == value; }

bool isPluginLibrary(const QString &path)
{
    // Case is ignored, so "X.DLL" counts. ".so" counts only off Windows; on Windows such a path
    // ends at K::Nothing.
    if (path.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
        return true;
#ifndef Q_OS_WIN
    // The platform's own form of the same libraries.
    if (path.endsWith(QStringLiteral(".so"), Qt::CaseInsensitive))
        return true;
#endif
    return false;
}

} // namespace

TRequestChoice ChooseRequest(const TIssaUrlInfo &e, const TOperatorCatalogue &catalogue)
{
    using K = TRequestKind;
    using S = TScriptsSwitch;
    const OperatorHosts &hosts = catalogue.hosts();
    // A missing built-in yields an empty entry. Because is and has reject empty values, the rows
    // that compare with it never match, rather than matching every entry.
    auto builtIn = [&](const char *shortName) {
        const TIssaUrlInfo *b = catalogue.staticOperator(QString::fromUtf8(shortName));
        return b ? *b : TIssaUrlInfo();
    };
    auto mark = [&](const char *name) { return hosts.value(QString::fromLatin1(name)); };
    auto pick = [](int row, K kind, S scripts = S::Unchanged) { return TRequestChoice{row, kind, scripts}; };
    const QString &url = e.LoginURL;
    const QString &code = e.ShortName;

    // The BeeNew code is tested before the plug-in path, so such an entry takes row 0 even when a
    // plug-in is set.
    if (code == QStringLiteral("BeeNew"))
        return pick(0, K::BeeNewLK);
    // Any non-empty plug-in path ends the choice at row 1. An extension that is neither a library
    // nor .jssdm gives K::Nothing instead of falling through to the address rules.
    if (!e.PluginPath.isEmpty()) {
        if (isPluginLibrary(e.PluginPath))
            return pick(1, K::PluginDll);
        if (e.PluginPath.endsWith(QStringLiteral(".jssdm"), Qt::CaseInsensitive))
            return pick(1, K::PluginJs);
        return pick(1, K::Nothing);
    }
    if (is(e.LongName, builtIn("LanB").LongName))
        return pick(2, K::LANBilling, S::Off);
    if (hasCase(url, QStringLiteral("t-mobile")))
        return pick(3, K::TMobile, S::Off);
    // Utel and Velcom need the whole address to equal the mark, while Kyivstar only needs the mark
    // somewhere inside it, with case.
    if (is(url, mark("SiteUtel")))
        return pick(4, K::Utel, S::On);
    if (hasCase(url, mark("SiteKyivstar")))
        return pick(5, K::Kyivstar, S::On);
    if (is(url, mark("SiteVelcom")))
        return pick(6, K::Velcom, S::On);

    // Codes are compared exactly, with case, in table order. SkyP2 and SkyM share K::SkyPoint2 but
    // differ in the script switch.
    static const struct
    {
        int row;
        const char *code;
        K kind;
        S scripts;
    } byCode[] = {
        {7, "MgfLK", K::MgfNewLK, S::On},
        {8, "MgfKV", K::MgfKV_XML, S::On},
        {9, "iFon2", K::IFon2, S::On},
        {10, "MgfM2", K::MgfMoscow_XML, S::On},
        {11, "MgfAll", K::MgfMoscowAsGadjet, S::On},
        {12, "SkyP2", K::SkyPoint2, S::On},
        {13, "SkyM", K::SkyPoint2, S::Off},
        {14, "SkyM2", K::SkyPoint3, S::Off},
        {15, "МтсЛК", K::MtsLK, S::On},
        {16, "МтсM", K::MtsIP, S::On},
        {17, "МтсLkIp", K::MtsLkAndIp, S::On},
        {18, "TELE2", K::Tele2, S::On},
    };
    // Each row's code is converted from UTF-8 on every call, so the Cyrillic codes are compared as
    // text.
    for (const auto &r : byCode)
        if (code == QString::fromUtf8(r.code))
            return pick(r.row, r.kind, r.scripts);

    if (is(url, builtIn("SKYPE").LoginURL))
        return pick(19, K::Skype, S::On);
    // This row compares the short name itself with the built-in entry's short name, with case.
    if (is(code, builtIn("BeeС").ShortName))
        return pick(20, K::BeeCorporative, S::On);
    if (has(url, builtIn("MgfML").LoginURL))
        return pick(21, K::MgfLightOpen, S::On);
    if (has(url, QStringLiteral("mts-test.html")))
        return pick(22, K::MtsTestPage);
    // Unlike the table rows, "SkyP" matches in any letter case. "SkyP2" was already taken at row
    // 12 and differs from it anyway.
    if (code.compare(QStringLiteral("SkyP"), Qt::CaseInsensitive) == 0)
        return pick(23, K::SkylinkLK);
    if (code == kCustomShortName)
        return pick(24, K::CustomOperator);
    if (is(url, builtIn("SkyE").LoginURL))
        return pick(25, K::SkyPoint2);
    // Row 26 holds if any one of the four substrings is present. The empty-needle rule keeps an
    // undefined SiteMts or SiteBmTelecom from matching.
    if (has(url, QStringLiteral("=is_newlog")) || has(url, mark("SiteMts")) || has(url, mark("SiteBmTelecom"))
        || has(url, QStringLiteral("saldomir.html")))
        return pick(26, K::LoadFirstPage);
    if (code == QStringLiteral("Kyiv"))
        return pick(27, K::LoadFirstPage);
    if (code == QStringLiteral("BeeU"))
        return pick(28, K::BeeU, S::On);

    // TRAY_INFO is tested with case and picks the XML kind in rows 29 to 33. Without it, the Centr
    // and Sib rows give K::Nothing, so the entry stops there.
    const bool trayInfo = url.contains(QStringLiteral("TRAY_INFO"), Qt::CaseSensitive);
    if (has(url, mark("SiteMgfDV")))
        return pick(29, trayInfo ? K::MgfDV_XML : K::MgfDV_Common);
    if (has(url, mark("SiteMgfCentr")))
        return pick(30, trayInfo ? K::MgfCentr_XML : K::Nothing);
    if (has(url, mark("SiteMgfUral")))
        return pick(31, trayInfo ? K::MgfUral_XML : K::MgfUral_Common);
    if (has(url, mark("SiteMgfVolga")))
        return pick(32, trayInfo ? K::MgfVolga_XML : K::MgfVolga_Common);
    if (has(url, mark("SiteMgfSib")))
        return pick(33, trayInfo ? K::MgfSib_XML : K::Nothing);
    // Rows 34 and 35 ignore TRAY_INFO.
    if (has(url, mark("SiteMgfSZ")))
        return pick(34, K::MgfSZ_XML);
    if (has(url, mark("SiteMotiv")))
        return pick(35, K::Motiv);
    if (has(url, QStringLiteral("index.phtml")))
        return pick(36, K::LoadFirstPage);
    // An address that still holds the phone-number placeholder, matched with case, is sent as GET.
    // Everything left over falls to the POST template at row 38.
    if (hasCase(url, kPhPhoneNumber))
        return pick(37, K::TemplateGet);
    return pick(38, K::TemplatePost);
}

QString RequestKindName(TRequestKind kind)
{
    using K = TRequestKind;
    // The switch names every enumerator. The empty string after it is reached only for a value
    // outside them.
    switch (kind) {
    case K::Nothing: return QStringLiteral("нет запроса");
    case K::BeeNewLK: return QStringLiteral("RequestBeeNewLK_1");
    case K::PluginDll: return QStringLiteral("RequestIssaPluginDLL");
    case K::PluginJs: return QStringLiteral("RequestIssaPluginJS");
    case K::LANBilling: return QStringLiteral("RequestLANBilling");
    case K::TMobile: return QStringLiteral("RequestTMobile");
    case K::Utel: return QStringLiteral("RequestUTEL");
    case K::Kyivstar: return QStringLiteral("RequestKyivstar");
    case K::Velcom: return QStringLiteral("RequestVelcom");
    case K::MgfNewLK: return QStringLiteral("RequestMgfNewLK");
    case K::MgfKV_XML: return QStringLiteral("RequestMgfKV_XML");
    case K::IFon2: return QStringLiteral("RequestIFon2");
    case K::MgfMoscow_XML: return QStringLiteral("RequestMgfMoscow_XML");
    case K::MgfMoscowAsGadjet: return QStringLiteral("RequestMgfMoscowAsGadjet");
    case K::SkyPoint2: return QStringLiteral("SkyPoint2");
    case K::SkyPoint3: return QStringLiteral("SkyPoint3");
    case K::MtsLK: return QStringLiteral("RequestMtsLK");
    case K::MtsIP: return QStringLiteral("RequestMtsIP");
    case K::MtsLkAndIp: return QStringLiteral("RequestMtsLkAndIp");
    case K::Tele2: return QStringLiteral("RequestTele2");
    case K::Skype: return QStringLiteral("RequestSKYPE");
    case K::BeeCorporative: return QStringLiteral("RequestBeeCorporative");
    case K::MgfLightOpen: return QStringLiteral("MgfLightOpen");
    case K::MtsTestPage: return QStringLiteral("MtsTestPage");
    case K::SkylinkLK: return QStringLiteral("RequestSkylinkLK");
    case K::CustomOperator: return QStringLiteral("CustomOperatorQuery");
    case K::LoadFirstPage: return QStringLiteral("LoadFirstPage");
    case K::BeeU: return QStringLiteral("BeeU");
    case K::MgfDV_XML: return QStringLiteral("RequestMgfDV_XML");
    case K::MgfDV_Common: return QStringLiteral("RequestMgfDV_Common");
    case K::MgfCentr_XML: return QStringLiteral("RequestMgfCentr_XML");
    case K::MgfUral_XML: return QStringLiteral("RequestMgfUral_XML");
    case K::MgfUral_Common: return QStringLiteral("RequestMgfUral_Common");
    case K::MgfVolga_XML: return QStringLiteral("RequestMgfVolga_XML");
    case K::MgfVolga_Common: return QStringLiteral("RequestMgfVolga_Common");
    case K::MgfSib_XML: return QStringLiteral("RequestMgfSib_XML");
    case K::MgfSZ_XML: return QStringLiteral("RequestMgfSZ_XML");
    case K::Motiv: return QStringLiteral("RequestMotiv");
    case K::TemplateGet: return QStringLiteral("TemplateGet");
    case K::TemplatePost: return QStringLiteral("TemplatePost");
    }
    return QString();
}

} // namespace sdm
