// Page classification: every rule of both rule sets, letter case where a rule has it, and
// the order in which overlapping rules decide.
#include "accounts/OperatorHosts.h"
#include "handoff/PageKinds.h"
#include "handoff/WhatKindOfFile.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;

namespace {

// This is the log-in address the context returns for the short name iFon. Rule A28 is expected to
// recognise it in any letter case.
const QString kIFonUrl = QStringLiteral("https://ifon.example.ru/Cabinet/Login.jsp");
// This is the address handed out for MgfML. The light rows build their addresses under its
// directory, and a page on another host is not treated as light.
const QString kLightUrl = QStringLiteral("https://light.example.ru/ML/index.html");

// The function stores a pointer to hosts, so that table must outlive each use of the returned
// context. Every test below uses the context within a single call.
KindContext context(const OperatorHosts &hosts, bool timeOutEnabled = true, const QString &lastHtml = QString())
{
    KindContext ctx;
    ctx.hosts = &hosts;
    // Short names other than iFon and MgfML get an empty address, so only those two entries have a
    // known log-in address in these tests.
    ctx.entryLoginUrl = [](const QString &shortName) {
        if (shortName == u"iFon")
            return kIFonUrl;
        if (shortName == u"MgfML")
            return kLightUrl;
        return QString();
    };
    // timeOutFired passes false here for a fired time-out; every other test keeps the default of
    // true.
    ctx.timeOutEnabled = timeOutEnabled;
    // This holds the text of the previous page, which sideEffectsOfRules uses to check what the
    // welcome page remembers.
    ctx.lastHtml = lastHtml;
    return ctx;
}

} // namespace

// Most checks are table rows. Each row gives page text, an address, the expected kind number and,
// for kind 88, the pending error text.
class TstWhatKindOfFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows are grouped by rule set. Pairs of rows show where a rule ignores or keeps letter case
    // and which of two overlapping rules wins.
    void classifies_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pendingError");

        // Site marks are read from a default host table, and classifies builds its own default
        // table. The rows therefore hold only while every default table has the same values.
        const OperatorHosts h;
        // A row without pending text stores an empty string. That value is compared only for the
        // pending-error kind, and every row that gives one expects 88.
        auto row
            = [](const char *name, const QString &html, const QString &address, int kind,
                 const QString &pending = QString()) { QTest::newRow(name) << html << address << kind << pending; };
        const QString none;
        // Rule set A, in its order.
        row("A1 t-mobile", none, "https://my.T-Mobile.com/acc", 1);
        row("A2 motiv mark", none, "https://lk." + h.value("SiteMotiv") + "/x", 2);
        // A3 upper-cases the mark before placing it in the page, so searching for the mark there
        // ignores letter case.
        row("A3 mobill in page", "<a href='http://" + h.value("SiteMobill").toUpper() + "'>", "x", 3);
        row("A4 alterphone", "<b>>ALTERPHONE<</b><!--[SkyE", "x", 32);
        row("A5 skyE", "<!--[SkyE_Abonent]-->", "x", 31);
        row("A6 iURL", "<iurl>http://a</iurl>", "x", 23);
        // A7 to A9 pass lower-case short names and still match. The A11 and A26 pairs show rules
        // that need the exact case and otherwise fall through to 0.
        row("A7 LanB no case", none, "lanb", 21);
        row("A8 SkyM2 no case", none, "skym2", 20);
        row("A9 MGTS any case", none, "mgts", 4);
        row("A10 SKYPE", none, "Skype", 5);
        row("A11 MtsLK", none, "MtsLK", 6);
        row("A11 mtslk has case", none, "mtslk", 0);
        row("A12 MtsIP", none, "MtsIP", 65);
        row("A13 MtsLkAndIp", none, "MtsLkAndIp", 7);
        row("A14 Beeline corporate entry", none, QStringLiteral("BeeС"), 8);
        row("A15 BeeNew", none, "BeeNew", 9);
        row("A16 Tele2", none, "TELE2", 10);
        row("A17 UTEL", none, "utel", 11);
        row("A18 Velcom", none, "Velcom", 12);
        row("A19 SkyP2", none, "SkyP2", 13);
        row("A20 MgfAll", none, "MgfAll", 34);
        // The row names say A21 and A22 are checked before A23, so MgfM2 and MgfLK keep their own
        // kinds instead of ending as 36.
        row("A21 MgfM2 before MgfM", none, "MgfM2", 35);
        row("A22 MgfLK before MgfM", none, "MgfLK", 38);
        row("A23 MgfM", none, "MgfM", 36);
        row("A24 MgfKV", none, "MgfKV", 30);
        row("A25 SkyP3", none, "SkyP3", 14);
        row("A26 Custom", none, "Custom", 22);
        row("A26 custom has case", none, "custom", 0);
        row("A27 IssaPlugin", none, "IssaPlugin", 24);
        // An upper-cased copy of the entry's log-in address still gives 54.
        row("A28 iFon address no case", none, kIFonUrl.toUpper(), 54);
        row("A29 iFon2", none, "iFon2", 55);
        // A30, A32 and A51 all give 65, the same kind as the MtsIP short name in A12.
        row("A30 person.gif", "<img src=person.gif>", "https://x.ru/", 65);
        row("A31 Tatarstan", none, "https://" + h.value("SiteMtsTatarstan") + "/x", 67);
        row("A31 Santel", none, "https://" + h.value("SiteSantel") + "/x", 67);
        row("A32 current balance", QStringLiteral("Актуальный баланс: 5"), "https://x.ru/", 65);
        // This host gives 66 only on login.php; its index.php falls through to 0.
        row("A33 BM Telecom log-in", none, "https://" + h.value("SiteBmTelecom") + "/login.php", 66);
        row("A33 BM Telecom elsewhere", none, "https://" + h.value("SiteBmTelecom") + "/index.php", 0);
        row("A34 dwarf", "dwarf", "x", 57);
        row("A35 SKYSPB", "skyspb", "x", 58);
        row("A36 Skylink Kuban", none, "https://" + h.value("SiteSkyKuban") + "/?Action=Balance", 64);
        row("A37 BALANCE_REC", "<BALANCE_REC>", "x", 56);
        row("A38 go2Page", "go2Page()", "https://x.ru/mobifon/personal/a", 52);
        // "go2Page()" on a personal address gives 52, while "go2page()" on a userdata/personal
        // address gives 51.
        row("A38 go2page has case", "go2page()", "https://x.ru/mobifon/userdata/personal", 51);
        row("A39 account info", "<input name=balance>", "https://x.ru/WWW/ACCOUNT_INFO", 39);
        row("A39 account info, quoted", "<input name=\"balance\">", "https://x.ru/WWW/ACCOUNT_INFO", 39);
        // The mark is followed by a path without a scheme, and this row gives kind 45, the same
        // kind as the A45 Ural page row.
        row("A40 old Ural", none, h.value("SiteMgfUralOld") + "/MGFEKT/WWW/ACCOUNT_INFO?x", 45);
        // These regional rows append ".ru" to the mark. The tray address and the plain site page
        // give different kinds, and for Sib, SZ and Centre the plain page gives 0.
        row("A41 DV tray", none, "https://" + h.value("SiteMgfDV") + ".ru/ROBOTS/SC_TRAY_INFO", 41);
        row("A41 DV page", none, "https://" + h.value("SiteMgfDV") + ".ru/", 40);
        row("A42 Sib tray", none, "https://" + h.value("SiteMgfSib") + ".ru/ROBOTS/SC_TRAY_INFO", 47);
        row("A42 Sib page", none, "https://" + h.value("SiteMgfSib") + ".ru/", 0);
        row("A43 Volga tray", none, "https://" + h.value("SiteMgfVolga") + ".ru/ROBOTS/SC_TRAY_INFO", 42);
        // The lower-case path gives 43 instead of the 42 of the upper-case tray address, so the
        // case of the path decides the kind here.
        row("A43 Volga tray_info lower case", none, "https://" + h.value("SiteMgfVolga") + ".ru/robots/sc_tray_info",
            43);
        row("A44 MgfVolgaXML", none, "MgfVolgaXML", 42);
        row("A45 Ural tray", none, "https://" + h.value("SiteMgfUral") + ".ru/ROBOTS/SC_TRAY_INFO", 44);
        row("A45 Ural page", none, "https://" + h.value("SiteMgfUral") + ".ru/", 45);
        row("A46 SZ tray", none, "https://" + h.value("SiteMgfSZ") + ".ru/TRAY_INFO", 46);
        row("A46 SZ page", none, "https://" + h.value("SiteMgfSZ") + ".ru/", 0);
        row("A47 Centre tray", none, "https://" + h.value("SiteMgfCentr") + ".ru/TRAY_INFO", 48);
        row("A47 Centre page", none, "https://" + h.value("SiteMgfCentr") + ".ru/", 0);
        row("A48 Mgsm", none, "https://" + h.value("SiteMgsm") + "/", 49);
        // As the row name says, the shop address is decided before the Centre rule would take it
        // as kind 50.
        row("A49 Centre shop before Centre", none, "https://" + h.value("SiteMgfCenterShop") + "/", 53);
        row("A50 Centre", none, "https://" + h.value("SiteMgfCenter") + "/", 50);
        row("A51 product view", none, "https://x.ru/Product-View.aspx", 65);
        row("A51 product 2 view", none, "https://x.ru/product-2-view.aspx", 65);
        row("A52 account status", none, "https://x.ru/account-status.aspx", 28);
        // "mobnum" alone would give 26 through A62, but an is_login address ends set A first, so
        // the result is 0.
        row("A53 is_login ends set A", "mobnum", "https://x.ru/is_login", 0);
        row("A55 error text", QStringLiteral("Произошла ошибка"), "x", 72);
        row("A56 waiting", QStringLiteral("Ожидание входа в систему"), "x", 69);
        // The shortened waiting text counts only on main.aspx, while the full phrase in the row
        // above counts anywhere.
        row("A56 waiting on main.aspx", QStringLiteral("Ожидание входа в ..."), "https://x.ru/main.aspx", 69);
        row("A56 waiting elsewhere", QStringLiteral("Ожидание входа в ..."), "https://x.ru/a.aspx", 0);
        row("A56 getting information", QStringLiteral("Получение информации. Подождите пожалуйста"), "x", 69);
        row("A56 checking password", QStringLiteral("Идет проверка пароля"), "x", 69);
        row("A57 session ended", QStringLiteral("Сеанс работы с системой завершен"), "x", 71);
        row("A58 old Beeline log-in", "<input name=_ctl0:tbLogin>", "https://x.ru/main.aspx", 68);
        row("A58 old Beeline log-in, quoted", "<input name=\"_ctl0:tbLogin\">", "https://x.ru/main.aspx", 68);
        row("A59 old Beeline account", QStringLiteral("Сотовый номер"), "https://x.ru/main.aspx", 70);
        row("A60 Pirelux", "Pirelux", "x", 83);
        // The AstraGSM mark matches only as the whole address, in any letter case; with a path
        // appended the result is 0.
        row("A61 AstraGSM equals no case", none, h.value("SiteAstraGsm").toUpper(), 25);
        row("A61 AstraGSM with a path", none, h.value("SiteAstraGsm") + "index.php", 0);
        row("A61 SMARTS Ivanovo", none, "https://" + h.value("SiteSmartsIvanovo") + "/x", 25);
        row("A62 mobnum", "<input name=mobnum>", "x", 26);
        row("A62 phone field on .aspx", "ctl00$MainContent$tbPhoneNumber", "https://x.ru/default.aspx", 26);
        row("A62 phContent", "ctl00$phContent$tbPhoneNumber", "x", 26);
        row("A63 welcome", none, "https://x.ru/Welcome.aspx", 27);
        row("A64 login.php", "<form action=login.php>", "x", 33);
        row("A65 program form", "Submit Form For Saldomir", "x", 59);
        row("A66 kyivstar", none, "https://my.kyivstar.ua/", 63);
        row("A67 SHGSM", "SHGSM", "x", 60);
        row("A68 YAROSLAVL_GSM", "YAROSLAVL_GSM", "x", 61);
        row("nothing", "<html><body>hello</body></html>", "https://x.ru/", 0);

        // Beeline corporate site rules.
        const QString bee = "https://" + h.value("SiteBeeRu");
        // The corporate-site rows use addresses under the SiteBeeRu mark, except the e-care log-in
        // and profile rows, which use two other marks.
        row("Bee services", none, bee + "/VIPLoadPrepaidCtnServiceManagementAction.do", 78);
        row("Bee financial", none, bee + "/VIPLoadPrepaidCtnFinancialInfoAction.do", 80);
        row("Bee sum on balance", QStringLiteral("Сумма на балансе: 5"), bee + "/x", 77);
        row("Bee refreshed", none, bee + "/vip/prepaid/refreshedPrepaidBalance.jsp", 79);
        row("Bee e-care log-in", "EcareLoginForm", "https://" + h.value("SiteBeeUa") + "/", 73);
        row("Bee menu", none, bee + "/navigateMenu.do", 74);
        // On the menu address, no text gives 74, the heading alone gives 81, and the heading
        // together with the current-balance text gives 82.
        row("Bee menu no balance", QStringLiteral("Финансовая информация"), bee + "/navigateMenu.do", 81);
        row("Bee balance", QStringLiteral("Финансовая информация Текущий баланс"), bee + "/navigateMenu.do", 82);
        row("Bee filter", none, bee + "/OnLoadSubscriberProfileFilterAction.do", 75);
        row("Bee profile", none, "https://" + h.value("SiteBeeKz") + "/SubscriberProfileFilterSwitchingAction.do", 76);
        // A lower-case error text on this site stays 0, while the capitalised text in A55 gives
        // 72.
        row("Bee other", QStringLiteral("произошла ошибка"), bee + "/other.do", 0);

        // Light self-service rules: the site root of the entry's log-in address.
        const QString light = QStringLiteral("https://light.example.ru/ML/");
        // Logout matches only in lower case, so the upper-case address in the next row gives 0.
        row("light logout", none, light + "logout.html", 19);
        row("light LOGOUT has case", none, light + "LOGOUT.HTML", 0);
        row("light menu", "jumpTo('_root/BAL')", light + "m.html", 16);
        // When the page has both the enter marker and the menu script, the enter marker wins.
        row("light enter wins over menu", "<!--[LIGHT_ENTER]--> jumpTo('_root/BAL')", light + "m.html", 15);
        row("light input", "<!--[LIGHT_INPUT]-->", light + "i.html", 17);
        row("light tarif", "<!--[Tarif]-->", light + "t.html", 18);
        // The pending text is the marked block with its tags removed, so the bold word and the
        // rest join as one phrase.
        row("light error", QStringLiteral("<!--[LIGHT_ERROR]--><b>Неверный</b> пароль<!--[/LIGHT_ERROR]-->"),
            light + "e.html", 88, QStringLiteral("Неверный пароль"));
        row("light other", "<!--[tarif]-->", light + "t.html", 0);
        row("light other host", "<!--[Tarif]-->", "https://light2.example.ru/t.html", 0);

        // Rule set B overrides rule set A.
        row("B1 server error over a log-in form", "Internal Server Error <input name=mobnum>", "x", 84);
        row("B2 unavailable", QStringLiteral("Помощник временно недоступен"), "x", 85);
        // Busy text on an MgfLK address gives 85 instead of the 38 from A22.
        row("B3 busy", "Server is too busy", "MgfLK", 85);
        row("B3 pagerror", "<img src=pagerror.gif>", "x", 85);
        row("B4 login error", "Login Error", "x", 87);
        row("B4 wrong password entered", QStringLiteral("Введен неверный пароль"), "x", 87);
        row("B5 error 401", "Error 401", "x", 87);
        row("B6 error marker", QStringLiteral("<!--[error]--><b>Нет доступа</b><!--[/error]-->"), "x", 88,
            QStringLiteral("Нет доступа"));
        row("B7 seven digits", QStringLiteral("введён не 7-мизначный номер"), "x", 87);
        row("B8 session expired", QStringLiteral("Время сеанса истекло"), "https://x.ru/?function=a", 89);
        // B8 needs "function=" in the address; without it the same text gives 0.
        row("B8 needs function=", QStringLiteral("Время сеанса истекло"), "https://x.ru/", 0);
        row("B10 XML page", "The XML page cannot be displayed", "MgfM", 91);
        row("B10 XML errors of this browser", "<h3>This page contains the following errors:</h3>", "x", 91);
        row("B11 password wrong", QStringLiteral("Пароль неверен"), "x", 92);
        row("B11 incorrect password", QStringLiteral("Неправильный пароль"), "x", 92);
        row("B12 blocked", QStringLiteral("Пользователь заблокирован"), "x", 93);
        row("B13 balance unavailable", QStringLiteral("Баланс не доступен"), "x", 88,
            QStringLiteral("Баланс не доступен"));
        // B14 reports a fixed pending text instead of words from the page, unlike B13, which
        // passes on the text it found.
        row("B14 database stopped", "Database stopped", "x", 88, QStringLiteral("База данных недоступна"));
        // B15 turns an is_account page into 86 only when no other rule matched; with mobnum
        // present, the 26 from A62 stays.
        row("B15 is_account unrecognised", none, "https://x.ru/is_account", 86);
        row("B15 only when nothing found", "mobnum", "https://x.ru/is_account", 26);
    }
    // Each row gets a fresh default host table and a context with the time-out enabled.
    void classifies()
    {
        QFETCH(QString, html);
        QFETCH(QString, address);
        QFETCH(int, kind);
        QFETCH(QString, pendingError);
        const OperatorHosts hosts;
        const KindResult r = WhatKindOfFile(html, address, context(hosts));
        QCOMPARE(r.kind, kind);
        // Pending text is compared only for the pending-error kind, and the flag saying there is
        // pending text must be set as well.
        if (kind == PageKind::PendingErrorKind) {
            QVERIFY(r.hasPendingError);
            QCOMPARE(r.pendingError, pendingError);
        }
    }

    // A fired time-out makes every page kind 90 unless rules 1 to 8 of set B came first.
    void timeOutFired_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("kind");
        // With the time-out enabled, "mobnum" would give 26; here it gives 90.
        QTest::newRow("ordinary page") << "mobnum" << 90;
        QTest::newRow("server error first") << "Internal Server Error" << 84;
        // This authentication text gives 87, so the time-out does not replace it.
        QTest::newRow("authentication first") << QStringLiteral("Ошибка аутентификации") << 87;
        QTest::newRow("error marker first") << "<!--[error]-->x<!--[/error]-->" << 88;
        // B11 would give 92 with the time-out enabled, but it comes after the rules that win over
        // the time-out, so the result is 90.
        QTest::newRow("before wrong password") << QStringLiteral("Пароль неверен") << 90;
    }
    void timeOutFired()
    {
        QFETCH(QString, html);
        QFETCH(int, kind);
        const OperatorHosts hosts;
        // A plain address is used so that only the page text and the fired time-out decide the
        // kind.
        QCOMPARE(WhatKindOfFile(html, "https://x.ru/", context(hosts, false)).kind, kind);
    }

    void sideEffectsOfRules()
    {
        const OperatorHosts hosts;
        // The welcome page remembers that the services are on the second product page.
        KindResult r = WhatKindOfFile(QString(), "https://x.ru/welcome.aspx",
                                      context(hosts, true, "<a href=product-2-view.aspx>"));
        QCOMPARE(r.kind, 27);
        // The link to the second product page, found in the previous page's text, sets
        // setUseProductView2.
        QVERIFY(r.setUseProductView2);
        // The same link in upper case leaves the flag unset, so the search in lastHtml keeps
        // letter case.
        r = WhatKindOfFile(QString(), "https://x.ru/welcome.aspx",
                           context(hosts, true, "<a href=PRODUCT-2-VIEW.aspx>"));
        QVERIFY(!r.setUseProductView2);

        // The statistics site's default page leads to its balance page and stays kind 0.
        r = WhatKindOfFile(QString(), "http://" + hosts.value("SiteSkyKuban") + ":8080/index.php?Action=Default",
                           context(hosts));
        QCOMPARE(r.kind, 0);
        QCOMPARE(r.navigateNoCache, "http://" + hosts.value("SiteSkyKuban") + ":8080/?Action=GetBalance");
    }

    void siteMarksComeFromTheHostsTable()
    {
        OperatorHosts hosts;
        hosts.setValue("SiteMgfVolga", "127.0.0.1:18000");
        // The Volga mark is replaced by a host:port value, and the tray address on that host then
        // gives 42. This shows the rules read marks from the table at call time.
        QCOMPARE(WhatKindOfFile(QString(), "http://127.0.0.1:18000/ROBOTS/SC_TRAY_INFO", context(hosts)).kind, 42);
        // A mark overridden to nothing matches no page.
        hosts.setValue("SiteMotiv", QString());
        // With SiteMotiv emptied, an unrelated address is not taken as the A2 page.
        QCOMPARE(WhatKindOfFile(QString(), "http://anything/", context(hosts)).kind, 0);
    }

    void errorsCarryTheRoutineName()
    {
        // A default context has no host table, and WhatKindOfFile must throw SdmError instead of
        // returning a kind.
        KindContext ctx;
        try {
            WhatKindOfFile("x", "y", ctx);
            // This is reached only if the call returned without throwing.
            QFAIL("no hosts table must raise");
        } catch (const SdmError &e) {
            // The message starts with the routine name and the separator before any detail.
            QVERIFY(e.message().startsWith("TfrmWB.WhatKindOfFile -- > "));
        }
    }
};

// The generated main uses a non-GUI application object and runs every private slot as a test.
QTEST_GUILESS_MAIN(TstWhatKindOfFile)
#include "tst_whatkindoffile.moc"
