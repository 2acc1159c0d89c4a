/*
 * Sorts a completed page into a page kind by testing its text and address against fixed strings,
 * against site marks looked up by name in the context's host list, and against built-in catalogue
 * entries. WhatKindOfFile builds a Rules object over references to its arguments and runs two
 * passes. Rule set A picks a kind, handing some sites to beelineRules or lightRules. Rule set B
 * may then overwrite that kind with an error or wait kind. Besides the kind, a rule may leave a
 * pending error text, a product-view flag or an address to navigate to in the KindResult.
 * KindContextFromCatalogue fills the part of the context that comes from the catalogue.
 */
#include "handoff/WhatKindOfFile.h"

#include "accounts/OperatorCatalogue.h"
#include "accounts/OperatorHosts.h"
#include "handoff/PageKinds.h"
#include "handoff/PageText.h"
#include "parsers/BalanceParser_Common.h"
#include "util/SdmError.h"

#include <QUrl>
#include <initializer_list>

namespace sdm {

namespace {

// "has" of the rules: a substring test without regard to letter case. An empty needle (a
// site mark overridden to nothing) never matches, or it would match every page.
bool has(const QString &text, const QString &needle)
{
    return !needle.isEmpty() && text.contains(needle, Qt::CaseInsensitive);
}

// There is no empty-needle check as in has: every needle passed in this file is a non-empty
// literal. It returns true on the first needle found, in any letter case.
bool hasAny(const QString &text, std::initializer_list<const char16_t *> needles)
{
    for (const char16_t *n : needles)
        if (text.contains(QString::fromUtf16(n), Qt::CaseInsensitive))
            return true;
    return false;
}

// The "(case)" tests.
bool hasCase(const QString &text, const QString &needle)
{
    return !needle.isEmpty() && text.contains(needle, Qt::CaseSensitive);
}

// This is whole-string equality ignoring case, unlike has, which accepts the needle anywhere
// inside the text.
bool isNoCase(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Holds references to the page text, address and context, so a Rules object must not outlive the
// arguments it was built from.
class Rules
{
public:
    Rules(const QString &html, const QString &address, const KindContext &ctx) : html(html), address(address), ctx(ctx)
    {
    }

    // Order matters. Set B reads the kind set A left, and its last rule fires only on None. Set B
    // overwrites the kind when one of its rules matches, while flags set during set A stay in
    // result.
    KindResult run()
    {
        result.kind = ruleSetA();
        ruleSetB();
        return result;
    }

private:
    // Looks up a site mark by name in ctx.hosts, which WhatKindOfFile has already checked is
    // non-null. An empty mark makes addressHasMark false.
    QString mark(const char *name) const { return ctx.hosts->value(QString::fromLatin1(name)); }
    bool addressHasMark(const char *name) const { return has(address, mark(name)); }
    QString entryUrl(const QString &shortName) const
    {
        // Without a lookup function every entry counts as missing, which switches off the iFon and
        // light-site rules below.
        return ctx.entryLoginUrl ? ctx.entryLoginUrl(shortName) : QString();
    }
    void pending(const QString &text)
    {
        // Only used alongside choosing PendingErrorKind, so the text travels with that kind.
        result.hasPendingError = true;
        result.pendingError = text;
    }

    // Rule set A: the first rule that matches decides.
    int ruleSetA()
    {
        using namespace PageKind;
        // Rules are tried top to bottom and the first hit returns. A page that satisfies several
        // rules gets the kind of the earliest one, so moving a rule changes results.
        if (has(address, QStringLiteral("t-mobile")))
            return TMobile;
        if (addressHasMark("SiteMotiv"))
            return Motiv;
        if (has(html, mark("SiteMobill")))
            return MtsAlania;
        if (has(html, QStringLiteral(">ALTERPHONE<")))
            return AlterPhone;
        if (has(html, QStringLiteral("<!--[SkyE")))
            return SkyE;
        if (has(html, QStringLiteral("<iURL>")))
            return IUrl;
        // From here through BeeNew the address is compared whole with bare short names rather than
        // searched, so these names do not match inside a longer address. The comparisons with ==
        // are also case-sensitive.
        if (isNoCase(address, QStringLiteral("LanB")))
            return LanB;
        if (isNoCase(address, QStringLiteral("SkyM")) || isNoCase(address, QStringLiteral("SkyM2")))
            return SkyM;
        if (has(address, QStringLiteral("MGTS")))
            return Mgts;
        if (has(address, QStringLiteral("SKYPE")))
            return Skype;
        if (address == u"MtsLK")
            return MtsLK;
        if (address == u"MtsIP")
            return MtsAssistant;
        if (address == u"MtsLkAndIp")
            return MtsLkAndIp;
        // The empty check keeps an empty address from matching when the context carries no
        // corporate short name.
        if (!ctx.beeCorpShortName.isEmpty() && address == ctx.beeCorpShortName)
            return BeeCorp;
        if (address == u"BeeNew")
            return BeeNewLK;
        // The longer tags come before the tags they contain ("MgfM2", "MgfLK" before "MgfM").
        static const std::pair<const char16_t *, int> tags[] = {
            {u"Tele2", Tele2},       {u"UTEL", Utel},
            {u"Velcom", Velcom},     {u"SkyP2", SkyP2},
            {u"MgfAll", MegafonAll}, {u"MgfM2", MegafonMoscowBalance},
            {u"MgfLK", MegafonLK},   {u"MgfM", MegafonMoscowTray},
            {u"MgfKV", MegafonKV},   {u"SkyP3", SkyP3},
        };
        // The first tag found anywhere in the address, in any case, wins in table order. For
        // example, an address containing "mgflk" gives MegafonLK.
        for (const auto &[tag, kind] : tags)
            if (has(address, QString::fromUtf16(tag)))
                return kind;
        if (address == u"Custom")
            return Custom;
        if (has(address, QStringLiteral("IssaPlugin")))
            return IssaPlugin;
        const QString iFonUrl = entryUrl(QStringLiteral("iFon"));
        // Both sides are lower-cased, so only letter case may differ. The empty check stops an
        // empty address from matching a missing entry.
        if (!iFonUrl.isEmpty() && address.toLower() == iFonUrl.toLower())
            return IFon;
        if (address == u"iFon2")
            return IFon2;
        // This page-text test sits after all the address-name rules, so an address rule above wins
        // even when the page shows this image.
        if (has(html, QStringLiteral("person.gif")))
            return MtsAssistant;
        if (addressHasMark("SiteMtsTatarstan") || addressHasMark("SiteSantel"))
            return Tatarstan;
        if (has(html, QStringLiteral("туальный баланс")))
            return MtsAssistant;
        // The mark must be non-empty because the needle is the mark plus "/login.php". Without the
        // check it would shrink to "/login.php" and match any site's login script.
        if (!mark("SiteBmTelecom").isEmpty() && has(address, mark("SiteBmTelecom") + QStringLiteral("/login.php")))
            return BmTelecom;
        if (has(html, QStringLiteral("dwarf")))
            return Emkah;
        if (has(html, QStringLiteral("SKYSPB")))
            return SkylinkSpb;
        // A Skylink Kuban address without Action=Default is the site's own page. With
        // Action=Default, set A yields None and asks the engine to load the balance page instead.
        if (addressHasMark("SiteSkyKuban")) {
            if (!has(address, QStringLiteral("Action=Default")))
                return SkyKuban;
            result.navigateNoCache = skyKubanSite() + QStringLiteral("/?Action=GetBalance");
            return None;
        }
        if (has(html, QStringLiteral("BALANCE_REC")))
            return SkylinkXml;
        // The Megafon personal page has two variants, told apart by a case-sensitive "go2Page()"
        // in its text.
        if (has(address, QStringLiteral("mobifon/userdata/personal"))
            || has(address, QStringLiteral("mobifon/personal")))
            return hasCase(html, QStringLiteral("go2Page()")) ? MegafonGo2Page : MegafonCentrSSever;
        // The field as older browsers wrote it and quoted, as the current one does.
        if (hasAny(html, {u"name=balance", u"name=\"balance\""}) && has(address, QStringLiteral("WWW/ACCOUNT_INFO")))
            return MegafonSib;
        // The non-empty check is needed for the same reason as for BmTelecom: an empty mark would
        // leave only the path to search for.
        if (!mark("SiteMgfUralOld").isEmpty()
            && has(address, mark("SiteMgfUralOld") + QStringLiteral("/MGFEKT/WWW/ACCOUNT_INFO")))
            return MegafonUral;
        // Computed once for the regional Megafon marks below, and case-sensitive. For the Sib, SZ
        // and Centr marks, an address without it ends set A with None.
        const bool trayInfo = hasCase(address, QStringLiteral("TRAY_INFO"));
        if (addressHasMark("SiteMgfDV"))
            return trayInfo ? MegafonDVTray : MegafonDV;
        if (addressHasMark("SiteMgfSib"))
            return trayInfo ? MegafonSibTray : None;
        if (addressHasMark("SiteMgfVolga"))
            return trayInfo ? MegafonVolgaTray : MegafonVolga;
        if (address == u"MgfVolgaXML")
            return MegafonVolgaTray;
        if (addressHasMark("SiteMgfUral"))
            return trayInfo ? MegafonUralTray : MegafonUral;
        if (addressHasMark("SiteMgfSZ"))
            return trayInfo ? MegafonSZTray : None;
        if (addressHasMark("SiteMgfCentr"))
            return trayInfo ? MegafonCentrTray : None;
        if (addressHasMark("SiteMgsm"))
            return MegafonPV;
        if (addressHasMark("SiteMgfCenterShop"))
            return MegafonCentrYug;
        if (addressHasMark("SiteMgfCenter"))
            return MegafonCentr;
        if (has(address, QStringLiteral("product-view.aspx")) || has(address, QStringLiteral("product-2-view.aspx")))
            return MtsAssistant;
        if (has(address, QStringLiteral("account-status.aspx")))
            return MtsAccountStatus;
        // This address stops set A with None before the Beeline and generic text rules are tried.
        if (has(address, QStringLiteral("is_login")))
            return None;
        // Once a Beeline mark matches, beelineRules decides alone. Its None is returned as is, and
        // the rules below are not tried.
        if (addressHasMark("SiteBeeRu") || addressHasMark("SiteBeeUa") || addressHasMark("SiteBeeKz"))
            return beelineRules();
        if (has(html, QStringLiteral("произошла ошибка")))
            return ErrorOccurred;
        if (has(html, QStringLiteral("Ожидание входа в систему"))
            || (has(html, QStringLiteral("Ожидание входа в")) && has(address, QStringLiteral("main.aspx")))
            || hasAny(html, {u"Получение информации. Подождите пожалуйста", u"идет проверка пароля"}))
            return PleaseWait;
        if (has(html, QStringLiteral("Сеанс работы с системой завершен")))
            return BeeOldSessionEnded;
        if (hasAny(html, {u"name=_ctl0:tbLogin", u"name=\"_ctl0:tbLogin\""})
            && has(address, QStringLiteral("main.aspx")))
            return BeeOldLogin;
        if (has(html, QStringLiteral("Сотовый номер")) && has(address, QStringLiteral("main.aspx")))
            return BeeOldAccount;
        if (has(html, QStringLiteral("Pirelux")))
            return Sonet;
        if ((!mark("SiteAstraGsm").isEmpty() && isNoCase(address, mark("SiteAstraGsm")))
            || addressHasMark("SiteSmartsIvanovo"))
            return SmartsOfficeLogin;
        if (hasAny(html, {u"mobnum", u"phoneNumberEdit", u"ctl00$phContent$tbPhoneNumber",
                          u"ctl00$MainContent$tbPhoneNumber"}))
            return IssaLoginForm;
        // The flag depends on the previous page's text, not this one's, and the test is
        // case-sensitive.
        if (has(address, QStringLiteral("welcome.aspx"))) {
            if (hasCase(ctx.lastHtml, QStringLiteral("product-2-view.aspx")))
                result.setUseProductView2 = true;
            return MtsWelcome;
        }
        if (has(html, QStringLiteral("login.php")))
            return BashLogin;
        if (has(html, QStringLiteral("Submit Form For Saldomir")))
            return SubmitFormForProgram;
        if (has(address, QStringLiteral("kyivstar")))
            return Kyivstar;
        if (has(html, QStringLiteral("SHGSM")))
            return Shupashkar;
        if (has(html, QStringLiteral("YAROSLAVL_GSM")))
            return YarGsm;
        const QString lightUrl = entryUrl(QStringLiteral("MgfML"));
        // Site roots are compared, so any page on the light site's host goes to lightRules. The
        // non-empty test keeps an address with an empty root from matching an entry whose root is
        // empty too.
        if (!lightUrl.isEmpty() && !SiteRoot(lightUrl).isEmpty() && SiteRoot(address) == SiteRoot(lightUrl))
            return lightRules();
        return None;
    }

    QString skyKubanSite() const
    {
        // The scheme and authority come from the current address, so the balance request goes to
        // the same host and port. An address without them falls back to plain http and the site
        // mark.
        const QUrl url(address);
        if (url.isValid() && !url.scheme().isEmpty() && !url.authority().isEmpty())
            return url.scheme() + QStringLiteral("://") + url.authority();
        return QStringLiteral("http://") + mark("SiteSkyKuban");
    }

    int beelineRules()
    {
        using namespace PageKind;
        // Address tests and text tests are interleaved here, and, as in set A, the first hit wins.
        if (has(address, QStringLiteral("VIPLoadPrepaidCtnServiceManagementAction.do")))
            return BeePrepaidServices;
        if (has(address, QStringLiteral("FinancialInfoAction.do")))
            return BeeFinancialInfo;
        if (has(html, QStringLiteral("Сумма на балансе:")))
            return BeePrepaidBalance;
        if (has(address, QStringLiteral("refreshedPrepaidBalance.jsp")))
            return BeeRefreshedBalance;
        if (has(html, QStringLiteral("EcareLoginForm")))
            return BeeEcareLogin;
        // On the menu page the two texts give three outcomes. If the first text is absent the kind
        // is BeeMenu; if only the first is present it is BeeNoBalanceMenu; if both are present it
        // is BeeBalance.
        if (has(address, QStringLiteral("navigateMenu.do"))) {
            if (!has(html, QStringLiteral("Финансовая информация")))
                return BeeMenu;
            if (!has(html, QStringLiteral("Текущий баланс")))
                return BeeNoBalanceMenu;
            return BeeBalance;
        }
        if (has(address, QStringLiteral("OnLoadSubscriberProfileFilterAction.do")))
            return BeeFilter;
        if (has(address, QStringLiteral("SubscriberProfileFilterSwitchingAction.do")))
            return BeeProfile;
        return None;
    }

    int lightRules()
    {
        using namespace PageKind;
        // All light-site tests are case-sensitive, unlike most of set A.
        if (hasCase(address, QStringLiteral("logout.html")))
            return LightLogout;
        // A page counts as the menu only when it carries no "<!--[" tag at all. A tagged page with
        // the same jump call falls through to the tag rules below.
        if (!hasCase(html, QStringLiteral("<!--[")) && hasCase(html, QStringLiteral("jumpTo('_root/BAL')")))
            return LightMenu;
        if (hasCase(html, QStringLiteral("<!--[LIGHT_ENTER]-->")))
            return LightEnter;
        if (hasCase(html, QStringLiteral("<!--[LIGHT_INPUT]-->")))
            return LightInput;
        if (hasCase(html, QStringLiteral("<!--[Tarif]-->")))
            return LightTarif;
        if (hasCase(html, QStringLiteral("<!--[LIGHT_ERROR]-->"))) {
            // The pending text is what GetStringParam returns for the opening and closing
            // LIGHT_ERROR tags, with an empty last argument.
            pending(GetStringParam(html, QStringLiteral("<!--[LIGHT_ERROR]-->"),
                                   QStringLiteral("<!--[/LIGHT_ERROR]-->"), QString()));
            return PendingErrorKind;
        }
        return None;
    }

    // Rule set B: overrides whatever set A found; the first rule that matches decides.
    void ruleSetB()
    {
        using namespace PageKind;
        // Kind is a reference, so each branch below overwrites set A's kind. When no branch
        // matches, set A's kind stays.
        int &kind = result.kind;
        // The branches form one else-if chain, and the first match decides. Server and
        // authentication texts take precedence over a fired time-out. A fired time-out in turn
        // hides the wrong-password, blocked-user and database texts, and also the final is_account
        // rule.
        if (has(html, QStringLiteral("Internal Server Error")))
            kind = InternalServerError;
        else if (hasAny(html,
                        {u"Информация недоступна", u"омощник временно недоступен", u"Произошла неустранимая ошибка"}))
            kind = ServiceUnavailable;
        else if (hasAny(html, {u"too many connections,please try later", u"Server is too busy", u"технический сбой",
                               u"pagerror.gif"}))
            kind = ServiceUnavailable;
        else if (hasAny(html, {u"login error", u"Ошибка аутентификации", u"Введен неверный пароль",
                               u"Пароль не действителен или не задан"}))
            kind = AuthenticationError;
        else if (hasAny(html, {u"Данная услуга для Вас не доступна", u"Неправильный логин", u"Error 401"}))
            kind = AuthenticationError;
        else if (has(html, QStringLiteral("<!--[error]-->"))) {
            // The page's own text between the error tags becomes the pending text.
            pending(
                GetStringParam(html, QStringLiteral("<!--[error]-->"), QStringLiteral("<!--[/error]-->"), QString()));
            kind = PendingErrorKind;
        } else if (has(html, QStringLiteral("введён не 7-мизначный номер")))
            kind = AuthenticationError;
        else if (has(html, QStringLiteral("время сеанса истекло")) && has(address, QStringLiteral("function=")))
            kind = SessionExpired;
        else if (!ctx.timeOutEnabled)
            kind = TimedOut;
        // The second text is how Qt WebEngine reports an answer that is no well-formed XML.
        else if (hasAny(html, {u"The XML page cannot be displayed", u"This page contains the following errors:"}))
            kind = XmlAnswerError;
        else if (hasAny(html, {u"Пароль неверен", u"еправильный пароль"}))
            kind = WrongPassword;
        else if (has(html, QStringLiteral("пользователь заблокирован")))
            kind = UserBlocked;
        else if (has(html, QStringLiteral("Баланс не доступен"))) {
            // These two rules store a fixed text instead of one taken from the page.
            pending(QStringLiteral("Баланс не доступен"));
            kind = PendingErrorKind;
        } else if (has(html, QStringLiteral("Database stopped"))) {
            pending(QStringLiteral("База данных недоступна"));
            kind = PendingErrorKind;
        } else if (kind == None && has(address, QStringLiteral("is_account")))
            kind = Unrecognised;
    }

    const QString &html;
    const QString &address;
    const KindContext &ctx;
    KindResult result;
};

} // namespace

// The returned context keeps a pointer to the catalogue's host list and a lambda holding a pointer
// to the catalogue. The catalogue must therefore stay alive while the context is used.
KindContext KindContextFromCatalogue(const TOperatorCatalogue &catalogue)
{
    KindContext ctx;
    ctx.hosts = &catalogue.hosts();
    const TOperatorCatalogue *cat = &catalogue;
    ctx.entryLoginUrl = [cat](const QString &shortName) {
        // A missing entry gives an empty URL, which the iFon and light rules treat as no match.
        const TIssaUrlInfo *entry = cat->staticOperator(shortName);
        return entry ? entry->LoginURL : QString();
    };
    // Without this entry, the default short name from KindContext stays.
    if (const TIssaUrlInfo *bee = catalogue.staticOperator(QStringLiteral("BeeС")))
        ctx.beeCorpShortName = bee->ShortName;
    return ctx;
}

KindResult WhatKindOfFile(const QString &html, const QString &address, const KindContext &ctx)
{
    return guarded("TfrmWB.WhatKindOfFile", [&] {
        // The check comes before any rule because mark() dereferences ctx.hosts.
        if (!ctx.hosts)
            throw SdmError(QStringLiteral("Не заданы адреса сайтов операторов"));
        // The Rules object is a temporary that lives only for this call, so the references it
        // holds stay valid.
        return Rules(html, address, ctx).run();
    });
}

} // namespace sdm
