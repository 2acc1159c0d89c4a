// Account settings rows and phones.ini.
#include "accounts/Logger.h"
#include "accounts/Passw.h"
#include "accounts/PhoneSettings.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;

namespace {

// Every load below uses this resolver. The lambda accepts only the five listed codes, and the
// first code, "MgfV", is what the rows expect for an unknown or missing operator on a row that
// holds data.
RegionResolver catalogue()
{
    // The list is static, so the lambda can use it without capturing it, and it outlives every
    // resolver returned.
    static const QStringList codes = {QStringLiteral("MgfV"), QStringLiteral("МтсM"), QStringLiteral("MgfM"),
                                      QStringLiteral("LanB"), QStringLiteral("Bee")};
    return RegionResolver{[](const QString &c) { return codes.contains(c); }, codes.first()};
}

QByteArray crlf(const QString &text)
{
    QString t = text;
    // Turns every "\n" into "\r\n" and encodes the result in Windows-1251, the on-disk form that
    // savedFileIsByteExact expects; text that already holds "\r\n" would gain a second carriage
    // return.
    return toCp1251(t.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

// Every field set, on an operator that keeps the cabinet address.
TPhoneSetting fullRow()
{
    TPhoneSetting r;
    r.Region = QStringLiteral("LanB");
    r.Monitor = true;
    r.TrayShow = true;
    r.Alias = QStringLiteral("Дом");
    r.Number = QStringLiteral("9161234567");
    r.Password = QStringLiteral("пароль");
    TExSetupPhone &e = r.ExSetup;
    e.Individual = true;
    e.BalanceLessThen = 10.5;
    e.TurnOffLessThen = 3;
    // The literal characters "#13#10" are the file's escape for a line break, so the saver writes
    // them unchanged.
    e.PhoneDescription = QStringLiteral("первая#13#10вторая");
    e.Indication = QStringLiteral("Работа");
    // The saver writes this colour as six upper-case hex digits, 00FF80, while field() below
    // prints colours in lower case without padding.
    e.IndicColor = 0x00FF80;
    e.IndividAverage = true;
    e.CalcAverageDays = true;
    e.AverageDays = 7;
    e.CalcAverageBegin = true;
    e.AverageBegin = 15;
    e.MultDiv = true;
    e.IgnoreAutoRequest = true;
    e.IgnoreZerroIsError = true;
    e.IgnoreForTotalSumm = true;
    e.IgnoreForMinBalanceInTray = true;
    e.mdOperation = 1;
    e.mdConstant = 2.5;
    e.BalanceNotChangedMoreThen = 5;
    e.PauseBeforeRequest = 10;
    // The saver writes this value by name, "Minutes", not by number.
    e.ShowInBallon = ShowMinutes;
    e.AddUrl = QStringLiteral("https://lk.example/");
    return r;
}

TPhoneSetting customRow()
{
    TPhoneSetting r;
    // Custom_ keys are read only in a block with this operator, as the last oneKeyRules row shows.
    r.Region = QStringLiteral("Custom");
    r.Monitor = true;
    r.Number = QStringLiteral("user");
    r.Custom.URL = QStringLiteral("http://x.example/b?a=1");
    r.Custom.UseGet = true;
    r.Custom.Balance
        = TCustomOperatorParsing{true, true, QString(), QString(), QStringLiteral("Баланс: (\\d+),(\\d+)")};
    r.Custom.Expired = TCustomOperatorParsing{true, false, QStringLiteral("до:"), QStringLiteral("<"), QString()};
    // A disabled rule that has only text before still gets its Custom_AnyStrStrBefore line; its
    // false and empty fields are left out.
    r.Custom.AnyStr = TCustomOperatorParsing{false, false, QStringLiteral("x"), QString(), QString()};
    r.ExSetup.ShowInBallon = ShowInternet;
    // mdConstant 1 is written even though MultDiv is off for this row.
    r.ExSetup.mdConstant = 1;
    return r;
}

// The value of one field of a row, as text, for the tables below.
QString field(const TPhoneSetting &r, const QString &name)
{
    // Booleans come out as "1" or "0", doubles in their shortest form such as "10.5" or "-0.01",
    // and the colour as lower-case hex, so a colour of 0 reads "0".
    const TExSetupPhone &e = r.ExSetup;
    const QHash<QString, QString> f = {
        {"Region", r.Region},
        {"Monitor", QString::number(r.Monitor)},
        {"TrayShow", QString::number(r.TrayShow)},
        {"Number", r.Number},
        {"Alias", r.Alias},
        {"MultDiv", QString::number(e.MultDiv)},
        {"mdConstant", QString::number(e.mdConstant)},
        {"IndicColor", QString::number(e.IndicColor, 16)},
        {"ShowInBallon", QString::number(e.ShowInBallon)},
        {"BalanceLessThen", QString::number(e.BalanceLessThen)},
        {"AverageDays", QString::number(e.AverageDays)},
        {"UseGet", QString::number(r.Custom.UseGet)},
        {"BalanceIsRegExpr", QString::number(r.Custom.Balance.IsRegExpr)},
        {"BalanceEnabled", QString::number(r.Custom.Balance.Enabled)},
        {"CustomURL", r.Custom.URL},
    };
    // A misspelt field name in a data row stops a debug build here instead of being compared
    // against an empty string.
    Q_ASSERT(f.contains(name));
    return f.value(name);
}

} // namespace

// Each slot drives PhoneSettings through its public calls, or through a phones.ini in a temporary
// directory, and compares rows, file bytes, load reports and the error log.
class TstPhoneSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Row 3 stays at its defaults to pin down what an empty row writes: only the Region,
    // mdOperation, PauseBeforeRequest and ShowInBallon lines.
    void savedFileIsByteExact()
    {
        sdmtest::TempWorkDir dir;
        PhoneSettings s(3);
        s.editRow(1) = fullRow();
        s.editRow(2) = customRow();
        const QString file = dir.file(QStringLiteral("phones.ini"));
        s.SavePhonesInfoToIni(file, 3);
        QByteArray saved = sdmtest::readBytes(file);

        // The password line is random: check it decodes, then compare the rest literally.
        const int at = saved.indexOf("Password             = ") + 23;
        const QByteArray stored = saved.mid(at, 54);
        QCOMPARE(DecodePass(QString::fromLatin1(stored)), QStringLiteral("пароль"));
        saved.replace(stored, "<stored>");

        // The padding after each key is uneven, as for IgnoreAutoRequest or PauseBeforeRequest,
        // and must stay exactly so because the comparison is byte-exact. False flags are left out,
        // and every block ends with an empty line.
        const QByteArray expected = crlf(QStringLiteral("[Phone] #1\n"
                                                        "Region               = LanB\n"
                                                        "Monitor              = TRUE\n"
                                                        "TrayShow             = TRUE\n"
                                                        "Alias                = Дом\n"
                                                        "Number               = 9161234567\n"
                                                        "Password             = <stored>\n"
                                                        "Individual           = TRUE\n"
                                                        "BalanceLessThen      = 10.5\n"
                                                        "TurnOffLessThen      = 3\n"
                                                        "PhoneDescription     = первая#13#10вторая\n"
                                                        "Indication           = Работа\n"
                                                        "IndicColor           = 00FF80\n"
                                                        "IndividAverage       = TRUE\n"
                                                        "CalcAverageDays      = TRUE\n"
                                                        "AverageDays          = 7\n"
                                                        "CalcAverageBegin     = TRUE\n"
                                                        "AverageBegin         = 15\n"
                                                        "MultDiv              = TRUE\n"
                                                        "IgnoreAutoRequest   = TRUE\n"
                                                        "IgnoreZerroIsError   = TRUE\n"
                                                        "IgnoreForTotalSumm   = TRUE\n"
                                                        "IgnoreForMinBalanceInTray   = TRUE\n"
                                                        "mdOperation          = 1\n"
                                                        "mdConstant           = 2.5\n"
                                                        "BalanceNotChangedMoreThen           = 5\n"
                                                        "PauseBeforeRequest           = 10\n"
                                                        "ShowInBallon         = Minutes\n"
                                                        "AddURL               = https://lk.example/\n"
                                                        "\n"
                                                        "[Phone] #2\n"
                                                        "Region               = Custom\n"
                                                        "Monitor              = TRUE\n"
                                                        "Number               = user\n"
                                                        "Custom_URL           = http://x.example/b?a=1\n"
                                                        "Custom_QueryString   = \n"
                                                        "Custom_RequestMethod = GET\n"
                                                        "Custom_BalanceParseMethod   = RegExpr\n"
                                                        "Custom_BalanceRegExpr       = Баланс: (\\d+),(\\d+)\n"
                                                        "Custom_BalanceEnabled       = 1\n"
                                                        "Custom_ExpiredStrBefore     = до:\n"
                                                        "Custom_ExpiredStrAfter      = <\n"
                                                        "Custom_ExpiredEnabled       = 1\n"
                                                        "Custom_AnyStrStrBefore     = x\n"
                                                        "mdOperation          = 0\n"
                                                        "mdConstant           = 1\n"
                                                        "PauseBeforeRequest           = 0\n"
                                                        "ShowInBallon         = Internet\n"
                                                        "\n"
                                                        "[Phone] #3\n"
                                                        "Region               = \n"
                                                        "mdOperation          = 0\n"
                                                        "PauseBeforeRequest           = 0\n"
                                                        "ShowInBallon         = Balance\n"
                                                        "\n"));
        // Comparing lines first makes a mismatch show the differing line as text; the byte
        // comparison after it also checks the Windows-1251 encoding and the CRLF endings.
        QCOMPARE(fromCp1251(saved).split(QStringLiteral("\r\n")), fromCp1251(expected).split(QStringLiteral("\r\n")));
        QCOMPARE(saved, expected);
    }

    void writtenFileReadsBackEqual()
    {
        sdmtest::TempWorkDir dir;
        PhoneSettings s(4);
        s.editRow(1) = fullRow();
        s.editRow(2) = customRow();
        s.editRow(4) = fullRow();
        // AddUrl is cleared along with the operator change because only LanB writes AddURL, so
        // keeping it would make the read-back row differ.
        s.editRow(4).Region = QStringLiteral("Bee"); // AddURL only for LanB
        s.editRow(4).ExSetup.AddUrl.clear();
        // A negative threshold smaller than one in size has to survive the round trip as -0.01.
        s.editRow(4).ExSetup.BalanceLessThen = -0.01;
        s.editRow(4).ExSetup.ShowInBallon = ShowSpendBalance;
        const QString file = dir.file(QStringLiteral("phones.ini"));
        s.SavePhonesInfoToIni(file, 4);

        PhoneSettings back(4);
        // blocksRead also counts row 3, which holds no data, because the saver still wrote its
        // block.
        const PhonesLoadReport rep = back.LoadPhonesInfoFromIni(file, 4, catalogue());
        QCOMPARE(rep.blocksRead, 4);
        for (int n : {1, 2, 4})
            QVERIFY2(back.row(n) == s.row(n), qPrintable(QString::number(n)));
        QCOMPARE(back.UserPhone(1), QStringLiteral("9161234567"));
        QCOMPARE(back.Password(1), QStringLiteral("пароль"));
        QCOMPARE(back.Alias(1), QStringLiteral("Дом"));
        QVERIFY(back.MonitorPhoneEnabled(2));
        QVERIFY(!back.MonitorPhoneEnabled(3));
        // The row with nothing set is written back without an operator, save after save.
        QVERIFY(back.row(3).Region.isEmpty());
        // PhoneBlockText gives the block in its file form, with padded keys and CRLF endings.
        QVERIFY(back.PhoneBlockText(3).contains(QStringLiteral("\r\nRegion               = \r\n")));
    }

    void handWrittenFileFollowsTheReaderRules()
    {
        // Headers numbered at random, padding and case of keys as a person types them.
        const QString text = QStringLiteral("[Phone] #7\n"
                                            "  number=111\n"
                                            "REGION = МСК\n"
                                            "\n"
                                            "[phone] #3\r\n"
                                            "Number  =   222   \n"
                                            "Region=MgfML\n"
                                            "monitor = yes\n");
        // The text mixes "\n" and "\r\n" endings and bypasses crlf(), so the reader has to accept
        // both.
        PhoneSettings s(5);
        // Headers are taken in file order whatever their numbers, so "#7" fills row 1 and "#3"
        // fills row 2. Keys match in any case, spaces around keys and values are dropped, and a
        // lower-case header still counts.
        s.LoadPhonesInfoFromText(text, 5, catalogue());
        QCOMPARE(s.UserPhone(1), QStringLiteral("111"));
        // Neither "МСК" nor "MgfML" is in the catalogue, yet the reader maps them to the codes
        // "МтсM" and "MgfM" instead of the default.
        QCOMPARE(s.row(1).Region, QStringLiteral("МтсM"));
        QCOMPARE(s.UserPhone(2), QStringLiteral("222"));
        QCOMPARE(s.row(2).Region, QStringLiteral("MgfM"));
        QVERIFY(s.row(2).Monitor);
        // Only two blocks exist, so row 3 keeps its empty number.
        QVERIFY(s.UserPhone(3).isEmpty());
    }

    // Each row loads one block made of its lines and reads one field through field(); the
    // expectations are the text that field() prints.
    void oneKeyRules_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Monitor yes") << "Monitor = yes"
                                     << "Monitor"
                                     << "1";
        QTest::newRow("Monitor 1") << "Monitor = 1"
                                   << "Monitor"
                                   << "1";
        QTest::newRow("Monitor True") << "monitor = True"
                                      << "Monitor"
                                      << "1";
        // yes, 1 and True in any case switch Monitor on, while "on" leaves it off.
        QTest::newRow("Monitor on is off") << "Monitor = on"
                                           << "Monitor"
                                           << "0";
        // An operator outside the catalogue falls back to the resolver's default, the first code.
        QTest::newRow("unknown Region") << "Region = Nowhere"
                                        << "Region"
                                        << "MgfV";
        QTest::newRow("no Region with a login") << "Number = 100"
                                                << "Region"
                                                << "MgfV";
        QTest::newRow("empty Region with an alias") << "Region =\nAlias = дом"
                                                    << "Region"
                                                    << "MgfV";
        // An empty Region stays empty when the block holds only the lines the saver writes for an
        // empty row; once a login or an alias is present, the default operator is filled in.
        QTest::newRow("empty Region, nothing set") << "Region =\nmdOperation = 0\nShowInBallon = Balance"
                                                   << "Region"
                                                   << "";
        QTest::newRow("Custom Region") << "Region = Custom"
                                       << "Region"
                                       << "Custom";
        // With mdOperation 0 and no mdConstant, the constant becomes 1 and MultDiv stays on.
        QTest::newRow("MultDiv without constant") << "MultDiv = TRUE\nmdOperation = 0"
                                                  << "MultDiv"
                                                  << "1";
        QTest::newRow("constant defaults to 1") << "MultDiv = TRUE\nmdOperation = 0"
                                                << "mdConstant"
                                                << "1";
        // As the row names put it, mdOperation 0 with a constant of 0 is a division by zero, so
        // MultDiv is switched off; operation 2 with 0 keeps it on.
        QTest::newRow("division by 0 cleared") << "MultDiv = TRUE\nmdOperation = 0\nmdConstant = 0"
                                               << "MultDiv"
                                               << "0";
        QTest::newRow("adding 0 kept") << "MultDiv = TRUE\nmdOperation = 2\nmdConstant = 0"
                                       << "MultDiv"
                                       << "1";
        // IndicColor is read as hex, and text that is not hex leaves it at 0.
        QTest::newRow("IndicColor hex") << "IndicColor = ff8000"
                                        << "IndicColor"
                                        << "ff8000";
        QTest::newRow("IndicColor invalid") << "IndicColor = zz"
                                            << "IndicColor"
                                            << "0";
        // Names map to the numbers that field() prints: Minutes is 2, SpendBalance 1, Internet 3,
        // and an unknown name 0.
        QTest::newRow("ShowInBallon Minutes") << "ShowInBallon = Minutes"
                                              << "ShowInBallon"
                                              << "2";
        QTest::newRow("ShowInBallon SpendBalance") << "ShowInBallon = SpendBalance"
                                                   << "ShowInBallon"
                                                   << "1";
        QTest::newRow("ShowInBallon Internet") << "ShowInBallon = Internet"
                                               << "ShowInBallon"
                                               << "3";
        QTest::newRow("ShowInBallon other") << "ShowInBallon = Minutes2"
                                            << "ShowInBallon"
                                            << "0";
        // Numbers take a decimal point only: "5,5" and "7x" are rejected as a whole and leave 0,
        // not a parsed prefix.
        QTest::newRow("negative threshold") << "BalanceLessThen = -5.5"
                                            << "BalanceLessThen"
                                            << "-5.5";
        QTest::newRow("comma is no number") << "BalanceLessThen = 5,5"
                                            << "BalanceLessThen"
                                            << "0";
        QTest::newRow("integer garbage") << "AverageDays = 7x"
                                         << "AverageDays"
                                         << "0";
        // Without Custom_RequestMethod the method is POST; any other value, even "post" in lower
        // case, selects GET.
        QTest::newRow("method default POST") << "Region = Custom"
                                             << "UseGet"
                                             << "0";
        QTest::newRow("method GET") << "Region = Custom\nCustom_RequestMethod = GET"
                                    << "UseGet"
                                    << "1";
        QTest::newRow("method not exactly POST") << "Region = Custom\nCustom_RequestMethod = post"
                                                 << "UseGet"
                                                 << "1";
        // The parse method defaults to strings, and RegExpr switches the regular expression mode
        // on.
        QTest::newRow("parse default Strings") << "Region = Custom"
                                               << "BalanceIsRegExpr"
                                               << "0";
        QTest::newRow("parse RegExpr") << "Region = Custom\nCustom_BalanceParseMethod = RegExpr"
                                       << "BalanceIsRegExpr"
                                       << "1";
        QTest::newRow("rule enabled") << "Region = Custom\nCustom_BalanceEnabled = 1"
                                      << "BalanceEnabled"
                                      << "1";
        // Custom_ keys in a block for another operator are ignored.
        QTest::newRow("Custom keys only for Custom") << "Region = Bee\nCustom_URL = http://x"
                                                     << "CustomURL"
                                                     << "";
    }
    void oneKeyRules()
    {
        QFETCH(QString, lines);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        PhoneSettings s(1);
        // The header and the final line break are added here, so data rows hold only key lines.
        s.LoadPhonesInfoFromText(QStringLiteral("[Phone] #1\n") + lines + QLatin1Char('\n'), 1, catalogue());
        QCOMPARE(::field(s.row(1), field), expected);
    }

    // Loading with a count of 2 reads two blocks and fills only rows 1 and 2; the third block is
    // not loaded.
    void moreBlocksThanCountAreKept()
    {
        sdmtest::TempWorkDir dir;
        const QString file = dir.file(QStringLiteral("phones.ini"));
        sdmtest::writeBytes(file, crlf(QStringLiteral("[Phone] #1\nNumber = 1\n[Phone] #2\nNumber = 2\n"
                                                      "[Phone] #3\nNumber = 3\nAlias = третий\n")));
        PhoneSettings s(2);
        const PhonesLoadReport rep = s.LoadPhonesInfoFromIni(file, 2, catalogue());
        QCOMPARE(rep.blocksRead, 2);
        QCOMPARE(s.UserPhone(2), QStringLiteral("2"));
        QVERIFY(s.UserPhone(3).isEmpty());

        // After a change, the save has to keep the third block it never loaded, as the load with
        // three rows below shows.
        s.editRow(1).Alias = QStringLiteral("первый");
        s.SavePhonesInfoToIni(file, 2);
        PhoneSettings all(3);
        all.LoadPhonesInfoFromIni(file, 3, catalogue());
        QCOMPARE(all.Alias(1), QStringLiteral("первый"));
        QCOMPARE(all.UserPhone(3), QStringLiteral("3"));
        QCOMPARE(all.Alias(3), QStringLiteral("третий"));
    }

    void damagedFileLosesNoAccount()
    {
        sdmtest::TempWorkDir dir;
        const QString file = dir.file(QStringLiteral("phones.ini"));
        // A valid stored form for the last block, so its password decodes while block #1's
        // password does not.
        const QString goodPassword = EncodePass(QStringLiteral("second"));
        // Keys before the first header; a garbage line; a damaged password; keys repeated
        // inside an intact block; a stray bracket line; a section that is not an account.
        sdmtest::writeBytes(file, crlf(QStringLiteral("Region = Bee\nNumber = 100\n"
                                                      "[Phone] #1\nRegion = Bee\nNumber = 200\nthis line is garbage\n"
                                                      "Password = 12XYZ\nMonitor = TRUE\n"
                                                      "Region = MgfV\nnumber = 300\n[stray\nAlias = второй\n"
                                                      "[Notes]\nAlias = заметка\nNumber = 999\n"
                                                      "[Phone] #2\nNumber = 400\nPassword = %1\n")
                                           .arg(goodPassword)));
        // The fixed clock makes the time prefix of each logged line predictable.
        FixedClock clock(QDateTime(QDate(2018, 3, 5), QTime(10, 0)));
        TErrorLog errors(dir.file(QStringLiteral("Errors.txt")), &clock);
        PhoneSettings s(10);
        // The keys before the first header form an account of their own, so three blocks are
        // counted and "[Phone] #1" lands in row 2; [Notes] is not counted.
        const PhonesLoadReport rep = s.LoadPhonesInfoFromIni(file, 10, catalogue(), &errors);
        QCOMPARE(rep.blocksRead, 3);
        QCOMPARE(s.UserPhone(1), QStringLiteral("100"));
        // The repeats neither start a phantom account nor move the account to MgfV.
        QCOMPARE(s.UserPhone(2), QStringLiteral("200"));
        QCOMPARE(s.row(2).Region, QStringLiteral("Bee"));
        QVERIFY(s.MonitorPhoneEnabled(2));
        // The password that fails to decode leaves Password empty and is kept verbatim in
        // UndecodedPassword.
        QVERIFY(s.Password(2).isEmpty());
        QCOMPARE(s.row(2).UndecodedPassword, QStringLiteral("12XYZ"));
        // The alias after "[stray" still belongs to row 2, so a broken header does not close the
        // block, while the [Notes] header does, and its alias reaches no row.
        QCOMPARE(s.Alias(2), QStringLiteral("второй"));
        // Nothing of the foreign section reaches an account.
        QCOMPARE(s.UserPhone(3), QStringLiteral("400"));
        QCOMPARE(s.Password(3), QStringLiteral("second"));
        QVERIFY(s.Alias(3).isEmpty());
        // The Number under [Notes] starts no account, so row 4 stays empty.
        QVERIFY(s.UserPhone(4).isEmpty());

        const QString log = fromCp1251(sdmtest::readBytes(errors.FileName()));
        // Every problem in the report appears in the log after the clock's time and the file name.
        QCOMPARE(rep.problems.size(), 7);
        for (const QString &p : rep.problems)
            QVERIFY2(log.contains(QStringLiteral("05.03.2018 10:00:00: phones.ini: ") + p), qPrintable(p));
        QVERIFY(log.contains(QStringLiteral("Passw.DecodePass -- > ")));
        const QString problems = rep.problems.join(QLatin1Char('\n'));
        for (const QString &named : {QStringLiteral("строка 9: ключ Region"), QStringLiteral("строка 10: ключ number"),
                                     QStringLiteral("строка 11:"), QStringLiteral("строка 13: заголовок \"[Notes]\"")})
            QVERIFY2(problems.contains(named), qPrintable(named + QStringLiteral(" in\n") + problems));

        // A save writes the damaged password back unchanged, and every account survives.
        s.SavePhonesInfoToIni(file, 10);
        // The damaged form is written back exactly, so this save keeps the only copy of that
        // password.
        QVERIFY(sdmtest::readBytes(file).contains("Password             = 12XYZ\r\n"));
        PhoneSettings back(10);
        back.LoadPhonesInfoFromIni(file, 10, catalogue());
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(back.row(n), s.row(n));
        QCOMPARE(back.row(2).UndecodedPassword, QStringLiteral("12XYZ"));

        // A new password replaces the damaged one.
        back.editRow(2).setPassword(QStringLiteral("new"));
        back.SavePhonesInfoToIni(file, 10);
        PhoneSettings mended(10);
        mended.LoadPhonesInfoFromIni(file, 10, catalogue());
        QCOMPARE(mended.Password(2), QStringLiteral("new"));
        QVERIFY(mended.row(2).UndecodedPassword.isEmpty());
    }

    // The save at exit writes the list only when the program changed its rows, and never
    // over a file edited by hand since it was read: such a file is read again instead.
    void saveAtExitKeepsHandEdits_data()
    {
        // programChange picks an alias edit, a move of row 2 onto row 1, or nothing; handEdit
        // rewrites the file between the load and the save; written says whether the save may touch
        // the file.
        QTest::addColumn<QString>("programChange");
        QTest::addColumn<bool>("handEdit");
        QTest::addColumn<bool>("written");
        QTest::newRow("nothing changed") << "" << false << false;
        QTest::newRow("hand edit only") << "" << true << false;
        QTest::newRow("row changed by the program") << "alias" << false << true;
        QTest::newRow("row moved by the program") << "move" << false << true;
        QTest::newRow("both: the disk wins") << "alias" << true << false;
    }
    void saveAtExitKeepsHandEdits()
    {
        QFETCH(QString, programChange);
        QFETCH(bool, handEdit);
        QFETCH(bool, written);
        sdmtest::TempWorkDir dir;
        const QString file = dir.file(QStringLiteral("phones.ini"));
        // The leading comment line makes the hand-typed file distinct, so comparing bytes with
        // onDisk shows the file was left untouched.
        const QString typed = QStringLiteral("; typed by hand\n[Phone] #1\nRegion=Bee\nNumber=111\n\n"
                                             "[Phone] #2\nRegion=Bee\nNumber=222\n");
        sdmtest::writeBytes(file, crlf(typed));
        TErrorLog errors(dir.file(QStringLiteral("Errors.txt")));
        PhoneSettings s(2);
        s.LoadPhonesInfoFromIni(file, 2, catalogue(), &errors);

        if (programChange == QLatin1String("alias"))
            s.editRow(1).Alias = QStringLiteral("из программы");
        else if (programChange == QLatin1String("move"))
            s.MovePhoneLine(2, 1);
        // Loading leaves the list unchanged, and an edit through editRow or a move marks it
        // changed.
        QCOMPARE(s.isChanged(), !programChange.isEmpty());
        QByteArray onDisk = crlf(typed);
        if (handEdit) {
            // The hand edit adds an alias to row 1 and a third block, so the file changes in size
            // as well as in content.
            onDisk = crlf(
                QString(typed).replace(QStringLiteral("Number=111\n"), QStringLiteral("Number=111\nAlias=рукой\n"))
                + QStringLiteral("[Phone] #3\nRegion=Bee\nNumber=333\n"));
            sdmtest::writeBytes(file, onDisk);
        }

        // The return value says whether the file was written; when the disk was edited after the
        // load, the file is read again instead, so the program's alias gives way to the hand-typed
        // one.
        QCOMPARE(s.SavePhonesInfoIfChanged(catalogue(), &errors), written);
        // A written file is exactly PhonesInfoText for two rows, encoded in Windows-1251.
        QCOMPARE(sdmtest::readBytes(file), written ? toCp1251(s.PhonesInfoText(2)) : onDisk);
        if (written) {
            PhoneSettings back(2);
            back.LoadPhonesInfoFromIni(file, 2, catalogue());
            QCOMPARE(back.row(1), s.row(1));
            QCOMPARE(back.row(2), s.row(2));
            QVERIFY(!s.ReloadIfChanged(catalogue())); // its own write is no edit
        }
        const QString log
            = QFile::exists(errors.FileName()) ? fromCp1251(sdmtest::readBytes(errors.FileName())) : QString();
        // Only the case where both sides changed logs the outside edit; every other case must not
        // mention phones.ini at all.
        if (handEdit && !programChange.isEmpty()) {
            QCOMPARE(s.Alias(1), QStringLiteral("рукой"));
            QVERIFY2(log.contains(QStringLiteral("phones.ini: файл изменён вне программы")), qPrintable(log));
        } else {
            QVERIFY2(!log.contains(QStringLiteral("phones.ini")), qPrintable(log));
        }
        // Nothing is left to write.
        QVERIFY(!s.SavePhonesInfoIfChanged(catalogue(), &errors));
        // The second save leaves the same bytes as the first check, whether the file was written
        // or reloaded.
        QCOMPARE(sdmtest::readBytes(file), written ? toCp1251(s.PhonesInfoText(2)) : onDisk);
    }

    // A value the file cannot hold is refused where it enters the row and again by the
    // writer, which leaves the file as it was; the message names the field, never the value.
    void valuesOutsideCp1251AreRefused()
    {
        sdmtest::TempWorkDir dir;
        const QString file = dir.file(QStringLiteral("phones.ini"));
        PhoneSettings s(2);
        s.editRow(1) = fullRow();
        // saved holds the file from before any refused value, to show later that the writer left
        // it untouched.
        s.SavePhonesInfoToIni(file, 2);
        const QByteArray saved = sdmtest::readBytes(file);

        const QString secret = QStringLiteral("пароль☎");
        try {
            s.editRow(1).setPassword(secret);
            QFAIL("password outside cp1251 taken");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Символы вне кодировки Windows-1251 не могут быть сохранены")),
                     qPrintable(e.message()));
            // The refused password must not appear in the message, and the row keeps its old
            // password.
            QVERIFY(!e.message().contains(secret));
        }
        QCOMPARE(s.Password(1), QStringLiteral("пароль"));

        TPhoneSetting summer = fullRow();
        summer.Alias = QStringLiteral("Дача ☀");
        const QString refused = QStringLiteral("Символы вне кодировки Windows-1251 не могут быть сохранены: "
                                               "телефон №2, псевдоним");
        try {
            s.setRow(2, summer);
            QFAIL("alias outside cp1251 taken");
        } catch (const SdmError &e) {
            QCOMPARE(e.message(), refused);
        }
        // A refused setRow leaves the row at its default, so no part of the new row is applied.
        QCOMPARE(s.row(2), TPhoneSetting());

        // Changed in place, past the setters: the writer refuses and keeps the old file.
        s.editRow(2) = summer;
        try {
            // The writer's message may carry a prefix, so only its end is compared with the text
            // that setRow gives.
            s.SavePhonesInfoToIni(file, 2);
            QFAIL("alias outside cp1251 written");
        } catch (const SdmError &e) {
            QVERIFY2(e.message().endsWith(refused), qPrintable(e.message()));
        }
        QCOMPARE(sdmtest::readBytes(file), saved);
    }

    void lineBreaksCannotForgeKeysOrBlocks()
    {
        PhoneSettings s(2);
        // Both "\r\n" and a lone "\n" are written as "#13#10", so the forged header and key stay
        // inside one value.
        s.editRow(1).Alias = QStringLiteral("a\r\n[Phone] #9\nPassword = x");
        s.editRow(1).Region = QStringLiteral("Bee");
        PhoneSettings back(2);
        const PhonesLoadReport rep = back.LoadPhonesInfoFromText(s.PhonesInfoText(2), 2, catalogue());
        // Only two blocks are read: the forged "[Phone] #9" did not start a third, and no Password
        // line reached row 1.
        QCOMPARE(rep.blocksRead, 2);
        // The escapes are not turned back into line breaks on reading, so the alias returns in its
        // escaped form.
        QCOMPARE(back.Alias(1), QStringLiteral("a#13#10[Phone] #9#13#10Password = x"));
        QVERIFY(back.row(1).UndecodedPassword.isEmpty());
    }

    void missingFileAndReloadWhenChanged()
    {
        sdmtest::TempWorkDir dir;
        const QString file = dir.file(QStringLiteral("phones.ini"));
        PhoneSettings s(2);
        s.editRow(1).Number = QStringLiteral("kept");
        // A missing file reports fileExists false and leaves the rows in memory as they were.
        const PhonesLoadReport none = s.LoadPhonesInfoFromIni(file, 2, catalogue());
        QVERIFY(!none.fileExists);
        QCOMPARE(s.UserPhone(1), QStringLiteral("kept"));

        sdmtest::writeBytes(file, crlf(QStringLiteral("[Phone] #1\nNumber = one\n")));
        // A file that appears after a missing-file load counts as changed; a second check with no
        // new write does not reload.
        QVERIFY(s.ReloadIfChanged(catalogue()));
        QCOMPARE(s.UserPhone(1), QStringLiteral("one"));
        QVERIFY(!s.ReloadIfChanged(catalogue()));

        sdmtest::writeBytes(file, crlf(QStringLiteral("[Phone] #1\nNumber = two\n")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Both versions have the same length, so the modification time is pushed a minute ahead to
        // make the second write differ by its time stamp as well as by its content.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(s.ReloadIfChanged(catalogue()));
        QCOMPARE(s.UserPhone(1), QStringLiteral("two"));
    }

    void movePhoneLine_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        // Moving shifts the rows in between by one place: 5 onto 2 puts row 5 at 2 and rows 2 to 4
        // at 3 to 5, and a move downwards shifts the rows the other way.
        QTest::newRow("5 onto 2") << 5 << 2 << "1 5 2 3 4 6";
        QTest::newRow("2 onto 5") << 2 << 5 << "1 3 4 5 2 6";
        QTest::newRow("onto itself") << 3 << 3 << "1 2 3 4 5 6";
        QTest::newRow("last onto first") << 6 << 1 << "6 1 2 3 4 5";
    }
    void movePhoneLine()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        PhoneSettings s(6);
        for (int n = 1; n <= 6; ++n)
            s.editRow(n).Number = QString::number(n);
        // The password travels with its row, so it is found at the target position after the move.
        s.editRow(from).setPassword(QStringLiteral("moved"));
        s.MovePhoneLine(from, to);
        QStringList got;
        for (int n = 1; n <= 6; ++n)
            got << s.UserPhone(n);
        QCOMPARE(got.join(QLatin1Char(' ')), order);
        QCOMPARE(s.Password(to), QStringLiteral("moved"));
        QVERIFY_THROWS_EXCEPTION(SdmError, s.MovePhoneLine(1, 1311));
    }

    void indexOutsideTheListRaises()
    {
        PhoneSettings s;
        QCOMPARE(s.PhoneCount(), kMaxPhones);
        // Rows are counted from 1, so index 0 lies outside the list.
        QVERIFY_THROWS_EXCEPTION(SdmError, s.row(0));
        QVERIFY_THROWS_EXCEPTION(SdmError, s.setPhoneCount(1311));
        try {
            s.UserPhone(1311);
            QFAIL("no error");
        } catch (const SdmError &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("common.UserPhone -- > ")));
        }
    }

    void formatPhone_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // An 11-digit number starting with +7 or 8, or a bare 10-digit number, shows its last ten
        // digits as "(XXX) XXX-XXXX"; 12 digits starting with 375 keep that code and the next two
        // digits in the brackets.
        QTest::newRow("+7") << "+79990001122"
                            << "(999) 000-1122";
        QTest::newRow("8") << "89990001122"
                           << "(999) 000-1122";
        QTest::newRow("ten digits") << "9990001122"
                                    << "(999) 000-1122";
        QTest::newRow("belarus") << "375290001122"
                                 << "(375 29) 000-1122";
        // Anything else comes back unchanged: short numbers, logins, ten letters, the 13-character
        // "+375..." form and a signed number that does not have ten digits.
        QTest::newRow("short") << "12345"
                               << "12345";
        QTest::newRow("login") << "user@mail.x"
                               << "user@mail.x";
        QTest::newRow("ten letters") << "abcdefghij"
                                     << "abcdefghij";
        QTest::newRow("+375 is 13 long") << "+375290001122"
                                         << "+375290001122";
        QTest::newRow("signed, not ten digits") << "+123456789"
                                                << "+123456789";
    }
    void formatPhone()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(FormatPhone(in), out);
    }

    void displayNames()
    {
        TIssa i;
        // The padding on both sides shows that the values are trimmed before a name is chosen.
        i.PhoneNumber = QStringLiteral(" 79990001122 ");
        i.UserName = QStringLiteral("  Иванов ");
        // The user name wins over the number; with no user name the number is used, and an alias
        // wins over the number.
        QCOMPARE(PhoneAliasEx(i), QStringLiteral("Иванов"));
        QCOMPARE(PhoneHumanInfo(i), QStringLiteral("(999) 000-1122"));
        i.UserName.clear();
        QCOMPARE(PhoneAliasEx(i), QStringLiteral("79990001122"));
        i.Alias = QStringLiteral("Мама");
        i.PhoneReal = QStringLiteral("375290001122");
        QCOMPARE(PhoneAliasEx(i), QStringLiteral("Мама"));
        // PhoneHumanInfo formats PhoneReal when it is set, otherwise the trimmed PhoneNumber, and
        // appends the alias in brackets; the user name is never appended.
        QCOMPARE(PhoneHumanInfo(i), QStringLiteral("(375 29) 000-1122 (Мама)"));
    }

    void daysSinceMonthDay_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("days");
        // Day 25 on the 10th after a 28-day month counts the 3 days left in that month plus 10,
        // giving 13, or 14 after a 29-day month. On or after the day itself the count is today
        // minus day plus 1, so the 25th gives 1, and day 1 on the 31st gives 31.
        QTest::newRow("25 on 10 March") << 25 << QDate(2018, 3, 10) << 13;
        QTest::newRow("25 on 10 March leap") << 25 << QDate(2016, 3, 10) << 14;
        QTest::newRow("25 on 25 March") << 25 << QDate(2018, 3, 25) << 1;
        QTest::newRow("1 on 31st") << 1 << QDate(2018, 1, 31) << 31;
        // A day that the previous month does not reach, or that ends it, adds nothing from that
        // month and leaves just today's day of the month, 5.
        QTest::newRow("31 after a short month") << 31 << QDate(2018, 3, 5) << 5;
        QTest::newRow("31 in January") << 31 << QDate(2018, 1, 5) << 5;
    }
    void daysSinceMonthDay()
    {
        QFETCH(int, day);
        QFETCH(QDate, today);
        QFETCH(int, days);
        QCOMPARE(DaysSinceMonthDay(day, today), days);
    }

    void averagingPeriod_data()
    {
        QTest::addColumn<bool>("individ");
        QTest::addColumn<bool>("ownDays");
        QTest::addColumn<bool>("globalDays");
        QTest::addColumn<int>("globalValue");
        QTest::addColumn<int>("days");
        // Today is 10 March 2018; the account's own values are 7 days or from the 5th.
        QTest::newRow("own days") << true << true << true << 30 << 7;
        QTest::newRow("own month day") << true << false << true << 30 << 6;
        QTest::newRow("global days") << false << true << true << 14 << 14;
        // A global day count of 0 becomes 30; a global month day of 0 or 32 becomes 1, giving 10
        // days, while the 8th gives 3.
        QTest::newRow("global days 0 -> 30") << false << false << true << 0 << 30;
        QTest::newRow("global month day") << false << false << false << 8 << 3;
        QTest::newRow("global month day 32 -> 1") << false << false << false << 32 << 10;
        QTest::newRow("global month day 0 -> 1") << false << false << false << 0 << 10;
    }
    void averagingPeriod()
    {
        QFETCH(bool, individ);
        QFETCH(bool, ownDays);
        QFETCH(bool, globalDays);
        QFETCH(int, globalValue);
        QFETCH(int, days);
        PhoneSettings s(1);
        TExSetupPhone &e = s.editRow(1).ExSetup;
        e.IndividAverage = individ;
        e.CalcAverageDays = ownDays;
        e.AverageDays = 7;
        e.AverageBegin = 5;
        // The same globalValue feeds both global fields, and globalDays picks which of them
        // applies.
        GlobalAverageOptions g;
        g.calcAverageDays = globalDays;
        g.averageDays = globalValue;
        g.averageBegin = globalValue;
        QCOMPARE(s.AverageDaysForPhone(1, g, QDate(2018, 3, 10)), days);
    }

    void alarmThresholds_data()
    {
        QTest::addColumn<bool>("individual");
        QTest::addColumn<bool>("globalOn");
        QTest::addColumn<double>("balance");
        QTest::addColumn<int>("turnOff");
        QTest::addColumn<int>("calcTurnOff");
        QTest::addColumn<bool>("markBalance");
        QTest::addColumn<bool>("markTurnOff");
        // Own thresholds 10 / 3 days; global 5 / 2 days.
        QTest::newRow("own, at the threshold") << true << false << 10.0 << 3 << 0 << true << true;
        QTest::newRow("own, above") << true << false << 10.01 << 4 << 4 << false << false;
        // A TurnOff of 0 is not taken as a report, so the forecast CalcTurnOff of 2 decides the
        // mark; when both are 0, nothing is marked.
        QTest::newRow("own, forecast only") << true << false << 20.0 << 0 << 2 << false << true;
        QTest::newRow("global") << false << true << 5.0 << 0 << 2 << true << true;
        QTest::newRow("global, above") << false << true << 6.0 << 3 << 0 << false << false;
        QTest::newRow("zero days are no report") << false << true << 6.0 << 0 << 0 << false << false;
        // With neither own nor global thresholds nothing is marked, however low the balance is.
        QTest::newRow("no marks at all") << false << false << -100.0 << 1 << 1 << false << false;
    }
    void alarmThresholds()
    {
        QFETCH(bool, individual);
        QFETCH(bool, globalOn);
        QFETCH(double, balance);
        QFETCH(int, turnOff);
        QFETCH(int, calcTurnOff);
        QFETCH(bool, markBalance);
        QFETCH(bool, markTurnOff);
        PhoneSettings s(1);
        s.editRow(1).ExSetup.Individual = individual;
        s.editRow(1).ExSetup.BalanceLessThen = 10;
        s.editRow(1).ExSetup.TurnOffLessThen = 3;
        // The balance and day switches both follow globalOn, with global thresholds 5 and 2.
        const GlobalMarkOptions g{globalOn, 5, globalOn, 2};
        TIssa i;
        i.Balance = Money::fromDouble(balance);
        i.TurnOff = turnOff;
        i.CalcTurnOff = calcTurnOff;
        QCOMPARE(s.NeedMarkBalance(1, i, g), markBalance);
        QCOMPARE(s.NeedMarkTurnOff(1, i, g), markTurnOff);
        if (!individual && !globalOn) {
            // With no threshold in force, both getters return kNoNumber instead of a number.
            QCOMPARE(s.AlarmBalance(1, g), double(kNoNumber));
            QCOMPARE(s.GetAlarmTurnOff(1, g), kNoNumber);
        }
    }
};

QTEST_GUILESS_MAIN(TstPhoneSettings)
#include "tst_phonesettings.moc"
