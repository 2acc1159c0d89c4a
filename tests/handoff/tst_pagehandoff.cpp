// The display-free steps of the page hand-off: kinds decided by options and permanent
// errors, the page as it is kept, the page limit, error kinds, page files, services store.
#include "accounts/OperatorCatalogue.h"
#include "accounts/OperatorHosts.h"
#include "accounts/UslugiOnStore.h"
#include "handoff/DebugPages.h"
#include "handoff/HandoffServices.h"
#include "handoff/PageHandoff.h"
#include "handoff/PageKinds.h"
#include "handoff/PageSteps.h"
#include "handoff/PageText.h"
#include "handoff/WhatKindOfFile.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QDir>
#include <QtTest>

using namespace sdm;

namespace {

// The space and the # make the URL-encoded form (Pa%20ss%231) differ from the raw one. The masking
// checks below make sure neither form survives.
const QString kPassword = QStringLiteral("Pa ss#1");
const QDateTime kNow(QDate(2026, 12, 12), QTime(10, 0, 0));

// The last URL carries the password encoded and the cookies carry it raw. The data folder is empty
// unless a test passes one, and now fixes the names of the log files.
PageSessionInfo sessionInfo(const QString &dataDir = QString())
{
    PageSessionInfo info;
    info.lastUrl
        = QStringLiteral("https://sg.example.ru/ROBOTS/SC_TRAY_INFO?X_Username=9161234567&X_Password=Pa%20ss%231");
    info.lastCookies = QStringLiteral("JSESSIONID=abc; pw=Pa ss#1");
    info.password = kPassword;
    info.dataDir = dataDir;
    info.now = kNow;
    return info;
}

} // namespace

class TstPageHandoff : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a page kind, the two options, the answer of the services-due callback and the
    // kind expected after DecideKind. For example, 27 becomes 65 only with the first-page option,
    // and 80 stays 80 only when services are due, otherwise becoming 78. Kind 42 is untouched even
    // with both options on.
    void optionDrivenKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("firstPage");
        QTest::addColumn<bool>("onlyBalance");
        QTest::addColumn<bool>("servicesDue");
        QTest::addColumn<int>("result");
        QTest::newRow("welcome stays") << 27 << false << false << true << 27;
        QTest::newRow("welcome parsed at once") << 27 << true << false << true << 65;
        QTest::newRow("account status, services due") << 28 << false << false << true << 28;
        QTest::newRow("account status, services not due") << 28 << false << false << false << 65;
        QTest::newRow("refreshed balance") << 79 << false << false << false << 79;
        QTest::newRow("refreshed balance, balance only") << 79 << false << true << true << 78;
        QTest::newRow("financial info, services due") << 80 << false << false << true << 80;
        QTest::newRow("financial info, not due") << 80 << false << false << false << 78;
        QTest::newRow("other kinds untouched") << 42 << true << true << false << 42;
    }
    void optionDrivenKinds()
    {
        QFETCH(int, kind);
        QFETCH(bool, firstPage);
        QFETCH(bool, onlyBalance);
        QFETCH(bool, servicesDue);
        QFETCH(int, result);
        HandoffSettings s;
        s.mtsGetBalanceFromFirstPage = firstPage;
        s.beelineOnlyBalance = onlyBalance;
        ReceivedPage p("x", "x", "a");
        p.kind = kind;
        TIssa record;
        // Whether services are due is asked through a callable, here one that returns the row's
        // value.
        DecideKind(p, record, s, [&] { return servicesDue; });
        QCOMPARE(p.kind, result);
    }

    // A page whose html equals kPermanentErrorPage turns into kind 88 and fails the request with
    // RequestFailedUser. The page text is held in pendingError for ApplyErrorKind to use later.
    void permanentErrorPage()
    {
        TIssa record;
        record.RequestState = RequestRunning;
        ReceivedPage p(kPermanentErrorPage, QStringLiteral("Неверный код региона"), "x");
        p.kind = 26;
        DecideKind(p, record, HandoffSettings(), {});
        QCOMPARE(p.kind, 88);
        QCOMPARE(record.RequestState, quint8(RequestFailedUser));
        QCOMPARE(p.pendingError, QStringLiteral("Неверный код региона"));
        // Only the exact text.
        ReceivedPage q(QStringLiteral("permanenterror"), "t", "x");
        // A fresh ReceivedPage starts at kind 0, and a near match leaves it at 0.
        DecideKind(q, record, HandoffSettings(), {});
        QCOMPARE(q.kind, 0);
    }

    // Each row gives the kind, the html, the viewer text and the expected kept page. An ordinary
    // kind keeps the html unchanged. Kind 35 escapes the html inside a pre block with CR LF lines
    // and ignores the text. Kind 42 uses the viewer text without kXmlViewerHeader and its blank
    // line, and the ampersand comes out as &amp;amp;.
    void keptPageText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("page");
        const QString viewerText = kXmlViewerHeader + "\n\n<A>\n<B>1 & 2</B>\n</A>";
        QTest::newRow("ordinary page") << 26 << "<p>\"a\"</p>"
                                       << ""
                                       << "<p>\"a\"</p>";
        QTest::newRow("preformatted, not from text") << 35 << "<A>1 & 2</A>"
                                                     << "ignored"
                                                     << "<pre>\r\n&lt;A&gt;1 &amp; 2&lt;/A&gt;\r\n</pre>";
        QTest::newRow("XML from the viewer text")
            << 42 << "<html>viewer</html>" << viewerText
            << "<pre>\r\n&lt;A&gt;\r\n&lt;B&gt;1 &amp;amp; 2&lt;/B&gt;\r\n&lt;/A&gt;\r\n</pre>";
    }
    void keptPageText()
    {
        QFETCH(int, kind);
        QFETCH(QString, html);
        QFETCH(QString, text);
        QFETCH(QString, page);
        ReceivedPage p(html, text, "x");
        p.kind = kind;
        TIssa record;
        PrepareAndKeepPage(p, record, HandoffSettings(), sessionInfo());
        QCOMPARE(p.page, page);
        QCOMPARE(record.Pages.size(), 1);
        // The kept entry is the page, then "\n\r\n\r", then a comment that starts with the
        // session's last URL.
        QVERIFY(record.Pages.first().startsWith(page + "\n\r\n\r<!-- https://sg.example.ru/"));
    }

    void xmlKindsGiveTheAnswerToTheParser()
    {
        // The working html of an XML-from-text kind is the answer itself, from the captured page.
        const QString outer
            = QString::fromUtf8(sdmtest::readBytes(sdmtest::dataPath("handoff/viewer_cp1251.outer.html")));
        const QString inner
            = QString::fromUtf8(sdmtest::readBytes(sdmtest::dataPath("handoff/viewer_cp1251.inner.txt")));
        // The test data holds the outer html and the inner viewer text captured for the same page.
        ReceivedPage p(outer, inner, "https://sg-volga.megafon.ru/ROBOTS/SC_TRAY_INFO");
        p.kind = PageKind::MegafonVolgaTray;
        TIssa record;
        PrepareAndKeepPage(p, record, HandoffSettings(), sessionInfo());
        // For this kind the parser gets the XML answer itself, so the working html starts at the
        // TRAY_INFO element rather than at the viewer's page.
        QVERIFY(p.workingHtml.startsWith(QStringLiteral("<TRAY_INFO>")));
        QVERIFY(p.workingHtml.contains(QStringLiteral("<BALANCE>123.45</BALANCE>")));
        QVERIFY(!record.Pages.first().contains("s3cr"));
    }

    // With saveUrlAndCookies on, the URL and the cookies are kept as comments. In both places the
    // password, encoded in the URL and raw in the cookie, is replaced by ten asterisks.
    void commentsAreMaskedAndPagesSkipped()
    {
        HandoffSettings s;
        s.saveUrlAndCookies = true;
        TIssa record;
        ReceivedPage p("<p>x</p>", "", "x");
        p.kind = 26;
        PrepareAndKeepPage(p, record, s, sessionInfo());
        const QString kept = record.Pages.first();
        QVERIFY(kept.contains(
            "<!-- URL: https://sg.example.ru/ROBOTS/SC_TRAY_INFO?X_Username=9161234567&X_Password=********** -->"));
        QVERIFY(kept.contains("<!-- Cookies: JSESSIONID=abc; pw=********** -->"));
        QVERIFY(!kept.contains("Pa ss") && !kept.contains("Pa%20ss"));

        // Not kept: kinds 20 and 59, an empty page, a page with an empty body.
        for (int kind : {20, 59}) {
            ReceivedPage q("<p>x</p>", "", "x");
            q.kind = kind;
            PrepareAndKeepPage(q, record, HandoffSettings(), sessionInfo());
            QVERIFY(!q.kept);
        }
        ReceivedPage empty("", "", "x");
        PrepareAndKeepPage(empty, record, HandoffSettings(), sessionInfo());
        ReceivedPage blank("<HTML><BODY></BODY></HTML>", "", "x");
        PrepareAndKeepPage(blank, record, HandoffSettings(), sessionInfo());
        QCOMPARE(record.Pages.size(), 1);
    }

    // Fifteen kept entries are allowed (the one left from before the round counts); the
    // sixteenth ends the query.
    void pageLimit()
    {
        // The record starts with one entry, and the loop adds fourteen more (i from 2 to 15) to
        // reach fifteen. Each call leaves the kind at 0, so the query goes on.
        TIssa record;
        record.Pages << "left from before";
        for (int i = 2; i <= 15; ++i) {
            ReceivedPage p(QStringLiteral("<p>%1</p>").arg(i), "", "x");
            PrepareAndKeepPage(p, record, HandoffSettings(), sessionInfo());
            QCOMPARE(p.kind, 0);
        }
        QCOMPARE(record.Pages.size(), 15);
        // The sixteenth page sets kind 88 and RequestFailedUser. ApplyErrorKind then turns its
        // pending text into the page-limit message.
        ReceivedPage p("<p>16</p>", "", "x");
        PrepareAndKeepPage(p, record, HandoffSettings(), sessionInfo());
        QCOMPARE(p.kind, 88);
        QCOMPARE(record.RequestState, quint8(RequestFailedUser));
        ApplyErrorKind(record, p.kind, p.pendingError);
        QCOMPARE(
            record.ErrorMsg,
            QStringLiteral("Загружено слишком много страниц (>15). Возможно, Интернет-сервис некорректно работает!"));
    }

    // Kinds 84 to 93 each map to a fixed message and a state of 2 or 3. Kinds 89 and 90 share a
    // message, and only 88 takes the text passed in.
    void errorKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("state");
        QTest::newRow("84") << 84 << "Internal Server Error" << 2;
        QTest::newRow("85") << 85 << QStringLiteral("система временно недоступна") << 2;
        QTest::newRow("86") << 86 << QStringLiteral("Неопознанная ошибка. Просмотрите загруженные страницы.") << 2;
        QTest::newRow("87") << 87 << QStringLiteral("Ошибка аутентификации") << 3;
        QTest::newRow("88") << 88 << QStringLiteral("текст правила") << 3;
        QTest::newRow("89") << 89 << QStringLiteral("Время сеанса истекло") << 2;
        QTest::newRow("90") << 90 << QStringLiteral("Время сеанса истекло") << 2;
        QTest::newRow("91") << 91 << QStringLiteral("Ошибка в XML ответе.") << 2;
        QTest::newRow("92") << 92 << QStringLiteral("Пароль неверен!") << 3;
        QTest::newRow("93") << 93 << QStringLiteral("Пользователь заблокирован!") << 3;
    }
    void errorKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, state);
        TIssa record;
        record.Balance = Money::fromDouble(12.5);
        ApplyErrorKind(record, kind, QStringLiteral("текст правила"));
        QCOMPARE(record.ErrorMsg, message);
        QCOMPARE(int(record.RequestState), state);
        // Applying an error kind sets only the message and the state; the balance already on the
        // record stays.
        QCOMPARE(record.Balance, Money::fromDouble(12.5));
        // Every error kind in this table is outside the completion set.
        QVERIFY(IsErrorKind(kind) && !IsCompletionKind(kind));
    }

    void kindSets()
    {
        // The sets that change the hand-off; a few members and neighbours of each.
        QVERIFY(IsCompletionKind(18) && !IsCompletionKind(15) && !IsCompletionKind(19));
        // 24 is both a completion kind and, below, a preformatted kind, so the sets can overlap.
        QVERIFY(IsCompletionKind(22) && !IsCompletionKind(23) && IsCompletionKind(24) && !IsCompletionKind(25));
        QVERIFY(!IsCompletionKind(52) && IsCompletionKind(53) && !IsCompletionKind(59) && !IsCompletionKind(62));
        QVERIFY(IsCompletionKind(70) && !IsCompletionKind(71) && IsCompletionKind(76) && !IsCompletionKind(77));
        QVERIFY(IsCompletionKind(78) && IsCompletionKind(82) && IsCompletionKind(83) && !IsCompletionKind(0));
        // 83 is both an XML-from-text kind and a completion kind, while 34 and 35 are preformatted
        // only.
        QVERIFY(IsXmlFromTextKind(30) && !IsXmlFromTextKind(34) && !IsXmlFromTextKind(35) && IsXmlFromTextKind(83));
        QVERIFY(IsPreformattedKind(24) && IsPreformattedKind(34) && IsPreformattedKind(35) && !IsPreformattedKind(30));
    }

    // The debug flag is just the presence of the file at DebugFlagPath, even an empty one. With
    // saveLogFiles and the flag on, one call writes a log file named from now (kNow gives
    // 26-12-12_10-00-00-000.html), HtmlSource.html, AllPages.html and a Page_N.html for each kept
    // entry. All of them are in cp1251 and have the password masked.
    void pageFiles()
    {
        sdmtest::TempWorkDir dir;
        QVERIFY(!DebugFlagExists(dir.path()));
        sdmtest::writeBytes(DebugFlagPath(dir.path()), "");
        QVERIFY(DebugFlagExists(dir.path()));

        HandoffSettings s;
        s.saveLogFiles = true;
        PageSessionInfo info = sessionInfo(dir.path());
        info.debugFlag = DebugFlagExists(dir.path());
        TIssa record;
        record.Pages << QStringLiteral("первая");
        ReceivedPage p(QStringLiteral("<input value=\"Pa ss#1\">Баланс"), "", "x");
        PrepareAndKeepPage(p, record, s, info);

        const QString log = dir.file("26-12-12_10-00-00-000.html");
        QVERIFY(QFile::exists(log));
        QCOMPARE(fromCp1251(sdmtest::readBytes(log)), QStringLiteral("<input value=\"**********\">Баланс"));
        QCOMPARE(fromCp1251(sdmtest::readBytes(dir.file("HtmlSource.html"))),
                 QStringLiteral("<input value=\"**********\">Баланс"));
        const QString all = fromCp1251(sdmtest::readBytes(dir.file("AllPages.html")));
        // AllPages.html joins the kept entries with CR LF, starting with the entry that was there
        // before.
        QVERIFY(all.startsWith(QStringLiteral("первая\r\n<input value=\"**********\">Баланс")));
        QCOMPARE(fromCp1251(sdmtest::readBytes(dir.file("Page_1.html"))), QStringLiteral("первая"));
        // Two kept entries give Page_1 and Page_2 and nothing beyond.
        QVERIFY(QFile::exists(dir.file("Page_2.html")));
        QVERIFY(!QFile::exists(dir.file("Page_3.html")));
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QVERIFY2(!fromCp1251(sdmtest::readBytes(dir.file(name))).contains("Pa ss"), qPrintable(name));

        // A folder that cannot be written gives the routine's error.
        try {
            // Writing into a missing folder throws an SdmError whose message starts with the
            // routine name.
            SaveDebugPages(dir.file("missing/sub"), "x", {}, QString());
            QFAIL("writing into a missing folder must fail");
        } catch (const SdmError &e) {
            QVERIFY(e.message().startsWith("TfrmWB.SaveDebugPages -- > "));
        }
    }

    // Stored times use the yyyyMMddhhmmss form, read against kNow (2026-12-12 10:00). Column 0
    // never makes services due, and no stored time always does. 23 hours ago is not due, but
    // exactly 24 hours ago or a time a day in the future is. A wrong length or a non-digit makes
    // them due and fills the reason.
    void servicesDue_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("due");
        QTest::addColumn<bool>("problem");
        QTest::newRow("column hidden") << 0 << "" << false << false;
        QTest::newRow("never requested") << 1 << "" << true << false;
        QTest::newRow("greyed, never requested") << 2 << "" << true << false;
        QTest::newRow("an hour ago") << 1 << "20261212090000" << false << false;
        QTest::newRow("23 hours ago") << 1 << "20261211110000" << false << false;
        QTest::newRow("a day ago") << 1 << "20261211100000" << true << false;
        QTest::newRow("in the future by a day") << 1 << "20261213100000" << true << false;
        QTest::newRow("wrong length") << 1 << "2026121109" << true << true;
        QTest::newRow("no date") << 1 << "2026x211100000" << true << true;
    }
    void servicesDue()
    {
        QFETCH(int, column);
        QFETCH(QString, stored);
        QFETCH(bool, due);
        QFETCH(bool, problem);
        sdmtest::TempWorkDir dir;
        if (!stored.isEmpty())
            sdmtest::writeBytes(dir.file("UslugiOn.ini"), "[LastRequest]\r\n9161234567=" + stored.toLatin1() + "\r\n");
        UslugiOnStore store(dir.file("UslugiOn.ini"));
        store.load();
        QString why;
        QCOMPARE(NeedServicesRefresh("9161234567", column, store, kNow, &why), due);
        QCOMPARE(!why.isEmpty(), problem);
    }

    // On any page other than the services pages, the services of before replace the parsed ones
    // and nothing is written. On a services page the list is stored with the time and removed from
    // the record, while the short UslugiOn summary stays.
    void servicesKeptOrRestored()
    {
        sdmtest::TempWorkDir dir;
        UslugiOnStore store(dir.file("UslugiOn.ini"));
        store.load();
        TIssa before;
        before.UslugiOn = "[3]";
        before.UslugiOnText = "old";
        const QString list = QStringLiteral(
            "<Services "
            "format=\"MTS\">\r\n<S><Name>Гудок</Name><DateOn>01.01.2026</DateOn><Cost>1.5</Cost></S>\r\n</Services>");

        // A page without services: the services of before come back.
        TIssa record;
        record.UslugiOn = "";
        record.UslugiOnText = "";
        KeepServicesAfterParse(record, before, "https://ihelper.mts.ru/selfcare/account-status.aspx", "9161234567",
                               store, kNow);
        QCOMPARE(record.UslugiOn, QStringLiteral("[3]"));
        QCOMPARE(record.UslugiOnText, QStringLiteral("old"));
        // Restoring writes nothing, so the store's file is never created.
        QVERIFY(!QFile::exists(dir.file("UslugiOn.ini")));

        // The services page: the list goes to the store and the file, and leaves the record.
        for (const QString &url :
             {QStringLiteral("https://ihelper.mts.ru/selfcare/Product-2-View.aspx"),
              QStringLiteral("https://uslugi.beeline.ru/VIPLoadPrepaidCtnServiceManagementAction.do")}) {
            record.UslugiOn = "1.50 [1/1]";
            record.UslugiOnText = list;
            KeepServicesAfterParse(record, before, url, "9161234567", store, kNow);
            QCOMPARE(record.UslugiOn, QStringLiteral("1.50 [1/1]"));
            QVERIFY(record.UslugiOnText.isEmpty());
            UslugiOnStore reread(dir.file("UslugiOn.ini"));
            reread.load();
            // The time of the request is kNow in the store's yyyyMMddhhmmss form.
            QCOMPARE(reread.lastRequestText("9161234567"), QStringLiteral("20261212100000"));
            QCOMPARE(reread.services("9161234567"), list);
            // The file is removed so the next URL must write it again on its own.
            QFile::remove(dir.file("UslugiOn.ini"));
        }
        // The Beeline test has letter case.
        record.UslugiOnText = list;
        KeepServicesAfterParse(record, before, "https://uslugi.beeline.ru/viploadprepaidctnservicemanagementaction.do",
                               "9161234567", store, kNow);
        // The all-lowercase address is not taken as the services page, so the parsed list is
        // replaced by the old text even though it was not empty.
        QCOMPARE(record.UslugiOnText, QStringLiteral("old"));
    }

    void mtsAssistantSteps()
    {
        const OperatorHosts hosts;
        const QString by = hosts.value("SiteMtsBy");
        // The tariffs step needs kind 65, the exact account-status address on the Belarus host and
        // the option on. The third call shows that the address is matched with its letter case.
        QVERIFY(WantsMtsBelarusTariffs(65, by + "/account-status.aspx", true, hosts));
        QVERIFY(!WantsMtsBelarusTariffs(65, by + "/account-status.aspx", false, hosts));
        QVERIFY(!WantsMtsBelarusTariffs(65, by + "/Account-Status.aspx", true, hosts));
        QCOMPARE(MtsBelarusTariffsUrl(hosts), by + "/tariffs-and-services.aspx");

        // The dynamic balance is needed for kind 65 when the button id is there and the
        // capitalised balance word is not. A lowercase balance word does not count, as
        // HasMtsBalanceText also shows.
        QVERIFY(NeedsMtsDynamicBalance(65, "<input id=ctl00_placer_btnBillingStatus>"));
        QVERIFY(!NeedsMtsDynamicBalance(65, QStringLiteral("ctl00_placer_btnBillingStatus Баланс")));
        QVERIFY(NeedsMtsDynamicBalance(65, QStringLiteral("ctl00_placer_btnBillingStatus баланс")));
        QVERIFY(!NeedsMtsDynamicBalance(27, "ctl00_placer_btnBillingStatus"));
        QVERIFY(HasMtsBalanceText(QStringLiteral("Кредитный баланс"))
                && !HasMtsBalanceText(QStringLiteral("кредитный баланс")));

        // The last path segment becomes account-status.aspx and the query is dropped, while the
        // rest of the path keeps its case. An address ending in a slash gives an empty string.
        QCOMPARE(MtsAccountStatusUrl("https://ihelper.mts.ru/SelfCare/Welcome.aspx?x=1"),
                 QStringLiteral("https://ihelper.mts.ru/SelfCare/account-status.aspx"));
        QCOMPARE(MtsAccountStatusUrl("https://ihelper.mts.ru/selfcare/"), QString());
        // The account-status page is found in any letter case. The flag picks product-2-view over
        // product-view, and the new segment is always lowercase.
        QCOMPARE(MtsServicesUrl("https://ihelper.mts.ru/selfcare/account-status.aspx", false),
                 QStringLiteral("https://ihelper.mts.ru/selfcare/product-view.aspx"));
        QCOMPARE(MtsServicesUrl("https://ihelper.mts.ru/selfcare/ACCOUNT-STATUS.aspx", true),
                 QStringLiteral("https://ihelper.mts.ru/selfcare/product-2-view.aspx"));
        QCOMPARE(PleaseWaitIntervalMs("http://127.0.0.1:8080/wait"), 500);
        QCOMPARE(PleaseWaitIntervalMs("https://x.ru/wait"), 10000);
    }

    void catalogueEntriesInTheRules()
    {
        TOperatorCatalogue catalogue;
        // The static operators are changed before the kind context is taken from the catalogue, so
        // the rules built from it include those entries.
        catalogue.unical_ChangeStaticOperators();
        KindContext ctx = KindContextFromCatalogue(catalogue);
        const TIssaUrlInfo *light = catalogue.staticOperator("MgfML");
        const TIssaUrlInfo *ifon = catalogue.staticOperator("iFon");
        QVERIFY(light && ifon);
        // A page with the marker under the site root of the MgfML login URL gives kind 18.
        QCOMPARE(WhatKindOfFile("<!--[Tarif]-->", SiteRoot(light->LoginURL) + "x/y.html", ctx).kind, 18);
        QCOMPARE(WhatKindOfFile(QString(), ifon->LoginURL, ctx).kind, 54);
        // The last letter here is Cyrillic, and with it the URL alone gives kind 8.
        QCOMPARE(WhatKindOfFile(QString(), QStringLiteral("BeeС"), ctx).kind, 8);
        QCOMPARE(WhatKindOfFile(QString(), QStringLiteral("BeeC"), ctx).kind, 0); // Latin C is another code
    }
};

// The hand-off steps here need no widgets, so the GUI-less main is used.
QTEST_GUILESS_MAIN(TstPageHandoff)
#include "tst_pagehandoff.moc"
