// The account list as tab-separated text: what an export writes, how an import replaces
// the rows, and files that must be refused without touching them.
#include "accounts/AccountListText.h"
#include "accounts/PhoneSettings.h"
#include "support/AccountRows.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QFile>
#include <QtTest>

using namespace sdm;

// Registers AccountList with the meta-type system, so that QTest::addColumn<AccountList> and
// QFETCH can carry whole expected lists through the importLines data table.
Q_DECLARE_METATYPE(sdm::AccountList)

namespace {

// A row with something in every part an import must clear.
AccountListEntry entry(const char *login, const char *password, const char *alias, const char *code)
{
    // The brace list fills AccountListEntry in the order login, password, alias, code, which is
    // the order importLines compares the fields in.
    return {QString::fromUtf8(login), QString::fromUtf8(password), QString::fromUtf8(alias), QString::fromUtf8(code)};
}

} // namespace

// Each private slot is one test run by QTEST_GUILESS_MAIN, and each slot ending in _data supplies
// the rows for the slot of the same name without that suffix.
class TestAccountListText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportWritesMonitoredRowsOnly();
    void exportAddsSuffixOnlyWithoutExtension();
    void failedExportKeepsTheOldFile();
    void roundTripOfAFullList();
    void importLines_data();
    void importLines();
    void importReplacesEveryRow();
    void refusedFilesLeaveRowsAlone_data();
    void refusedFilesLeaveRowsAlone();
};

// The export writes only monitored rows, one CRLF-ended line each: number, an empty password
// column, alias and region code, separated by tabs and encoded as cp1251. Row 2 is switched off
// and row 4 is never set, so only rows 1 and 3 are written and the count is 2.
void TestAccountListText::exportWritesMonitoredRowsOnly()
{
    sdmtest::TempWorkDir dir;
    PhoneSettings phones(4);
    phones.setRow(1, sdmtest::sampleAccount(1));
    TPhoneSetting off = sdmtest::sampleAccount(2);
    off.Monitor = false;
    phones.setRow(2, off);
    TPhoneSetting longRow = sdmtest::sampleAccount(3);
    // The three over-long fields show the cut widths: a 60-digit number is written as 50 digits, a
    // 160-character alias as 150 and a 25-character region as 20.
    longRow.Number = QString(60, QLatin1Char('7'));
    longRow.Alias = QString(160, QChar(0x0416)); // Ж
    longRow.Region = QString(25, QLatin1Char('R'));
    phones.setRow(3, longRow);

    const QString path = dir.file(QStringLiteral("list.csv"));
    // The return value is the number of lines written, not the number of rows held.
    QCOMPARE(SaveAccountListText(phones, path), 2);
    const QByteArray expected = toCp1251(
        QStringLiteral("9160000001\t\tПсевдоним 1\tMgfV\r\n") + QString(50, QLatin1Char('7')) + QStringLiteral("\t\t")
        + QString(150, QChar(0x0416)) + QLatin1Char('\t') + QString(20, QLatin1Char('R')) + QStringLiteral("\r\n"));
    QCOMPARE(sdmtest::readBytes(path), expected);
    // A second check on the password column: the searched text must not appear anywhere in the
    // written bytes.
    QVERIFY(!sdmtest::readBytes(path).contains(toCp1251(QStringLiteral("пароль"))));
}

// "plain" has no extension, so ".csv" is appended. "other.txt" already has one, so it is written
// under its own name and no "other.txt.csv" appears.
void TestAccountListText::exportAddsSuffixOnlyWithoutExtension()
{
    sdmtest::TempWorkDir dir;
    PhoneSettings phones(1);
    phones.setRow(1, sdmtest::sampleAccount(1));
    SaveAccountListText(phones, dir.file(QStringLiteral("plain")));
    SaveAccountListText(phones, dir.file(QStringLiteral("other.txt")));
    QVERIFY(QFile::exists(dir.file(QStringLiteral("plain.csv"))));
    QVERIFY(QFile::exists(dir.file(QStringLiteral("other.txt"))));
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("other.txt.csv"))));
}

// Row 2's alias holds a character that cp1251 cannot encode, so the export must throw an SdmError.
// The message starts with the setup-form context prefix, and the previous bytes of the file must
// still be there afterwards.
void TestAccountListText::failedExportKeepsTheOldFile()
{
    sdmtest::TempWorkDir dir;
    const QString path = dir.file(QStringLiteral("list.csv"));
    sdmtest::writeBytes(path, "old\r\n");
    PhoneSettings phones(2);
    phones.setRow(1, sdmtest::sampleAccount(1));
    // editRow returns a writable row, so the sample is assigned first and its alias is then
    // changed in place.
    phones.editRow(2) = sdmtest::sampleAccount(2);
    phones.editRow(2).Alias = QStringLiteral("Дом \U0001F3E0"); // no cp1251 byte for it
    try {
        SaveAccountListText(phones, path);
        // Reaching QFAIL means the save returned without throwing, which fails the test. The catch
        // block is the expected path.
        QFAIL("the text was written");
    } catch (const SdmError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("TfrmSetup.bnSavePhonesToCsvClick -- > ")),
                 qPrintable(e.message()));
    }
    QCOMPARE(sdmtest::readBytes(path), QByteArray("old\r\n"));
}

// A round trip over 1310 rows: every row saved is read back into a fresh PhoneSettings of the same
// size. The progress callback must end at the full count, and the support helper then compares the
// rows field by field.
void TestAccountListText::roundTripOfAFullList()
{
    sdmtest::TempWorkDir dir;
    PhoneSettings source(1310);
    for (int n = 1; n <= 1310; ++n)
        source.setRow(n, sdmtest::sampleAccount(n));
    const QString path = dir.file(QStringLiteral("all.csv"));
    QCOMPARE(SaveAccountListText(source, path), 1310);

    PhoneSettings target(1310);
    int lastProgress = 0;
    // The lambda captures lastProgress by reference and keeps only the latest value, so only the
    // final call is checked.
    QCOMPARE(LoadAccountListText(target, path, [&](int done) { lastProgress = done; }), 1310);
    QCOMPARE(lastProgress, 1310);
    sdmtest::verifyImportedRows(source, target, 1310);
}

// Each row gives the raw file bytes, the number of phone rows, and the expected list. Slot k of
// the list stands for row k+1, and an empty optional means that row is left empty.
void TestAccountListText::importLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("phoneCount");
    QTest::addColumn<AccountList>("expected");

    using Slot = std::optional<AccountListEntry>;
    // With two phone rows, the third line has no slot and is dropped without an error.
    QTest::newRow("more lines than rows") << QByteArray("1\tp1\ta1\tX\r\n2\tp2\ta2\tX\r\n3\tp3\ta3\tX\r\n") << 2
                                          << AccountList{{entry("1", "p1", "a1", "X"), entry("2", "p2", "a2", "X")}};
    QTest::newRow("two tabs leave the row empty")
        << QByteArray("1\tp\ta\tX\r\n2\tp\ta\r\n\r\n4\t\t\t\r\n") << 10
        << AccountList{{entry("1", "p", "a", "X"), Slot(), Slot(), entry("4", "", "", "")}};
    // Each field is trimmed of blanks. Everything after the third tab stays in the code, inner tab
    // included, so the code is "Bee\tлишнее". A 55-digit login is cut to 50.
    QTest::newRow("trimmed, cut, tabs after the third kept in the code")
        << toCp1251(QStringLiteral("  916 \t  секрет \t Дом \t Bee\tлишнее \r\n") + QString(55, QLatin1Char('9'))
                    + QStringLiteral("\t\t\t\r\n"))
        << 5
        << AccountList{{AccountListEntry{QStringLiteral("916"), QStringLiteral("секрет"), QStringLiteral("Дом"),
                                         QStringLiteral("Bee\tлишнее")},
                        AccountListEntry{QString(50, QLatin1Char('9')), {}, {}, {}}}};
    // LF alone, CR alone, and a missing line end at the end of the file each close a line.
    QTest::newRow("bare LF and CR line ends")
        << QByteArray("1\tp\ta\tX\n2\tp\ta\tY\r3\tp\ta\tZ") << 5
        << AccountList{{entry("1", "p", "a", "X"), entry("2", "p", "a", "Y"), entry("3", "p", "a", "Z")}};
    // After the UTF-8 byte-order mark the rest is read as UTF-8, and the mark itself does not
    // reach the login.
    QTest::newRow("UTF-8 after a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("1\tп\tДом\tX\r\n").toUtf8() << 5
        << AccountList{{AccountListEntry{QStringLiteral("1"), QStringLiteral("п"), QStringLiteral("Дом"),
                                         QStringLiteral("X")}}};
    // The first three characters encode in cp1251 to the same bytes as the UTF-8 mark. Here the
    // file is still read as cp1251, and those characters stay part of the login.
    QTest::newRow("cp1251 that starts like a byte-order mark")
        << toCp1251(QStringLiteral("п»ї1\tп\tДом\tX\r\n")) << 5
        << AccountList{{AccountListEntry{QStringLiteral("п»ї1"), QStringLiteral("п"), QStringLiteral("Дом"),
                                         QStringLiteral("X")}}};
}

// ParseAccountListText works on bytes already in memory, so no file is needed. The test compares
// slot presence first and then the four fields of each filled slot.
void TestAccountListText::importLines()
{
    QFETCH(QByteArray, file);
    QFETCH(int, phoneCount);
    QFETCH(AccountList, expected);
    const AccountList got = ParseAccountListText(file, phoneCount);
    // The sizes are checked first, so indexing expected.rows with k in the loop stays in range.
    QCOMPARE(got.rows.size(), expected.rows.size());
    for (size_t k = 0; k < got.rows.size(); ++k) {
        QCOMPARE(got.rows[k].has_value(), expected.rows[k].has_value());
        if (got.rows[k]) {
            QCOMPARE(got.rows[k]->login, expected.rows[k]->login);
            QCOMPARE(got.rows[k]->password, expected.rows[k]->password);
            QCOMPARE(got.rows[k]->alias, expected.rows[k]->alias);
            QCOMPARE(got.rows[k]->code, expected.rows[k]->code);
        }
    }
}

// An import clears every row before filling any. The blank first line uses up row 1, the valid
// line fills row 2, and the tab-less line fills nothing, so the count is 1.
void TestAccountListText::importReplacesEveryRow()
{
    sdmtest::TempWorkDir dir;
    PhoneSettings phones(4);
    for (int n = 1; n <= 4; ++n)
        phones.setRow(n, sdmtest::sampleAccount(n));
    // The tray flag sits on row 3 so the test can see where it ends up after the import.
    phones.editRow(3).TrayShow = true;
    const QString path = dir.file(QStringLiteral("in.csv"));
    sdmtest::writeBytes(path, toCp1251(QStringLiteral("\r\n111\tпароль\tНовый\tMgfM\r\nбез табуляций\r\n")));

    QCOMPARE(LoadAccountListText(phones, path), 1);
    const TPhoneSetting &filled = phones.row(2);
    QCOMPARE(filled.Number, QStringLiteral("111"));
    QCOMPARE(filled.Password, QStringLiteral("пароль"));
    QCOMPARE(filled.Alias, QStringLiteral("Новый"));
    QCOMPARE(filled.Region, QStringLiteral("MgfM"));
    // An imported row is switched on for monitoring, and its extra setup and custom-operator parts
    // are back to their defaults.
    QVERIFY(filled.Monitor);
    QCOMPARE(filled.ExSetup, TExSetupPhone());
    QCOMPARE(filled.Custom, TCustomOperator());
    for (int n : {1, 3, 4}) {
        TPhoneSetting cleared = ClearedPhoneRow();
        // The other rows equal a cleared row. The only difference is the tray flag, which moves to
        // row 1 even though row 1 stays empty.
        cleared.TrayShow = n == 1; // the tray goes to row 1 even when it stays empty
        QCOMPARE(phones.row(n), cleared);
    }
    QVERIFY(phones.isChanged());
}

// Each refused file comes with a word that the error message must contain. Files that are not
// cp1251 name Windows-1251, and files with no usable line mention the tab character.
void TestAccountListText::refusedFilesLeaveRowsAlone_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("UTF-8 without a mark")
        << QStringLiteral("1\tп\tДом\tX\r\n").toUtf8() << QStringLiteral("Windows-1251");
    QByteArray utf16("\xFF\xFE");
    // Builds UTF-16LE by hand behind its FF FE mark: each character's low byte followed by a zero
    // byte. This works only because every character here is below 0x100.
    for (const QChar c : QStringLiteral("1\tp\ta\tX\r\n")) {
        utf16 += char(c.unicode());
        utf16 += '\0';
    }
    QTest::newRow("UTF-16") << utf16 << QStringLiteral("Windows-1251");
    // Semicolon-separated lines and a line with two tabs leave no line with three tabs, so the
    // whole file is refused.
    QTest::newRow("no line with three tabs") << QByteArray("1;p;a;X\r\n2\tp\ta\r\n") << QStringLiteral("табуляция");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("табуляция");
}

void TestAccountListText::refusedFilesLeaveRowsAlone()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    sdmtest::TempWorkDir dir;
    PhoneSettings phones(3);
    for (int n = 1; n <= 3; ++n)
        phones.setRow(n, sdmtest::sampleAccount(n));
    // A copy taken before the load, so each row can be compared afterwards.
    const PhoneSettings before = phones;
    const QString path = dir.file(QStringLiteral("bad.csv"));
    sdmtest::writeBytes(path, file);
    try {
        LoadAccountListText(phones, path);
        QFAIL("the file was taken");
    } catch (const SdmError &e) {
        // A refused load throws an SdmError prefixed with the load context and leaves all three
        // rows as they were.
        QVERIFY2(e.message().startsWith(QStringLiteral("TfrmSetup.bnLoadPhonesFromCSVClick -- > ")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(phones.row(n), before.row(n));

    // A file that does not exist is refused with an SdmError as well.
    QVERIFY_THROWS_EXCEPTION(SdmError, ReadAccountListText(dir.file(QStringLiteral("missing.csv")), 3));
}

// QTEST_GUILESS_MAIN builds main without a GUI application. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestAccountListText)
#include "tst_accountlisttext.moc"
