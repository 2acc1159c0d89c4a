// The operator catalogue: built-in list, plug-in operators, servers.ini, and the operator
// hosts table with its override file.
#include "accounts/OperatorCatalogue.h"
#include "accounts/OperatorHosts.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using namespace sdm;

namespace {

// servers.ini text in the INI form the catalogue reads. Each section name is the long name and
// ShortName is the code. The dashed section has no keys, "Оператор с формой" has every key and a
// quoted four-part GoToIssa, and "Три части" has only three parts. Three phoneNumberEdit sections
// differ in address, form1 repeats Form1 in another case, TELE2 repeats a built-in code, and Demo
// uses the literal demo address that the hosts override replaces. The blanks around " = Form1 "
// must not end up in the code.
const QString kServers
    = QStringLiteral("; comment line\r\n"
                     "[----------- Разделитель -----------]\r\n"
                     "[Оператор с формой]\r\n"
                     "ShortName = Form1 \r\n"
                     "LoginURL=https://issa.example.ru/login\r\n"
                     "LoginStr=num=<%PhoneNumber%>&pin=<%Password%>\r\n"
                     "LoginName=mobnum\r\n"
                     "PasswName=Password\r\n"
                     "SMS_URL=https://sms.example.ru/\r\n"
                     "PhoneRegExpr=^9\\d{9}$\r\n"
                     "SMS_Number=7%s\r\n"
                     "DetailMethod=POST\r\n"
                     "GoToIssa=https://issa.example.ru/cab user \"pass word\" \"document.forms[0].submit()\"\r\n"
                     "[Три части]\r\n"
                     "ShortName=Three\r\n"
                     "LoginURL=https://three.example.ru/\r\n"
                     "LoginName=user\r\n"
                     "GoToIssa=https://three.example.ru/ user pass\r\n"
                     "[Помощник в регионе]\r\n"
                     "ShortName=IpRegion\r\n"
                     "LoginURL=https://ihelper.region.example.ru/selfcare/\r\n"
                     "LoginName=phoneNumberEdit\r\n"
                     "PasswName=passwordEdit\r\n"
                     "GoToIssa=only two\r\n"
                     "[Помощник как у встроенного]\r\n"
                     "ShortName=IpSame\r\n"
                     "LoginURL=https://ihelper.mts.ru/selfcare/\r\n"
                     "LoginName=phoneNumberEdit\r\n"
                     "PasswName=passwordEdit\r\n"
                     "[Помощник без selfcare]\r\n"
                     "ShortName=IpOther\r\n"
                     "LoginURL=https://ip.example.ru/enter\r\n"
                     "LoginName=phoneNumberEdit\r\n"
                     "PasswName=pwd\r\n"
                     "[Второй с тем же кодом]\r\n"
                     "ShortName=form1\r\n"
                     "LoginURL=https://second.example.ru/\r\n"
                     "[Тоже встроенный]\r\n"
                     "ShortName=TELE2\r\n"
                     "LoginURL=https://not-used.example.ru/\r\n"
                     "[Демо]\r\n"
                     "ShortName=Demo\r\n"
                     "LoginURL=http://127.0.0.1:19780/demo/login.html\r\n"
                     "GoToIssa=http://127.0.0.1:19780/demo/login.html login password submit()\r\n");

// The order matters: the built-in list is filled first, then servers.ini, then the plug-ins. The
// plug-in with code Form1 clashes with the servers.ini section so that lookUp can show which one
// wins.
TOperatorCatalogue makeCatalogue(const OperatorHosts &hosts = OperatorHosts())
{
    TOperatorCatalogue c(hosts);
    // Fills the built-in operator list. After this call the catalogue holds 24 static operators
    // and an edition list of 8.
    c.unical_ChangeStaticOperators();
    c.setServersIniText(kServers);
    c.setPluginOperators(
        {TPluginOperator{QStringLiteral("Мой плагин"), QStringLiteral("plugins/my.jssdm"), QStringLiteral("MyPlug")},
         TPluginOperator{QStringLiteral("Плагин против списка"), QStringLiteral("x.jssdm"), QStringLiteral("Form1")}});
    return c;
}

} // namespace

class TstCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // After the built-in list is filled, the edition list must hold exactly these 8 entries in
    // this order. Each one has its long name, colour, a zero phone length, an SMS address, and a
    // hint picture that differs only for the two Мегафон entries.
    void editionZeroOffersEightEntriesInOrder()
    {
        TOperatorCatalogue c;
        c.unical_ChangeStaticOperators();
        QCOMPARE(int(c.staticOperators().size()), 24);
        const auto &e = c.editionOperators();
        QCOMPARE(int(e.size()), 8);
        const QStringList codes = {"МтсЛК", "МтсM", "МтсLkIp", "BeeNew", "MgfLK", "MgfM2", "TELE2", "SKYPE"};
        const QStringList names = {"МТС: Все регионы (Личный кабинет)",
                                   "МТС: Все регионы (Интернет-помощник)",
                                   "МТС: Все регионы (ЛК + ИП): самая полная информация",
                                   "Билайн",
                                   "Мегафон: Все регионы (Личный кабинет)",
                                   "Мегафон: Москва (быстрее, чем Личный кабинет)",
                                   "TELE-2",
                                   "Skype"};
        // Colours are compared as plain TColor integers, with no meaning given to their bytes
        // here.
        const QList<TColor> colors = {0xFF00FF, 0xFF00FF, 0xFF00FF, 0x4080FF, 0x339900, 0x339900, 0x4080FF, 0x339900};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(e[size_t(i)].ShortName, codes[i]);
            QCOMPARE(e[size_t(i)].LongName, names[i]);
            QCOMPARE(e[size_t(i)].Color, colors[i]);
            QCOMPARE(e[size_t(i)].PhoneLength, 0);
            QVERIFY(!e[size_t(i)].SMS_URL.isEmpty());
            QCOMPARE(e[size_t(i)].HintPicture, QString(i == 4 || i == 5 ? "hint_title_Megafon" : "hint_title_Phone"));
            // Every cabinet script but Skype's fills in the login and password.
            if (i != 7)
                QVERIFY(e[size_t(i)].LoginScript.contains("<%LOGIN%>")
                        && e[size_t(i)].LoginScript.contains("<%PASSWORD%>"));
        }
        // Entries 0 and 1 use different login form field names. Entry 1 is a selfcare assistant
        // page, entry 3 logs in through a logout address, and entry 4's address is kept as an
        // exact string.
        QCOMPARE(e[0].LoginName, QStringLiteral("IDToken1"));
        QCOMPARE(e[1].LoginName, QStringLiteral("phoneNumberEdit"));
        QCOMPARE(e[1].PasswName, QStringLiteral("passwordEdit"));
        QVERIFY(e[1].LoginURL.endsWith("/selfcare/"));
        QVERIFY(e[3].LoginURL.endsWith("/c/logout.xhtml"));
        QCOMPARE(e[4].LoginURL, QStringLiteral("XXXXXXXXX"));
        QCOMPARE(e[2].PhoneLengthHint,
                 QStringLiteral("Номер телефона должен содержать 10 цифр с указанием кода: 495, 916, 917 и т.д."));
        // Skype's GoToIssa is the only one checked here. It is enabled and reuses the login
        // address with a script that submits the password's form.
        QCOMPARE(e[7].Description, QStringLiteral("Оператор IP-телефонии Skype"));
        QVERIFY(e[7].GoToIssa.Enabled);
        QCOMPARE(e[7].GoToIssa.URL, e[7].LoginURL);
        QCOMPARE(e[7].GoToIssa.Script, QStringLiteral("document.all.password.form.submit()"));
        // Commands of a cabinet script are split at ";": WaitBrowser follows the navigation.
        QVERIFY(e[0].LoginScript.contains("/amserver/UI/Login?goto="));
        // The script must start with a document.location assignment whose quoted address holds no
        // ";". The address is followed by WaitBrowser(20000) and sleep(3000), each closed by ";".
        QVERIFY(QRegularExpression("^document\\.location=\"[^;]*\";WaitBrowser\\(20000\\);sleep\\(3000\\);")
                    .match(e[0].LoginScript)
                    .hasMatch());
        // staticOperator finds built-in codes outside the edition list and ignores case, since
        // "lanb" is found. The trailing blank in the MgfML long name is part of the exact value.
        QVERIFY(c.staticOperator("lanb"));
        QCOMPARE(c.staticOperator(QStringLiteral("MgfML"))->LongName, QStringLiteral("Мегафон-Москва: Лайт "));
    }

    // The GoToIssa value must split into exactly four parts: address, login field, password field
    // and script. Double quotes keep blanks inside a part, a doubled quote inside quotes gives one
    // quote, and "" gives an empty part. Any other count disables the record and leaves all four
    // parts empty.
    void goToIssaParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("four") << "https://a/ user pass submit()" << true
                              << QStringList{"https://a/", "user", "pass", "submit()"};
        // The two blanks after the address count as one separator, and the quoted script keeps its
        // own ";" and blank.
        QTest::newRow("quoted blanks") << "https://a/  \"user name\" pass \"document.all.x.click(); go()\"" << true
                                       << QStringList{"https://a/", "user name", "pass",
                                                      "document.all.x.click(); go()"};
        QTest::newRow("doubled quote") << "u l p \"a(\"\"x\"\")\"" << true << QStringList{"u", "l", "p", "a(\"x\")"};
        QTest::newRow("empty quoted part") << "u \"\" p s" << true << QStringList{"u", "", "p", "s"};
        QTest::newRow("three parts") << "https://a/ user pass" << false << QStringList{"", "", "", ""};
        QTest::newRow("five parts") << "a b c d e" << false << QStringList{"", "", "", ""};
        QTest::newRow("empty") << "" << false << QStringList{"", "", "", ""};
    }
    void goToIssaParsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(QStringList, parts);
        const TGoToIssaRec r = ParseGoToIssa(text);
        QCOMPARE(r.Enabled, enabled);
        QCOMPARE(QStringList({r.URL, r.LoginField, r.PasswordField, r.Script}), parts);
    }

    // The code is put into row 3's region and resolved. A built-in code beats a servers.ini
    // section with the same code, and a plug-in beats one too. Matching ignores case.
    void lookUp_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<QString>("loginUrl");
        QTest::addColumn<QString>("pluginPath");
        QTest::addColumn<bool>("goEnabled");
        QTest::addColumn<QStringList>("go"); // login field, password field, script
        // "tele2" resolves to the built-in TELE2 and not to the servers.ini section of the same
        // code, and its GoToIssa is off.
        QTest::newRow("built-in, any case") << "tele2"
                                            << "TELE-2"
                                            << "https://my.tele2.ru/sso/logout"
                                            << "" << false << QStringList{"", "", ""};
        // Plug-in entries carry the IssaPlugin marker as their login address, together with the
        // library path.
        QTest::newRow("plug-in") << "myplug"
                                 << "Мой плагин"
                                 << "IssaPlugin"
                                 << "plugins/my.jssdm" << false << QStringList{"", "", ""};
        QTest::newRow("plug-in before servers.ini") << "Form1"
                                                    << "Плагин против списка"
                                                    << "IssaPlugin"
                                                    << "x.jssdm" << false << QStringList{"", "", ""};
        QTest::newRow("three-part GoToIssa: disabled") << "Three"
                                                       << "Три части"
                                                       << "https://three.example.ru/"
                                                       << "" << false << QStringList{"", "", ""};
        // A phoneNumberEdit form at a regional selfcare address gets the ctl00$placer$ prefix on
        // both fields and a button-click script. The result is enabled, although the section's own
        // two-part GoToIssa would be disabled.
        QTest::newRow("phoneNumberEdit in another region")
            << "IpRegion"
            << "Помощник в регионе"
            << "https://ihelper.region.example.ru/selfcare/"
            << "" << true
            << QStringList{"ctl00$placer$phoneNumberEdit", "ctl00$placer$passwordEdit",
                           "document.all.ctl00$placer$btnEnter.click()"};
        // At the built-in assistant address the field names stay unprefixed.
        QTest::newRow("phoneNumberEdit at the built-in address")
            << "IpSame"
            << "Помощник как у встроенного"
            << "https://ihelper.mts.ru/selfcare/"
            << "" << true << QStringList{"phoneNumberEdit", "passwordEdit", "document.all.btnEnter.click()"};
        // Without /selfcare/ the names also stay plain, and the password field comes from
        // PasswName ("pwd"). The code lookup ignores case here as well.
        QTest::newRow("phoneNumberEdit without selfcare")
            << "IPOTHER"
            << "Помощник без selfcare"
            << "https://ip.example.ru/enter"
            << "" << true << QStringList{"phoneNumberEdit", "pwd", "document.all.btnEnter.click()"};
        QTest::newRow("unknown") << "Nope"
                                 << ""
                                 << ""
                                 << "" << false << QStringList{"", "", ""};
        // An empty code matches nothing, not even the separator section, which has no ShortName.
        QTest::newRow("empty code skips separators") << ""
                                                     << ""
                                                     << ""
                                                     << "" << false << QStringList{"", "", ""};
    }
    // Only row 3 is set in a three-row PhoneSettings, and GetIssaUrlByPhoneID takes a 1-based row
    // number.
    void lookUp()
    {
        QFETCH(QString, code);
        QFETCH(QString, longName);
        QFETCH(QString, loginUrl);
        QFETCH(QString, pluginPath);
        QFETCH(bool, goEnabled);
        QFETCH(QStringList, go);
        const TOperatorCatalogue c = makeCatalogue();
        PhoneSettings phones(3);
        phones.editRow(3).Region = code;
        const TIssaUrlInfo r = c.GetIssaUrlByPhoneID(phones, 3);
        QCOMPARE(r.LongName, longName);
        QCOMPARE(r.LoginURL, loginUrl);
        QCOMPARE(r.PluginPath, pluginPath);
        QCOMPARE(r.GoToIssa.Enabled, goEnabled);
        QCOMPARE(QStringList({r.GoToIssa.LoginField, r.GoToIssa.PasswordField, r.GoToIssa.Script}), go);
        // For servers.ini entries only (not plug-ins, built-ins or misses), the returned ShortName
        // is the code exactly as asked.
        if (!r.LoginURL.isEmpty() && r.LoginURL != kIssaPluginUrl && !c.staticOperator(code))
            QCOMPARE(r.ShortName, code); // servers.ini entries carry the code as asked
    }

    // The plug-ins are cleared so that the servers.ini Form1 section can be reached. "FORM1" finds
    // the first of the two sections whose code matches without case, and the blank inside the
    // quoted password field survives. Keys the section lacks give 0 and an empty prefix list.
    void serversIniEntryCopiesEveryKey()
    {
        TOperatorCatalogue c = makeCatalogue();
        c.setPluginOperators({});
        const TIssaUrlInfo f = c.GetIssaUrlByShortName("FORM1");
        QCOMPARE(f.LongName, QStringLiteral("Оператор с формой")); // the first of two sections with the code
        QCOMPARE(f.ShortName, QStringLiteral("FORM1"));
        QCOMPARE(f.LoginStr, QStringLiteral("num=<%PhoneNumber%>&pin=<%Password%>"));
        QCOMPARE(f.LoginName, QStringLiteral("mobnum"));
        QCOMPARE(f.PasswName, QStringLiteral("Password"));
        QCOMPARE(f.SMS_URL, QStringLiteral("https://sms.example.ru/"));
        QCOMPARE(f.PhoneRegExpr, QStringLiteral("^9\\d{9}$"));
        QCOMPARE(f.SMS_Number, QStringLiteral("7%s"));
        QCOMPARE(f.DetailMethod, QStringLiteral("POST"));
        QCOMPARE(f.GoToIssa.PasswordField, QStringLiteral("pass word"));
        QCOMPARE(f.GoToIssa.Script, QStringLiteral("document.forms[0].submit()"));
        QCOMPARE(f.Color, 0);
        QVERIFY(f.PhonePrefixes.isEmpty());
    }

    // ShortNameExists ignores case and knows "custom", the edition codes, plug-ins and servers.ini
    // codes. A built-in code outside the edition, such as LanB, does not count even though
    // staticOperator finds it.
    void shortNameExists_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("exists");
        QTest::newRow("Custom") << "custom" << true;
        QTest::newRow("edition entry") << "мтсЛК" << true;
        QTest::newRow("built-in outside the edition") << "LanB" << false;
        QTest::newRow("plug-in") << "MYPLUG" << true;
        QTest::newRow("servers.ini") << "ipregion" << true;
        QTest::newRow("separator has no code") << "" << false;
        QTest::newRow("unknown") << "Nope" << false;
    }
    void shortNameExists()
    {
        QFETCH(QString, code);
        QFETCH(bool, exists);
        const TOperatorCatalogue c = makeCatalogue();
        QCOMPARE(c.ShortNameExists(code), exists);
        // The region resolver must answer every code the same way, and its first code is the first
        // edition entry.
        QCOMPARE(c.regionResolver().exists(code), exists);
        QCOMPARE(c.regionResolver().firstShortName, QStringLiteral("МтсЛК"));
    }

    void builtInServersIniFormat()
    {
        const QByteArray bytes = BuiltInServersIni();
        // Equal counts of LF and CRLF mean every LF is part of a CRLF pair.
        QVERIFY(!bytes.contains("\n\n") && bytes.count('\n') == bytes.count("\r\n"));
        // Finding the cp1251 bytes of the ТЕСТ line shows that the built-in copy is stored as
        // cp1251.
        QVERIFY(bytes.contains(toCp1251(QStringLiteral("ShortName=ТЕСТ\r\n")))); // cp1251, not UTF-8
        TOperatorCatalogue c;
        c.unical_ChangeStaticOperators();
        // The bytes are decoded from cp1251 first, because setServersIniText takes text.
        c.setServersIniText(fromCp1251(bytes));
        QCOMPARE(c.serversIni().sections().size(), 23);
        QVERIFY(c.serversIni().sections().contains("----------- МТС: Макрорегионы и страны -----------"));
        // Both Cyrillic demo codes are found without regard to case and point at the local demo
        // pages with login and password fields.
        const TIssaUrlInfo t = c.GetIssaUrlByShortName(QStringLiteral("ТЕСТ"));
        QCOMPARE(t.LoginURL, QStringLiteral("http://127.0.0.1:19780/demo/login.html"));
        QCOMPARE(t.LoginName, QStringLiteral("login"));
        QCOMPARE(t.PasswName, QStringLiteral("password"));
        const TIssaUrlInfo t2 = c.GetIssaUrlByShortName(QStringLiteral("тест2"));
        QCOMPARE(t2.LoginURL, QStringLiteral("http://127.0.0.1:19780/demo2/login.html"));
        QCOMPARE(t2.LoginName, QStringLiteral("login"));
        QCOMPARE(t2.PasswName, QStringLiteral("password"));
        // Every entry that is no separator has a code and an address.
        for (const QString &s : c.serversIni().sections()) {
            if (s.startsWith("---"))
                QVERIFY(c.serversIni().keys(s).isEmpty());
            else
                QVERIFY2(!c.serversIni().readString(s, "ShortName").isEmpty()
                             && !c.serversIni().readString(s, "LoginURL").isEmpty(),
                         qPrintable(s));
        }
    }

    // Without debug.flg, PrepareServersIni overwrites an edited servers.ini with the built-in
    // copy, and the edited sections disappear. This happens once per catalogue: a second call
    // leaves the file alone. With debug.flg an existing file is kept and read, and a missing one
    // is still written. In an unwritable folder the call still returns true and the built-in copy
    // is used from memory.
    void serversIniRewrittenUnlessDebugFlag()
    {
        const QByteArray builtIn = BuiltInServersIni();
        const QByteArray edited = toCp1251(QStringLiteral("[Свой]\r\nShortName=Own\r\nLoginURL=https://own/\r\n"));
        {
            sdmtest::TempWorkDir dir;
            sdmtest::writeBytes(dir.file("servers.ini"), edited);
            TOperatorCatalogue c;
            c.unical_ChangeStaticOperators();
            QVERIFY(c.PrepareServersIni(dir.path()));
            QCOMPARE(sdmtest::readBytes(dir.file("servers.ini")), builtIn);
            QVERIFY(!c.ShortNameExists("Own"));
            QVERIFY(c.ShortNameExists(QStringLiteral("ТЕСТ")));
            // Prepared once per run: a second call does not touch the file.
            sdmtest::writeBytes(dir.file("servers.ini"), edited);
            QVERIFY(c.PrepareServersIni(dir.path()));
            QCOMPARE(sdmtest::readBytes(dir.file("servers.ini")), edited);
        }
        {
            sdmtest::TempWorkDir dir;
            sdmtest::writeBytes(dir.file("servers.ini"), edited);
            sdmtest::writeBytes(dir.file("debug.flg"), "");
            TOperatorCatalogue c;
            c.unical_ChangeStaticOperators();
            // The return value is not checked in the debug-flag case, only the file contents and
            // the codes that become known.
            c.PrepareServersIni(dir.path());
            QCOMPARE(sdmtest::readBytes(dir.file("servers.ini")), edited);
            QVERIFY(c.ShortNameExists("own"));
        }
        {
            sdmtest::TempWorkDir dir; // debug flag, but no file yet: written
            sdmtest::writeBytes(dir.file("debug.flg"), "");
            TOperatorCatalogue c;
            // The built-in list is not filled here, yet the file is still written from the
            // built-in copy.
            c.PrepareServersIni(dir.path());
            QCOMPARE(sdmtest::readBytes(dir.file("servers.ini")), builtIn);
        }
        {
            // Nothing can be written or read: the built-in copy is used from memory.
            sdmtest::TempWorkDir dir;
            TOperatorCatalogue c;
            c.unical_ChangeStaticOperators();
            QVERIFY(c.PrepareServersIni(dir.file("no/such/folder")));
            QVERIFY(c.ShortNameExists(QStringLiteral("ТЕСТ2")));
        }
    }

    // Operators.ini is read section by section from Operator_0 until the first missing number, so
    // Operator_5 after the gap is never read. Entries with a missing library or an empty name are
    // skipped without ending the scan, and an absolute path is kept as written.
    void operatorsIni()
    {
        sdmtest::TempWorkDir dir;
        QDir(dir.path()).mkdir("plugins");
        sdmtest::writeBytes(dir.file("plugins/a.jssdm"), "x");
        sdmtest::writeBytes(dir.file("abs.jssdm"), "x");
        const QString text
            = QStringLiteral("[Operator_0]\r\nName=Относительный\r\nPath=plugins/a.jssdm\r\nShortName=RelA\r\n"
                             "[Operator_1]\r\nName=Нет файла\r\nPath=plugins/none.jssdm\r\nShortName=NoFile\r\n"
                             "[Operator_2]\r\nName=\r\nPath=plugins/a.jssdm\r\nShortName=NoName\r\n"
                             "[Operator_3]\r\nName=Абсолютный\r\nPath=%1\r\nShortName=Abs\r\n"
                             "[Operator_5]\r\nName=После пропуска\r\nPath=plugins/a.jssdm\r\nShortName=AfterGap\r\n")
                  .arg(dir.file("abs.jssdm"));
        sdmtest::writeBytes(dir.file("Operators.ini"), toCp1251(text));
        TOperatorCatalogue c;
        c.unical_ChangeStaticOperators();
        c.LoadPluginOperators(dir.path());
        QStringList codes;
        for (const TPluginOperator &p : c.pluginOperators())
            codes << p.ShortName;
        QCOMPARE(codes, QStringList({"RelA", "Abs"}));
        const TIssaUrlInfo r = c.GetIssaUrlByShortName("rela");
        // A plug-in lookup gives the IssaPlugin marker and the path as written. ResolvePluginPath
        // joins a relative path to the given folder.
        QCOMPARE(r.LoginURL, QStringLiteral("IssaPlugin"));
        QCOMPARE(r.PluginPath, QStringLiteral("plugins/a.jssdm"));
        QCOMPARE(ResolvePluginPath(r.PluginPath, dir.path()), dir.file("plugins/a.jssdm"));
        // A drive-letter path counts as absolute, and a bare file name does not.
        QVERIFY(IsAbsolutePluginPath("c:\\x.jssdm"));
        QVERIFY(!IsAbsolutePluginPath("x.jssdm"));
    }

    // Each row gives its number, whether it is monitored, the login and the code.
    void loginCheck()
    {
        const TOperatorCatalogue c = makeCatalogue();
        const std::vector<TLoginCheckRow> rows = {
            {1, true, "9161234567", "МтсЛК"},  {2, true, "", "МтсЛК"},
            {3, false, "9161234567", "МтсЛК"}, // not monitored: not checked
            {4, true, "9161234567", "TELE2"},  {5, true, "9161234567 #01", "TELE2"},
        };
        // Two problems are reported: row 2's empty login, and one repeat at row 4. The repeat's
        // message quotes row 5's login with its " #01" tail, so both count as one login under
        // TELE2. Row 1 shares its number only with unmonitored row 3 and with row 4 under another
        // code, and gets no report.
        const std::vector<TLoginProblem> p = c.CheckLogins(rows);
        QCOMPARE(int(p.size()), 2);
        QCOMPARE(p[0].row, 2);
        QCOMPARE(p[0].message, QStringLiteral("Не заполнен номер телефона/логин!"));
        QCOMPARE(p[1].row, 4);
        QVERIFY(p[1].message.startsWith(QStringLiteral("Логин 9161234567 повторяется. \r\n")));
        QVERIFY(p[1].message.contains(QStringLiteral("\r\n\r\n9161234567 #01\r\n\r\n")));
    }

    // Only the [Hosts] section of OperatorHosts.ini is read, and host names ignore case. Unknown
    // names are reported through the list, and value() throws for them. SiteMts under [Other]
    // keeps its built-in value.
    void hostsOverrideFile()
    {
        sdmtest::TempWorkDir dir;
        sdmtest::writeBytes(dir.file("OperatorHosts.ini"),
                            "[Hosts]\r\nDemoSite=http://127.0.0.1:23456\r\nhostmtslogin=http://127.0.0.1:23457\r\n"
                            "HostMtsIP=http://127.0.0.1:23458\r\nNoSuchHost=x\r\n[Other]\r\nSiteMts=ignored\r\n");
        QStringList unknown;
        const OperatorHosts hosts = OperatorHosts::load(dir.path(), &unknown);
        QCOMPARE(unknown, QStringList{"NoSuchHost"});
        QCOMPARE(hosts.demoSite(), QStringLiteral("http://127.0.0.1:23456"));
        QCOMPARE(hosts.value("SiteMts"), OperatorHosts().value("SiteMts"));
        QVERIFY_THROWS_EXCEPTION(SdmError, hosts.value("NoSuchHost"));

        const TOperatorCatalogue c = makeCatalogue(hosts);
        // The literal demo address of servers.ini follows the override.
        const TIssaUrlInfo demo = c.GetIssaUrlByShortName("Demo");
        QCOMPARE(demo.LoginURL, QStringLiteral("http://127.0.0.1:23456/demo/login.html"));
        QCOMPARE(demo.GoToIssa.URL, QStringLiteral("http://127.0.0.1:23456/demo/login.html"));
        // Built-in entries are built from the table.
        QVERIFY(
            c.GetIssaUrlByShortName(QStringLiteral("МтсЛК")).LoginURL.startsWith("http://127.0.0.1:23457/amserver/"));
        QVERIFY(c.GetIssaUrlByShortName(QStringLiteral("МтсЛК")).LoginScript.contains("http://127.0.0.1:23457/"));
        // No override file: the built-in table.
        sdmtest::TempWorkDir empty;
        // With no override file, the built-in demo address is used.
        QCOMPARE(OperatorHosts::load(empty.path()).demoSite(), OperatorHosts::kBuiltInDemoSite);

        // The regional assistant pattern follows the HostMtsIP override. It matches up to and
        // including "/selfcare/" and drops the page name.
        const QRegularExpression re(hosts.mtsAssistantRegionPattern());
        QCOMPARE(re.match("x http://127.0.0.1:23458/selfcare/account-status.aspx").captured(0),
                 QStringLiteral("http://127.0.0.1:23458/selfcare/"));
        const QRegularExpression builtIn(OperatorHosts().mtsAssistantRegionPattern());
        QCOMPARE(builtIn.match("https://ihelper.nnov.mts.ru/selfcare/welcome.aspx").captured(0),
                 QStringLiteral("https://ihelper.nnov.mts.ru/selfcare/"));
    }
};

// QTEST_GUILESS_MAIN builds main without a GUI application, and the .moc include is needed for the
// Q_OBJECT class in this file.
QTEST_GUILESS_MAIN(TstCatalogue)
#include "tst_catalogue.moc"
