// Options.ini: load corrections, round trip, damaged files, secrets, parameter sets,
// window placement and the services store.
#include "accounts/Options.h"
#include "accounts/Passw.h"
#include "accounts/UslugiOnStore.h"
#include "accounts/WindowPlacement.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/IniFile.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;

namespace {

// A few fields by name, as text, so one table can check many keys.
QString field(const TOptions &o, const QString &name)
{
    // Each name maps to one field turned into text, so one table can check fields of different
    // types. Colours go through ColorToString and times through TimeToString.
    if (name == "EnableLogFile")
        return QString::number(o.EnableLogFile);
    if (name == "refreshHours")
        return QString::number(o.refreshHours());
    if (name == "AverageBegin")
        return QString::number(o.AverageBegin);
    if (name == "edBalanceLessThen")
        return o.edBalanceLessThen;
    if (name == "edTurnOffLessThen")
        return o.edTurnOffLessThen;
    if (name == "NormalColor")
        return ColorToString(o.NormalColor);
    if (name == "bgNormalColor")
        return ColorToString(o.bgNormalColor);
    // Index 2 of dtTask is the key written as "dtTask_3", so the INI key numbers from 1.
    if (name == "dtTask_3")
        return TimeToString(o.dtTask[2]);
    if (name == "Digits")
        return QString::number(o.Digits);
    if (name == "WWWPort")
        return QString::number(o.WWWPort);
    if (name == "cbAlias")
        return QString::number(o.columns.value("cbAlias"));
    if (name == "SmtpPassword")
        return o.SmtpPassword;
    if (name == "VersionHost")
        return o.VersionHost;
    // An unknown name gives "?" plus the name. A misspelt row then fails its comparison instead of
    // matching by chance.
    return QStringLiteral("?") + name;
}

// Builds the options from INI text alone, with no file behind it, and decodes passwords with the
// default codec.
TOptions loadText(const QString &text)
{
    IniFile ini;
    ini.setText(text);
    return LoadIniFile(ini, DefaultPassCodec());
}

} // namespace

class TstOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives INI text, a field and the text it must load as. Values that are missing, out
    // of range or unreadable load as a fixed value instead of failing the load.
    void loadReadsAndCorrects_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // "TRUE" is not read as an integer, so EnableLogFile keeps its default, which prints as 1.
        QTest::newRow("TRUE is no integer: default") << "[Debug]\nEnableLogFile=TRUE"
                                                     << "EnableLogFile"
                                                     << "1";
        QTest::newRow("0 switches the log off") << "[Debug]\nEnableLogFile=0"
                                                << "EnableLogFile"
                                                << "0";
        // refreshHours turns the cbRefreshTime index into hours. A missing key, a negative index
        // or one past the list all give 24.
        QTest::newRow("missing period: 24 hours") << ""
                                                  << "refreshHours"
                                                  << "24";
        QTest::newRow("negative period: 24 hours") << "[Connection]\ncbRefreshTime=-1"
                                                   << "refreshHours"
                                                   << "24";
        // Index 2 gives 5 hours. The round trip test relies on the same mapping: cbRefreshTime = 2
        // reads back as refreshHours 5.
        QTest::newRow("period index 2") << "[Connection]\ncbRefreshTime=2"
                                        << "refreshHours"
                                        << "5";
        QTest::newRow("period past the list") << "[Connection]\ncbRefreshTime=8"
                                              << "refreshHours"
                                              << "24";
        // AverageBegin is kept only within its range. 45 and 0 both load as 1, while 31 is kept.
        QTest::newRow("AverageBegin 45") << "[Additional]\nAverageBegin=45"
                                         << "AverageBegin"
                                         << "1";
        QTest::newRow("AverageBegin 0") << "[Additional]\nAverageBegin=0"
                                        << "AverageBegin"
                                        << "1";
        QTest::newRow("AverageBegin 31") << "[Additional]\nAverageBegin=31"
                                         << "AverageBegin"
                                         << "31";
        // The balance threshold is kept as text but must parse as a number with a point. "abc" and
        // "3,5" both load as "2.5", while "-10.75" stays.
        QTest::newRow("balance threshold text") << "[Mark]\nedBalanceLessThen=abc"
                                                << "edBalanceLessThen"
                                                << "2.5";
        QTest::newRow("balance threshold comma") << "[Mark]\nedBalanceLessThen=3,5"
                                                 << "edBalanceLessThen"
                                                 << "2.5";
        QTest::newRow("balance threshold number") << "[Mark]\nedBalanceLessThen=-10.75"
                                                  << "edBalanceLessThen"
                                                  << "-10.75";
        // A fractional days threshold is not kept as written: 1.5 loads as "2", while 7 stays.
        QTest::newRow("days threshold fraction") << "[Mark]\nedTurnOffLessThen=1.5"
                                                 << "edTurnOffLessThen"
                                                 << "2";
        QTest::newRow("days threshold number") << "[Mark]\nedTurnOffLessThen=7"
                                               << "edTurnOffLessThen"
                                               << "7";
        // Colours load from a name or from "$" with eight hex digits, and ColorToString gives back
        // the same form.
        QTest::newRow("colour by name") << "[Tray Icon Params]\nNormalColor=clMaroon"
                                        << "NormalColor"
                                        << "clMaroon";
        QTest::newRow("colour by number") << "[Tray Icon Params]\nNormalColor=$00123456"
                                          << "NormalColor"
                                          << "$00123456";
        // $FF00000F loads as the name clBtnFace, not as a number.
        QTest::newRow("system colour") << "[Tray Icon Params]\nNormalColor=$FF00000F"
                                       << "NormalColor"
                                       << "clBtnFace";
        // Text that is neither a colour name nor a "$" number loads as clBlue.
        QTest::newRow("colour garbage") << "[Tray Icon Params]\nNormalColor=blue-ish"
                                        << "NormalColor"
                                        << "clBlue";
        QTest::newRow("default row colour") << ""
                                            << "bgNormalColor"
                                            << "$00E1FFFF";
        // Times are written with two-digit hours, so "7:05:09" becomes "07:05:09". "25:99" is no
        // valid time and loads as 00:00:00.
        QTest::newRow("time of day") << "[Connection]\ndtTask_3=7:05:09"
                                     << "dtTask_3"
                                     << "07:05:09";
        QTest::newRow("time garbage") << "[Connection]\ndtTask_3=25:99"
                                      << "dtTask_3"
                                      << "00:00:00";
        // A Digits value outside its range loads as 0.
        QTest::newRow("digits out of range") << "[Hint Window]\nDigits=9"
                                             << "Digits"
                                             << "0";
        // Integers may be written in hex with "0x", so Port=0x50 loads as 80.
        QTest::newRow("hex integer") << "[WWW]\nPort=0x50"
                                     << "WWWPort"
                                     << "80";
        // A column value of 7 is out of range and gives 1. The next row shows the key is found
        // though written in lower case.
        QTest::newRow("column key out of range") << "[Hint Window]\ncbAlias=7"
                                                 << "cbAlias"
                                                 << "1";
        QTest::newRow("column key greyed") << "[Hint Window]\ncbalias=2"
                                           << "cbAlias"
                                           << "2";
        QTest::newRow("no version host by default") << ""
                                                    << "VersionHost"
                                                    << "";
        QTest::newRow("version host") << "[Updates]\nVersionHost=updates.example.org"
                                      << "VersionHost"
                                      << "updates.example.org";
        // A stored SMTP password that is not in the stored form is not decoded and loads as empty.
        QTest::newRow("smtp password not 54 long") << "[Send Mail]\nSmtpPassword=00112233"
                                                   << "SmtpPassword"
                                                   << "";
    }
    void loadReadsAndCorrects()
    {
        QFETCH(QString, lines);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(field(loadText(lines), name), expected);
    }

    // Sets fields of many kinds away from their defaults, saves them to a file and reads the file
    // into a second IniFile. Each field must load back equal.
    void writtenFileReadsBackEqual()
    {
        sdmtest::TempWorkDir dir;
        TOptions o;
        o.columns.setValue("cbInternet", 2);
        o.columns.cbSummarBalance = true;
        o.Digits = 3;
        o.cbMarkIfTurnOff = false;
        o.edBalanceLessThen = "-5.5";
        o.NormalColor = 0x00123456;
        // The high byte of this colour is set, the same value that loads as clBtnFace in the table
        // above. It must survive the round trip too.
        o.SelectColor = TColor(0xFF00000F);
        o.FontName = QStringLiteral("Шрифт Mono");
        o.cbRefreshTime = 2;
        o.cbTask[7] = true;
        o.dtTask[7] = QTime(23, 59, 58);
        o.AverageBegin = 15;
        o.SmtpPassword = QStringLiteral("почта-пароль");
        o.WWWPassword = "web";
        o.ZezeduvivoPassword = "z";
        o.dtOneDay = QTime(6, 30);
        o.WWWPort = 8081;

        IniFile first(dir.file("Options.ini"));
        SaveIniFile(first, o, DefaultPassCodec());
        first.flush();

        IniFile second(dir.file("Options.ini"));
        // load reports whether the file was read. The test stops here if it was not, rather than
        // comparing defaults.
        QVERIFY(second.load());
        const TOptions back = LoadIniFile(second, DefaultPassCodec());
        QCOMPARE(back.columns, o.columns);
        QCOMPARE(back.FontName, o.FontName);
        QCOMPARE(back.SelectColor, o.SelectColor);
        QCOMPARE(back.dtTask[7], o.dtTask[7]);
        QCOMPARE(back.cbTask[7], true);
        QCOMPARE(back.refreshHours(), 5);
        QCOMPARE(back.SmtpPassword, o.SmtpPassword);
        QCOMPARE(back.WWWPassword, o.WWWPassword);
        QCOMPARE(back.ZezeduvivoPassword, o.ZezeduvivoPassword);
        QCOMPARE(back.dtOneDay, o.dtOneDay);
        // Saving what was read changes nothing, scrambled passwords included.
        SaveIniFile(second, back, DefaultPassCodec());
        // Saving the loaded record over the same text must write no value that differs from the
        // one already there. The text must then match the first save's.
        QVERIFY(!second.isModified());
        QCOMPARE(second.text(), first.text());
    }

    // Files as earlier versions wrote them: a default record still writes the same bytes, and
    // a file with every key set (and keys of other windows) saves back unchanged.
    void defaultRecordWritesTheKnownFile()
    {
        // A default TOptions is saved and flushed, then compared byte for byte with a stored
        // reference file.
        sdmtest::TempWorkDir dir;
        IniFile ini(dir.file("Options.ini"));
        SaveIniFile(ini, TOptions(), DefaultPassCodec());
        ini.flush();
        const QByteArray known = sdmtest::readBytes(sdmtest::dataPath("accounts/Options-default.ini"));
        QCOMPARE(sdmtest::readBytes(dir.file("Options.ini")), known);
        // A missing file loads as the same defaults.
        IniFile empty;
        // An IniFile with no text loads as defaults. Saving them into another empty IniFile and
        // encoding its text as cp1251 must give the reference bytes, so a missing file and a
        // default record agree.
        SaveIniFile(empty, LoadIniFile(IniFile(), DefaultPassCodec()), DefaultPassCodec());
        QCOMPARE(toCp1251(empty.text()), known);
    }
    void richFileSavesBackUnchanged()
    {
        sdmtest::TempWorkDir dir;
        // The reference file sets every key and includes keys of other windows. It is copied to
        // the temp folder so the save never touches the stored copy.
        const QByteArray original = sdmtest::readBytes(sdmtest::dataPath("accounts/Options-rich.ini"));
        sdmtest::writeBytes(dir.file("Options.ini"), original);
        IniFile ini(dir.file("Options.ini"));
        QVERIFY(ini.load());
        const TOptions o = LoadIniFile(ini, DefaultPassCodec());
        // Keys the save does not write, or writes back from the file, still load.
        QCOMPARE(o.ParamSetCurrent, QStringLiteral("Работа"));
        QCOMPARE(o.EnableLogFile, false);
        QCOMPARE(o.EraseLogFile, false);
        QCOMPARE(o.RealAverageDaysCount, 14);
        QCOMPARE(o.ShowHelpBanner, false);
        QCOMPARE(o.SmtpPassword, QStringLiteral("почта-пароль"));
        QCOMPARE(o.AllowPlainPasswordAuth, true); // set by hand only, never written
        QCOMPARE(o.dtTask[7], QTime(21, 49, 7));
        // Proxy options are a separate record with their own load and save, read from the same
        // IniFile with the same codec.
        const TProxyOptions p = LoadProxyOptions(ini, DefaultPassCodec());
        QCOMPARE(p.ProxyPassword, QStringLiteral("pp"));

        SaveIniFile(ini, o, DefaultPassCodec());
        SaveProxyOptions(ini, p, DefaultPassCodec());
        // Saving both records must change nothing in memory. After flush, the file must equal the
        // original bytes.
        QVERIFY(!ini.isModified());
        ini.flush();
        QCOMPARE(sdmtest::readBytes(dir.file("Options.ini")), original);
    }

    void savedFileOrderAndWrittenBackKeys()
    {
        IniFile ini;
        // The file already holds EnableLogFile=0, while the record holds true.
        ini.setText("[Debug]\r\nEnableLogFile=0\r\n");
        TOptions o;
        o.EnableLogFile = true; // not the record's to change
        SaveIniFile(ini, o, DefaultPassCodec());
        // An existing EnableLogFile key keeps its file value over the record's.
        QCOMPARE(ini.readString("Debug", "EnableLogFile"), QStringLiteral("0"));
        // Keys the file lacks are written from the default record: EraseLogFile 1,
        // RealAverageDaysCount 30 and ShowHelpBanner 1.
        QCOMPARE(ini.readString("Debug", "EraseLogFile"), QStringLiteral("1"));
        QCOMPARE(ini.readString("Hidden", "RealAverageDaysCount"), QStringLiteral("30"));
        QCOMPARE(ini.readString("PhonesInfo Form", "ShowHelpBanner"), QStringLiteral("1"));
        // Debug stays first because the file already had it. New sections follow in the save's own
        // order: Hint Window, Mark, Tray Icon Params and PhonesInfo Form, with cbNN first in Hint
        // Window. Hidden comes before Send Mail, and WWW is last.
        const QStringList sections = ini.sections();
        QCOMPARE(sections.mid(0, 5),
                 QStringList({"Debug", "Hint Window", "Mark", "Tray Icon Params", "PhonesInfo Form"}));
        QCOMPARE(ini.keys("Hint Window").first(), QStringLiteral("cbNN"));
        QVERIFY(sections.indexOf("Hidden") < sections.indexOf("Send Mail"));
        QCOMPARE(sections.last(), QStringLiteral("WWW"));
    }

    void damagedFileLoadsWhatItCanAndLosesNothing()
    {
        // The text has a line before any section, a line with no key, a section header without its
        // closing bracket, values that do not parse, a password not in stored form, a 53-character
        // SmtpPassword and a section the options do not know.
        const QString damaged = QStringLiteral("garbage before any section\r\n"
                                               "[Mark]\r\n"
                                               "cbMarkIfBalance=0\r\n"
                                               "edBalanceLessThen=два\r\n"
                                               "=no key\r\n"
                                               "[Connection\r\n"
                                               "[WWW]\r\n"
                                               "Port=80\r\n"
                                               "Password=ZZ-not-a-stored-form\r\n"
                                               "Enabled=yes\r\n"
                                               "[Send Mail]\r\n"
                                               "SmtpPassword=0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF01234\r\n"
                                               "SmtpPort=2525\r\n"
                                               "[My Own]\r\n"
                                               "Keep=me\r\n");
        sdmtest::TempWorkDir dir;
        sdmtest::writeBytes(dir.file("Options.ini"), toCp1251(damaged));
        IniFile ini(dir.file("Options.ini"));
        ini.load();
        const TOptions o = LoadIniFile(ini, DefaultPassCodec());
        // cbMarkIfBalance=0 and Port=80 still load despite the damage around them. "два" gives the
        // 2.5 threshold, "yes" gives false and both bad passwords load as empty.
        QCOMPARE(o.cbMarkIfBalance, false);
        QCOMPARE(o.edBalanceLessThen, QStringLiteral("2.5"));
        QCOMPARE(o.WWWPort, 80);
        QCOMPARE(o.WWWPassword, QString());
        QCOMPARE(o.WWWEnabled, false);
        QCOMPARE(o.SmtpPassword, QString());
        // The save writes the record back over the damaged text in the same IniFile. The reload
        // then shows what the save kept and what it replaced.
        SaveIniFile(ini, o, DefaultPassCodec());
        ini.flush();

        IniFile back(dir.file("Options.ini"));
        back.load();
        // An unknown section and a key the options do not handle survive the save.
        QCOMPARE(back.readString("My Own", "Keep"), QStringLiteral("me"));
        QCOMPARE(back.readString("Send Mail", "SmtpPort"), QStringLiteral("2525"));
        // Secrets that did not decode are left for repair, not replaced by empty ones.
        QCOMPARE(back.readString("WWW", "Password"), QStringLiteral("ZZ-not-a-stored-form"));
        QCOMPARE(back.readString("Send Mail", "SmtpPassword").size(), 53);
        const QString text = fromCp1251(sdmtest::readBytes(dir.file("Options.ini")));
        QVERIFY(text.contains("garbage before any section"));
        // The unreadable threshold is replaced by the value it loaded as, and Port keeps 80.
        QCOMPARE(back.readString("Mark", "edBalanceLessThen"), QStringLiteral("2.5"));
        QCOMPARE(back.readString("WWW", "Port"), QStringLiteral("80"));
    }

    void secretsAreNeverStoredInTheClear()
    {
        TOptions o;
        o.WWWPassword = QStringLiteral("Тайна42");
        IniFile ini;
        SaveIniFile(ini, o, DefaultPassCodec());
        // The plain password must appear nowhere in the saved text.
        QVERIFY(!ini.text().contains(o.WWWPassword));
        // The stored form has a fixed length, kStoredPasswordLength, and loading it with the same
        // codec gives the password back.
        QCOMPARE(ini.readString("WWW", "Password").size(), kStoredPasswordLength);
        QCOMPARE(LoadIniFile(ini, DefaultPassCodec()).WWWPassword, o.WWWPassword);

        // Clearing a password empties its key.
        o.WWWPassword.clear();
        SaveIniFile(ini, o, DefaultPassCodec());
        QCOMPARE(ini.readString("WWW", "Password"), QString());

        // Without an encoder the save fails rather than write the password.
        IniFile bare;
        o.SmtpPassword = "plain";
        try {
            // TPassCodec{} is a codec with no encoder. The save throws SdmError with the
            // "TfrmMain.SaveIniFile -- > " prefix, and the password is not in the text.
            SaveIniFile(bare, o, TPassCodec{});
            QFAIL("saved without an encoder");
        } catch (const SdmError &e) {
            QVERIFY(e.message().startsWith("TfrmMain.SaveIniFile -- > "));
        }
        QVERIFY(!bare.text().contains("plain"));
    }

    // A value cp1251 cannot hold fails the whole save before anything changes, so a stored
    // password is never replaced by a lossy one.
    void valuesOutsideCp1251AreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("password") << "WWWPassword";
        QTest::newRow("text") << "SmtpLogin";
    }
    // First saves valid values, then changes several fields and puts "☎42", which cp1251 lacks,
    // into one of them. The save throws a message that names the encoding problem but not the
    // value. The IniFile text and the stored password stay exactly as before.
    void valuesOutsideCp1251AreRefused()
    {
        QFETCH(QString, field);
        TOptions o;
        o.WWWPassword = QStringLiteral("старый");
        o.SmtpLogin = QStringLiteral("user");
        IniFile ini;
        SaveIniFile(ini, o, DefaultPassCodec());
        const QString before = ini.text();

        o.WWWPassword = QStringLiteral("новый");
        o.FontName = QStringLiteral("Tahoma");
        (field == "WWWPassword" ? o.WWWPassword : o.SmtpLogin) = QStringLiteral("☎42");
        try {
            SaveIniFile(ini, o, DefaultPassCodec());
            QFAIL("saved with a lost character");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().startsWith("TfrmMain.SaveIniFile -- > "), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("Символы вне кодировки Windows-1251")),
                     qPrintable(e.message()));
            QVERIFY(!e.message().contains(QStringLiteral("☎42")));
        }
        QCOMPARE(ini.text(), before);
        QCOMPARE(LoadIniFile(ini, DefaultPassCodec()).WWWPassword, QStringLiteral("старый"));
    }

    // GlobalMarks and GlobalAveraging turn loaded options into values for the account routines.
    // "12.5" becomes the number 12.5, and the days threshold 4 is kept. CalcAverageDays=0 gives
    // false, AverageDays -3 is replaced by 30, and AverageBegin 20 is kept.
    void globalValuesForTheAccountRoutines()
    {
        TOptions o = loadText("[Mark]\ncbMarkIfBalance=1\nedBalanceLessThen=12.5\nedTurnOffLessThen=4\n"
                              "[Additional]\nCalcAverageDays=0\nAverageDays=-3\nAverageBegin=20");
        const GlobalMarkOptions m = GlobalMarks(o);
        QCOMPARE(m.markIfBalance, true);
        QCOMPARE(m.balanceLessThen, 12.5);
        QCOMPARE(m.turnOffLessThen, 4);
        const GlobalAverageOptions a = GlobalAveraging(o);
        QCOMPARE(a.calcAverageDays, false);
        QCOMPARE(a.averageDays, 30);
        QCOMPARE(a.averageBegin, 20);
    }

    // Connection/TrustedCertificateHosts: empty unless set; ";" and "," both separate.
    void trustedCertificateHosts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("hosts");
        QTest::newRow("missing") << "[Connection]\nManual=1" << QStringList();
        QTest::newRow("empty") << "[Connection]\nTrustedCertificateHosts=" << QStringList();
        QTest::newRow("both separators, blanks and empty items")
            << "[Connection]\nTrustedCertificateHosts= lk.example.ru ;proxy.corp,, 10.0.0.1 ;"
            << QStringList{"lk.example.ru", "proxy.corp", "10.0.0.1"};
    }
    void trustedCertificateHosts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, hosts);
        IniFile ini;
        ini.setText(text);
        QCOMPARE(LoadMiscOptions(ini).TrustedCertificateHosts, hosts);
    }

    // Parameter sets are sections named "ParamSet: " plus a name. ParamSetNames lists only these,
    // ignoring other sections such as Other. It gives them as Base, архив, Работа, not in file
    // order.
    void parameterSets()
    {
        IniFile ini;
        ini.setText("[ParamSet: Работа]\ncbAlias=0\ncbInternet=2\ncbSummarBalance=1\n"
                    "[ParamSet: архив]\n[ParamSet: Base]\n[Other]\n");
        QCOMPARE(ParamSetNames(ini), QStringList({"Base", "архив", "Работа"}));
        const TColumnSet work = LoadParamSet(ini, ParamSetSection(QStringLiteral("Работа")));
        QCOMPARE(work.value("cbAlias"), 0);
        QCOMPARE(work.value("cbInternet"), 2);
        // cbNN is absent from the section and still reads as 1.
        QCOMPARE(work.value("cbNN"), 1);
        QVERIFY(work.cbSummarBalance);

        // SetCurrentParamSet trims the name before looking it up. A name with no matching set is
        // stored as an empty value.
        SetCurrentParamSet(ini, QStringLiteral(" Работа "));
        QCOMPARE(ini.readString("ParamSet", "Current"), QStringLiteral("Работа"));
        SetCurrentParamSet(ini, QStringLiteral("Нет такого"));
        QCOMPARE(ini.readString("ParamSet", "Current"), QString());

        // A set saved into another set's section loads back equal to the one saved.
        SaveParamSet(ini, ParamSetSection("Base"), work);
        QCOMPARE(LoadParamSet(ini, ParamSetSection("Base")), work);
    }

    void windowRestore_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("positionOnly");
        QTest::addColumn<bool>("mdiChild");
        QTest::addColumn<bool>("maximize");
        QTest::addColumn<QRect>("expected");
        // Desktop 0,0 1920x1080; screen the same; current window 100,100 400x300.
        QTest::newRow("saved place") << "Left=200\nTop=150\nWidth=640\nHeight=480" << false << false << false
                                     << QRect(200, 150, 640, 480);
        // With no saved keys, the window keeps its current geometry.
        QTest::newRow("nothing saved") << "" << false << false << false << QRect(100, 100, 400, 300);
        // Maximized=1 asks for maximize and leaves the geometry at the current one, ignoring the
        // saved Left.
        QTest::newRow("maximized by hand")
            << "Left=200\nMaximized=1" << false << false << true << QRect(100, 100, 400, 300);
        // With positionOnly, the saved Left and Top are used and the current size kept, so Width
        // 900 is ignored. Maximized=1 does not cause a maximize.
        QTest::newRow("maximized, position only")
            << "Left=200\nTop=10\nWidth=900\nMaximized=1" << true << false << false << QRect(200, 10, 400, 300);
        // Left 2500 lies beyond the 1920-wide desktop, so the saved 800x600 is centred: (1920 -
        // 800) / 2 = 560 and (1080 - 600) / 2 = 240.
        QTest::newRow("monitor gone: centred")
            << "Left=2500\nTop=100\nWidth=800\nHeight=600" << false << false << false << QRect(560, 240, 800, 600);
        // At Left -740, the right edge of an 800-wide window is at 60, inside the desktop, so the
        // place is kept. At -760 it is at 40 and the window is centred.
        QTest::newRow("right edge 60 px in: kept")
            << "Left=-740\nTop=0\nWidth=800\nHeight=600" << false << false << false << QRect(-740, 0, 800, 600);
        QTest::newRow("right edge 40 px in: centred")
            << "Left=-760\nTop=0\nWidth=800\nHeight=600" << false << false << false << QRect(560, 240, 800, 600);
        // Top 1040 leaves only 40 pixels of the window above the desktop's bottom edge at 1080,
        // and the window is centred.
        QTest::newRow("top below the bottom edge")
            << "Left=0\nTop=1040\nWidth=800\nHeight=600" << false << false << false << QRect(560, 240, 800, 600);
        // A saved size larger than the desktop is cut to the desktop's 1920x1080 at 0,0.
        QTest::newRow("larger than the desktop: shrunk")
            << "Left=0\nTop=0\nWidth=3000\nHeight=2000" << false << false << false << QRect(0, 0, 1920, 1080);
        // An MDI child takes its saved geometry as it stands, even outside the desktop, and
        // Maximized=1 does not maximize it.
        QTest::newRow("MDI child: as saved") << "Left=2500\nTop=0\nWidth=3000\nHeight=600\nMaximized=1" << false << true
                                             << false << QRect(2500, 0, 3000, 600);
    }
    void windowRestore()
    {
        QFETCH(QString, saved);
        QFETCH(bool, positionOnly);
        QFETCH(bool, mdiChild);
        QFETCH(bool, maximize);
        QFETCH(QRect, expected);
        IniFile ini;
        ini.setText("[History Form]\n" + saved + "\n");
        TRestoreRequest r;
        r.current = QRect(100, 100, 400, 300);
        r.desktop = QRect(0, 0, 1920, 1080);
        r.screen = r.desktop;
        r.positionOnly = positionOnly;
        r.mdiChild = mdiChild;
        const TRestorePlan plan = RestoreWindowPosition(ini, "History Form", r);
        QCOMPARE(plan.maximize, maximize);
        QCOMPARE(plan.geometry, expected);
    }

    // Only the Normal state saves: the Maximized and Minimized calls leave no section at all. The
    // Normal save writes Top, Left, Width and Height in that order and no Maximized key.
    void windowSaveOnlyInNormalState()
    {
        IniFile ini;
        SaveWindowPosition(ini, "Setup Form", QRect(1, 2, 3, 4), TWindowState::Maximized);
        SaveWindowPosition(ini, "Setup Form", QRect(1, 2, 3, 4), TWindowState::Minimized);
        QVERIFY(!ini.sectionExists("Setup Form"));
        SaveWindowPosition(ini, "Setup Form", QRect(10, 20, 300, 400), TWindowState::Normal);
        QCOMPARE(ini.keys("Setup Form"), QStringList({"Top", "Left", "Width", "Height"}));
        QCOMPARE(ini.readInteger("Setup Form", "Left", 0), 10);
        QVERIFY(!ini.valueExists("Setup Form", "Maximized"));
    }

    void servicesStore()
    {
        sdmtest::TempWorkDir dir;
        const QString path = dir.file(UslugiOnStore::kFileName);
        const QString services
            = QStringLiteral("<Services format=\"MTS\">\r\n"
                             "<S><Name>Гудок</Name><DateOn>01.02.2018</DateOn><Cost>1.5</Cost></S>\r\n"
                             "</Services>");
        {
            // Storing twice for one login keeps only the second time and text. The block ends
            // before a second store reads the file back.
            UslugiOnStore store(path);
            store.load();
            store.storeServices("9161234567", "old", QDateTime(QDate(2018, 1, 1), QTime(0, 0)));
            store.storeServices("9161234567", services, QDateTime(QDate(2018, 3, 5), QTime(14, 7, 9)));
        }
        UslugiOnStore back(path);
        back.load();
        // The request time is stored as yyyyMMddhhmmss text and parsed back to the same QDateTime.
        // A login with no entry gives an invalid QDateTime.
        QCOMPARE(back.lastRequestText("9161234567"), QStringLiteral("20180305140709"));
        QCOMPARE(back.lastRequest("9161234567"), QDateTime(QDate(2018, 3, 5), QTime(14, 7, 9)));
        QCOMPARE(back.services("9161234567"), services);
        QCOMPARE(back.ini().sections().count(QStringLiteral("List_9161234567")), 1);
        QVERIFY(!back.lastRequest("other").isValid());

        IniFile bad;
        bad.setText("[LastRequest]\nx=2018\n");
        // Overwrites the store's file with a LastRequest value that is no full timestamp. After
        // reloading, reading that time throws SdmError.
        bad.setFileName(path);
        bad.flush();
        back.load();
        QVERIFY_THROWS_EXCEPTION(SdmError, back.lastRequest("x"));
    }

    // A login is a key of LastRequest and part of a section name: one the INI syntax would
    // cut or hide still finds its time and list after the file is read back.
    void servicesOfAnyLogin()
    {
        sdmtest::TempWorkDir dir;
        const QString path = dir.file(UslugiOnStore::kFileName);
        // The logins include characters the INI syntax gives meaning to ("=", ";", "[", "]"),
        // leading and trailing blanks, a tab, "%" forms and Cyrillic.
        const QStringList logins
            = {"9161234567", "user@mail.example",     "a=b", ";x", "[y", "[z]", " padded ", "50%", "%3D", "\tx",
               "a]b",        QStringLiteral("Иванов")};
        const QDateTime when(QDate(2018, 3, 5), QTime(14, 7, 9));
        {
            UslugiOnStore store(path);
            store.load();
            for (int i = 0; i < logins.size(); ++i)
                store.storeServices(logins[i], QStringLiteral("услуга %1").arg(i), when.addSecs(i));
        }
        UslugiOnStore back(path);
        back.load();
        for (int i = 0; i < logins.size(); ++i) {
            QCOMPARE(back.lastRequest(logins[i]), when.addSecs(i));
            QCOMPARE(back.services(logins[i]), QStringLiteral("услуга %1").arg(i));
        }
        // One LastRequest key per login shows that none were merged or split.
        QCOMPARE(back.ini().keys(QStringLiteral("LastRequest")).size(), logins.size());
        // Plain logins are written as before, so existing files keep working.
        const QString text = fromCp1251(sdmtest::readBytes(path));
        QVERIFY(text.contains("\r\n9161234567=20180305140709\r\n"));
        QVERIFY(text.contains("[List_user@mail.example]\r\n"));
        QVERIFY(text.contains(QStringLiteral("\r\nИванов=")));
        // ServicesKey and LoginOfServicesKey must undo each other for every login in the list.
        for (const QString &login : logins)
            QCOMPARE(LoginOfServicesKey(ServicesKey(login)), login);
    }
};

QTEST_GUILESS_MAIN(TstOptions)
#include "tst_options.moc"
