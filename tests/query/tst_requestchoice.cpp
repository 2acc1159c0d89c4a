// Which request each kind of catalogue entry selects: the rows in their order, letter case
// where a row compares with it, and the entries that make no request.

#include "accounts/OperatorCatalogue.h"
#include "accounts/OperatorHosts.h"
#include "query/RequestChoice.h"

#include <QtTest>

using namespace sdm;

// Registers both enums with Qt's meta-type system, so that QTest::addColumn and QFETCH can carry
// them as columns of the data table.
Q_DECLARE_METATYPE(sdm::TRequestKind)
Q_DECLARE_METATYPE(sdm::TScriptsSwitch)

class TestRequestChoice : public QObject
{
    Q_OBJECT

    TOperatorCatalogue catalogue;

    // Reads the log-in address of a built-in operator from the catalogue, so rows that match on a
    // built-in page follow whatever the catalogue holds. The pointer from staticOperator is used
    // without a check, so each code passed in must name a built-in operator.
    QString builtInUrl(const char *code) const { return catalogue.staticOperator(QString::fromUtf8(code))->LoginURL; }
    // Looks a host mark up by name in the catalogue's host table; rows build their addresses from
    // these marks so that they stay in step with the table.
    QString mark(const char *name) const { return catalogue.hosts().value(QString::fromLatin1(name)); }

private Q_SLOTS:
    // Runs once before choice_data, which reads the catalogue through builtInUrl and mark while it
    // builds its rows, so the built-in operators are prepared before any row exists.
    void initTestCase() { catalogue.unical_ChangeStaticOperators(); }

    // Each row gives an entry's short name, long name, log-in address and plug-in path, then the
    // row number, request kind and scripts switch that ChooseRequest must return. The rows follow
    // the row numbers in order, and several give an entry that two rules could take, to show which
    // one wins.
    void choice_data()
    {
        using K = TRequestKind;
        using S = TScriptsSwitch;
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<QString>("loginUrl");
        QTest::addColumn<QString>("pluginPath");
        QTest::addColumn<int>("row");
        QTest::addColumn<TRequestKind>("kind");
        QTest::addColumn<TScriptsSwitch>("scripts");

        const QString plain = QStringLiteral("https://issa.example.ru/login");
        // Supplies what most rows share: scripts Unchanged, no plug-in and a long name that no
        // rule looks for, so each call states only what makes its entry differ.
        auto row = [&](const char *name, const QString &code, const QString &url, int r, K k, S s = S::Unchanged,
                       const QString &plugin = QString(), const QString &longName = QStringLiteral("Оператор")) {
            QTest::newRow(name) << code << longName << url << plugin << r << k << s;
        };

        // Although a plug-in path is set, the short name BeeNew still gives row 0, so this check
        // comes before the plug-in rows.
        row("BeeNew skips the table", QStringLiteral("BeeNew"), plain, 0, K::BeeNewLK, S::Unchanged,
            QStringLiteral("x.dll"));
        // The capital ".DLL" still selects the library kind, so the extension compare ignores
        // case; the short name МтсЛК, which alone gives row 15, loses to the plug-in path.
        row("plug-in library", QStringLiteral("МтсЛК"), plain, 1, K::PluginDll, S::Unchanged,
            QStringLiteral("C:\\p\\op.DLL"));
        row("JavaScript plug-in", QStringLiteral("X"), plain, 1, K::PluginJs, S::Unchanged, QStringLiteral("op.JsSdm"));
        // An unknown extension stops at row 1 with no request; it does not fall through to the
        // МтсЛК code at row 15.
        row("unknown plug-in extension", QStringLiteral("МтсЛК"), plain, 1, K::Nothing, S::Unchanged,
            QStringLiteral("op.txt"));
        row("LANBilling by long name", QStringLiteral("Lx"), plain, 2, K::LANBilling, S::Off, QString(),
            QStringLiteral("LANBilling"));
        // The short name MgfLK alone gives row 7, yet this entry gets row 3: the address is tested
        // before the short names.
        row("t-mobile before the codes", QStringLiteral("MgfLK"), QStringLiteral("https://my.t-mobile.com/"), 3,
            K::TMobile, S::Off);
        // The same address written with capitals matches no rule and reaches the last row, 38, so
        // this compare keeps case.
        row("T-Mobile in capitals", QStringLiteral("Z"), QStringLiteral("https://my.T-Mobile.com/"), 38,
            K::TemplatePost);
        // UTEL needs the whole address equal to the mark: the next row adds one character and
        // lands on row 38.
        row("UTEL equal", QStringLiteral("Z"), mark("SiteUtel"), 4, K::Utel, S::On);
        row("UTEL longer", QStringLiteral("Z"), mark("SiteUtel") + QStringLiteral("x"), 38, K::TemplatePost);
        // The Kyivstar host only has to appear inside the address, with a scheme before it and a
        // path after it.
        row("Kyivstar host", QStringLiteral("Z"),
            QStringLiteral("https://") + mark("SiteKyivstar") + QStringLiteral("/tbmb/"), 5, K::Kyivstar, S::On);
        // Upper-casing the host sends the entry to row 38, so the host compare keeps case.
        row("Kyivstar host in capitals", QStringLiteral("Z"),
            QStringLiteral("https://") + mark("SiteKyivstar").toUpper() + QStringLiteral("/tbmb/"), 38,
            K::TemplatePost);
        row("Velcom equal", QStringLiteral("Z"), mark("SiteVelcom"), 6, K::Velcom, S::On);
        row("MgfLK", QStringLiteral("MgfLK"), plain, 7, K::MgfNewLK, S::On);
        row("MgfKV", QStringLiteral("MgfKV"), plain, 8, K::MgfKV_XML, S::On);
        row("iFon2", QStringLiteral("iFon2"), plain, 9, K::IFon2, S::On);
        row("MgfM2", QStringLiteral("MgfM2"), plain, 10, K::MgfMoscow_XML, S::On);
        row("MgfAll", QStringLiteral("MgfAll"), plain, 11, K::MgfMoscowAsGadjet, S::On);
        row("SkyP2", QStringLiteral("SkyP2"), plain, 12, K::SkyPoint2, S::On);
        row("SkyM", QStringLiteral("SkyM"), plain, 13, K::SkyPoint2, S::Off);
        row("SkyM2", QStringLiteral("SkyM2"), plain, 14, K::SkyPoint3, S::Off);
        row("МтсЛК", QStringLiteral("МтсЛК"), plain, 15, K::MtsLK, S::On);
        row("МтсM", QStringLiteral("МтсM"), plain, 16, K::MtsIP, S::On);
        row("МтсLkIp", QStringLiteral("МтсLkIp"), plain, 17, K::MtsLkAndIp, S::On);
        row("TELE2", QStringLiteral("TELE2"), plain, 18, K::Tele2, S::On);
        // A short name with the right letters in the wrong case matches no code row and ends at
        // row 38.
        row("codes compare with case", QStringLiteral("tele2"), plain, 38, K::TemplatePost);
        row("Skype log-in page", QStringLiteral("Z"), builtInUrl("SKYPE"), 19, K::Skype, S::On);
        row("Beeline corporate", QStringLiteral("BeeС"), plain, 20, K::BeeCorporative, S::On);
        // The built-in page upper-cased and followed by "?x=1" still gives row 21, so this rule
        // ignores case and does not need the address to be equal.
        row("Megafon light, any case", QStringLiteral("Z"), builtInUrl("MgfML").toUpper() + QStringLiteral("?x=1"), 21,
            K::MgfLightOpen, S::On);
        row("MTS test page", QStringLiteral("Z"), QStringLiteral("http://h/MTS-TEST.html"), 22, K::MtsTestPage);
        // The lower-case "skyp" still gives row 23: unlike TELE2 above, this code compares without
        // case.
        row("SkyP without case", QStringLiteral("skyp"), plain, 23, K::SkylinkLK);
        // An empty log-in address does not keep the Custom short name from row 24.
        row("Custom", QStringLiteral("Custom"), QString(), 24, K::CustomOperator);
        row("SkyE log-in page", QStringLiteral("Z"), builtInUrl("SkyE"), 25, K::SkyPoint2);
        // Rows 88, 90 and 91 reach row 26 by three different addresses, and Kyiv reaches the same
        // kind at row 27 by its short name.
        row("ISSA new log-in", QStringLiteral("Z"), QStringLiteral("https://h/?function=IS_NEWLOG"), 26,
            K::LoadFirstPage);
        row("main MTS site", QStringLiteral("Z"), mark("SiteMts") + QStringLiteral("issa"), 26, K::LoadFirstPage);
        row("prepared page", QStringLiteral("Z"), QStringLiteral("http://h/saldomir.html"), 26, K::LoadFirstPage);
        row("Kyiv", QStringLiteral("Kyiv"), plain, 27, K::LoadFirstPage);
        row("BeeU", QStringLiteral("BeeU"), plain, 28, K::BeeU, S::On);
        // The same tray address in capitals and in small letters both give row 29, but only the
        // capital form selects the XML kind; the small letters give the common kind.
        row("Far East tray", QStringLiteral("Z"), QStringLiteral("https://sg-dv.megafon.ru/ROBOTS/SC_TRAY_INFO"), 29,
            K::MgfDV_XML);
        row("Far East tray in small letters", QStringLiteral("Z"),
            QStringLiteral("https://sg-dv.megafon.ru/robots/sc_tray_info"), 29, K::MgfDV_Common);
        row("Centre tray", QStringLiteral("Z"), QStringLiteral("https://SG-CENTER.megafon.ru/ROBOTS/SC_TRAY_INFO"), 30,
            K::MgfCentr_XML);
        // The Centre and Siberia hosts without the tray path give no request at all, while Ural
        // and Volga without it give their common kind.
        row("Centre without TRAY_INFO", QStringLiteral("Z"), QStringLiteral("https://sg-center.megafon.ru/ps/scc/"), 30,
            K::Nothing);
        row("Ural tray", QStringLiteral("Z"), QStringLiteral("https://sg-ural.megafon.ru/ROBOTS/SC_TRAY_INFO"), 31,
            K::MgfUral_XML);
        row("Ural pages", QStringLiteral("Z"), QStringLiteral("https://sg-ural.megafon.ru/"), 31, K::MgfUral_Common);
        row("Volga tray", QStringLiteral("Z"), QStringLiteral("https://sg-volga.megafon.ru/ROBOTS/SC_TRAY_INFO"), 32,
            K::MgfVolga_XML);
        row("Volga pages", QStringLiteral("Z"), QStringLiteral("https://sg-volga.megafon.ru/"), 32, K::MgfVolga_Common);
        row("Siberia tray", QStringLiteral("Z"), QStringLiteral("https://sg-sib.megafon.ru/ROBOTS/SC_TRAY_INFO"), 33,
            K::MgfSib_XML);
        row("Siberia without TRAY_INFO", QStringLiteral("Z"), QStringLiteral("https://sg-sib.megafon.ru/"), 33,
            K::Nothing);
        // North-West gives its XML kind from the host alone, with no tray path.
        row("North-West", QStringLiteral("Z"), QStringLiteral("https://sg-nw.megafon.ru/"), 34, K::MgfSZ_XML);
        row("Motiv", QStringLiteral("Z"), QStringLiteral("https://lk.motivtelecom.ru/"), 35, K::Motiv);
        row("index.phtml", QStringLiteral("Z"), QStringLiteral("https://issa.h/INDEX.phtml"), 36, K::LoadFirstPage);
        // The placeholder must be written exactly so; in small letters the next row reaches row 38
        // instead of the GET template.
        row("template GET", QStringLiteral("Z"), QStringLiteral("https://h/b?n=<%PhoneNumber%>"), 37, K::TemplateGet);
        row("placeholder in small letters", QStringLiteral("Z"), QStringLiteral("https://h/b?n=<%phonenumber%>"), 38,
            K::TemplatePost);
        // An address no rule recognises ends at row 38 with the POST template.
        row("otherwise", QStringLiteral("Z"), plain, 38, K::TemplatePost);
    }
    // Builds an entry with only the four fetched fields set and every other field at its default,
    // so nothing but the table's columns can steer the choice.
    void choice()
    {
        QFETCH(QString, shortName);
        QFETCH(QString, longName);
        QFETCH(QString, loginUrl);
        QFETCH(QString, pluginPath);
        QFETCH(int, row);
        QFETCH(TRequestKind, kind);
        QFETCH(TScriptsSwitch, scripts);
        TIssaUrlInfo e;
        e.ShortName = shortName;
        e.LongName = longName;
        e.LoginURL = loginUrl;
        e.PluginPath = pluginPath;
        const TRequestChoice c = ChooseRequest(e, catalogue);
        // Compares the kinds through RequestKindName, so a mismatch is reported as two names.
        QCOMPARE(RequestKindName(c.kind), RequestKindName(kind));
        QCOMPARE(c.row, row);
        // The scripts switches are compared as their int values.
        QCOMPARE(int(c.scripts), int(scripts));
    }

    // A mark overridden to nothing must not send every entry to its row.
    void emptyMarkMatchesNothing()
    {
        // An empty string equals an empty address and is contained in any address, so rows that
        // test these two marks could catch this entry, whose address is empty too; it must still
        // reach row 38.
        OperatorHosts hosts;
        hosts.setValue(QStringLiteral("SiteMgfDV"), QString());
        hosts.setValue(QStringLiteral("SiteUtel"), QString());
        // The catalogue is built on the changed host table and prepared the same way initTestCase
        // prepares the shared one.
        TOperatorCatalogue c(hosts);
        c.unical_ChangeStaticOperators();
        TIssaUrlInfo e;
        e.ShortName = QStringLiteral("Z");
        QCOMPARE(ChooseRequest(e, c).row, 38);
    }
};

QTEST_GUILESS_MAIN(TestRequestChoice)
#include "tst_requestchoice.moc"
