// The account list as a workbook: what an export writes as an independent reader sees it,
// what an import takes from workbooks written by other programs, and files it must refuse
// without touching the rows.
#include "report/AccountListWorkbook.h"

#include "accounts/PhoneSettings.h"
#include "support/AccountRows.h"
#include "support/TestSupport.h"
#include "util/SdmError.h"

#include <QFile>
#include <QProcess>
#include <QtTest>
#include <zip.h>

using namespace sdm;

// Declared before the fixtures: moc does not read past their raw strings.
class TestAccountListWorkbook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The slots are only declared here and defined after the fixtures below.
    void exportAsAnotherReaderSeesIt();
    void failedExportNamesTheButton();
    void roundTripOfAFullList();
    void importStopsAtTheFirstEmptyLogin();
    void importReadsThePartsOfAnyWriter();
    void refusedFilesLeaveRowsAlone_data();
    void refusedFilesLeaveRowsAlone();
};

namespace {

// The files of a zip package, in order.
using Parts = QList<QPair<QString, QByteArray>>;

// Runs a Python script with openpyxl, the workbook's path as its argument; its output lines.
QStringList runPython(const char *script, const QString &path)
{
    QProcess p;
    // Runs the interpreter at a fixed path with the script passed as text through -c.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // A failure or a run over sixty seconds only logs a warning; the comparison that follows then
    // fails on the missing output.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning("python failed: %s", p.readAllStandardError().constData());
    // Empty lines are dropped, so the trailing newline of the last print adds no entry.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Cells of the first sheet as openpyxl reads them: coordinate|type|value|number format.
const char *const kReader = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            print('|'.join([c.coordinate, c.data_type, str(c.value), c.number_format]))
for letter in 'ABCD':
    print('format|%s|%s' % (letter, ws.column_dimensions[letter].number_format))
)";

// A workbook as a spreadsheet program writes it: numbers as numbers, the third row's first
// column empty, rows below it filled.
const char *const kWriter = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append([79001234567, 'пароль', 'Дом', 'Bee'])
ws.append(['  916 ', 1234, 12.5, ' MgfV '])
ws.append([None, 'x', 'y', 'z'])
ws.append(['later', 'p', 'a', 'c'])
wb.create_sheet('Second').append(['not', 'this', 'sheet', 'X'])
wb.save(sys.argv[1])
)";

void writeZip(const QString &path, const Parts &parts)
{
    // Creates a new zip file at the path and writes the parts in the order given, each deflated.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    // On failure these checks return from this helper only; the calling test is already marked
    // failed.
    QVERIFY(zip);
    for (const auto &[name, bytes] : parts) {
        QCOMPARE(zipOpenNewFileInZip(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                 ZIP_OK);
        QCOMPARE(zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())), ZIP_OK);
        QCOMPARE(zipCloseFileInZip(zip), ZIP_OK);
    }
    QCOMPARE(zipClose(zip, nullptr), ZIP_OK);
}

// The content-types list is empty, so the reader cannot find the parts from it and must follow the
// relationships.
const QByteArray kContentTypes = R"(<?xml version="1.0"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
// The root relationship points to book/main.xml rather than the usual xl/workbook.xml.
const QByteArray kRootRels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="book/main.xml"/>
</Relationships>)";
// Two sheets whose tab order differs from their file names.
const QByteArray kWorkbook = R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Phones" sheetId="2" rel:id="rId7"/><sheet name="Other" sheetId="1" rel:id="rId3"/></sheets>
</workbook>)";
// One target is relative to the workbook's folder and one starts at the package root, so the
// reader must resolve both forms. The workbook itself does not refer to rId9; the shared strings
// are found by their relationship type.
const QByteArray kWorkbookRels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="sheets/a.xml"/>
<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/book/sheets/b.xml"/>
<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/>
</Relationships>)";
// A reader that took the first sheet by file name or by sheetId would return this "wrong sheet"
// text.
const QByteArray kOtherSheet = R"(<?xml version="1.0"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>wrong sheet</t></is></c></row></sheetData></worksheet>)";
// Inline strings, a rich shared string with a phonetic guide, cells without references,
// a column beyond the fourth, a row the sheet leaves out, a formula's cached text.
const QByteArray kPhonesSheet = R"(<?xml version="1.0"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t> 111 </t></is></c><c r="C1" t="s"><v>1</v></c><c r="D1" t="str"><f>"Mg"&amp;"fV"</f><v>MgfV</v></c><c r="E1" t="s"><v>5000</v></c></row>
<row><c t="s"><v>0</v></c><c><v>7.5E-1</v></c><c t="b"><v>1</v></c><c t="inlineStr"><is><r><t>Be</t></r><r><t>e</t></r></is></c></row>
<row r="4"><c r="A4" t="inlineStr"><is><t>after the gap</t></is></c></row>
</sheetData></worksheet>)";
// Index 0 is "222"; index 1 joins its runs into "Работа" and leaves out the phonetic guide. Cell
// E1 of the phones sheet refers to index 5000, which does not exist, but column E is never read.
const QByteArray kStrings = R"(<?xml version="1.0"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">
<si><t>222</t></si>
<si><r><t>Ра</t></r><r><rPr><b/></rPr><t>бота</t></r><rPh sb="0" eb="1"><t>ignored</t></rPh></si>
</sst>)";

} // namespace

void TestAccountListWorkbook::exportAsAnotherReaderSeesIt()
{
    sdmtest::TempWorkDir dir;
    // Row 2 has monitoring switched off, and row 3 has a number with leading zeros and no alias.
    PhoneSettings phones(3);
    phones.setRow(1, sdmtest::sampleAccount(1));
    TPhoneSetting off = sdmtest::sampleAccount(2);
    off.Monitor = false;
    phones.setRow(2, off);
    TPhoneSetting numeric = sdmtest::sampleAccount(3);
    numeric.Number = QStringLiteral("007");
    numeric.Alias.clear();
    phones.setRow(3, numeric);

    // Only the two monitored rows are written, and the count returned says so. The name is given
    // without an extension, and the file appears as list.xlsx.
    QCOMPARE(SaveAccountListWorkbook(phones, dir.file(QStringLiteral("list"))), 2);
    const QString path = dir.file(QStringLiteral("list.xlsx"));
    QVERIFY(QFile::exists(path));
    // The second account's row is missing, and the third becomes sheet row 2. Each cell is text
    // with the "@" format and each of the four columns carries that format too, so "007" keeps its
    // zeros. Row 2 has no C cell, since the alias is empty, and the list has no column B cells.
    const QStringList expected = {
        QStringLiteral("A1|s|9160000001|@"), QStringLiteral("C1|s|Псевдоним 1|@"), QStringLiteral("D1|s|MgfV|@"),
        QStringLiteral("A2|s|007|@"),        QStringLiteral("D2|s|MgfV|@"),        QStringLiteral("format|A|@"),
        QStringLiteral("format|B|@"),        QStringLiteral("format|C|@"),         QStringLiteral("format|D|@"),
    };
    QCOMPARE(runPython(kReader, path), expected);
}

void TestAccountListWorkbook::failedExportNamesTheButton()
{
    // Leaving an existing file alone is the shared workbook writer's (see the balance export).
    sdmtest::TempWorkDir dir;
    PhoneSettings phones(1);
    phones.setRow(1, sdmtest::sampleAccount(1));
    try {
        // The folder does not exist, so the save must fail, with an error that begins with the
        // button handler's name.
        SaveAccountListWorkbook(phones, dir.file(QStringLiteral("missing/list.xlsx")));
        QFAIL("the workbook was written");
    } catch (const SdmError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("TfrmSetup.bnSavePhonesToExcelClick -- > ")),
                 qPrintable(e.message()));
    }
}

void TestAccountListWorkbook::roundTripOfAFullList()
{
    sdmtest::TempWorkDir dir;
    PhoneSettings source(1310);
    for (int n = 1; n <= 1310; ++n)
        source.setRow(n, sdmtest::sampleAccount(n));
    const QString path = dir.file(QStringLiteral("all.xlsx"));
    // All 1310 rows are written and then read back into a list of the same size.
    QCOMPARE(SaveAccountListWorkbook(source, path), 1310);

    PhoneSettings target(1310);
    QCOMPARE(LoadAccountListWorkbook(target, path), 1310);
    sdmtest::verifyImportedRows(source, target, 1310);
}

void TestAccountListWorkbook::importStopsAtTheFirstEmptyLogin()
{
    sdmtest::TempWorkDir dir;
    const QString path = dir.file(QStringLiteral("other.xlsx"));
    // The written workbook stores numbers as numbers, pads text with spaces, leaves the first
    // column of row 3 empty and has a second sheet.
    runPython(kWriter, path);
    PhoneSettings phones(5);
    for (int n = 1; n <= 5; ++n)
        phones.setRow(n, sdmtest::sampleAccount(n));

    // Reading stops at row 3, the first with an empty login, so the row below it is not taken and
    // 2 is returned.
    QCOMPARE(LoadAccountListWorkbook(phones, path), 2);
    const TPhoneSetting &first = phones.row(1);
    QCOMPARE(first.Number, QStringLiteral("79001234567"));
    QCOMPARE(first.Password, QStringLiteral("пароль"));
    QCOMPARE(first.Alias, QStringLiteral("Дом"));
    QCOMPARE(first.Region, QStringLiteral("Bee"));
    const TPhoneSetting &second = phones.row(2);
    // The number 1234 comes back as "1234", 12.5 as "12.5", and the spaces around "  916 " and "
    // MgfV " are removed.
    QCOMPARE(second.Number, QStringLiteral("916"));
    QCOMPARE(second.Password, QStringLiteral("1234"));
    QCOMPARE(second.Alias, QStringLiteral("12.5"));
    QCOMPARE(second.Region, QStringLiteral("MgfV"));
    // Rows past the last one read are cleared, not left with their old accounts.
    for (int n = 3; n <= 5; ++n)
        QCOMPARE(phones.row(n), ClearedPhoneRow());

    // Rows beyond the row count are not read.
    PhoneSettings one(1);
    // With a single row only the workbook's first row is taken, and 1 is returned.
    QCOMPARE(LoadAccountListWorkbook(one, path), 1);
    QCOMPARE(one.row(1).Number, QStringLiteral("79001234567"));
}

void TestAccountListWorkbook::importReadsThePartsOfAnyWriter()
{
    sdmtest::TempWorkDir dir;
    const QString path = dir.file(QStringLiteral("hand.xlsx"));
    writeZip(path, {{QStringLiteral("[Content_Types].xml"), kContentTypes},
                    {QStringLiteral("_rels/.rels"), kRootRels},
                    {QStringLiteral("book/main.xml"), kWorkbook},
                    {QStringLiteral("book/_rels/main.xml.rels"), kWorkbookRels},
                    {QStringLiteral("book/sheets/a.xml"), kOtherSheet},
                    {QStringLiteral("book/sheets/b.xml"), kPhonesSheet},
                    {QStringLiteral("book/strings.xml"), kStrings}});
    // Ten is the most rows the reader may take; the sheet holds fewer.
    const AccountList list = ReadAccountListWorkbook(path, 10);
    QCOMPARE(list.rows.size(), size_t(2));
    // Row 1: the inline " 111 " is trimmed, the missing B1 gives an empty password, C1 comes from
    // the rich shared string and D1 from the formula's cached text.
    QCOMPARE(*list.rows[0],
             (AccountListEntry{QStringLiteral("111"), QString(), QStringLiteral("Работа"), QStringLiteral("MgfV")}));
    // Row 2 has no cell references, so cells go by position: shared string 0, the number 7.5E-1 as
    // "0.75", the boolean 1 as "TRUE" and the inline runs joined as "Bee". Row 4 is not read
    // because row 3 is missing.
    QCOMPARE(*list.rows[1], (AccountListEntry{QStringLiteral("222"), QStringLiteral("0.75"), QStringLiteral("TRUE"),
                                              QStringLiteral("Bee")}));
}

void TestAccountListWorkbook::refusedFilesLeaveRowsAlone_data()
{
    QTest::addColumn<Parts>("parts"); // empty: a text file
    QTest::addColumn<QString>("reason");
    const QByteArray sheet = R"(<?xml version="1.0"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>%1</sheetData></worksheet>)";
    const QByteArray workbook = R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const QByteArray rels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
</Relationships>)";
    // Builds a package of only the workbook, its relationships and one sheet; the reasons expected
    // below are about sheet content, so the reader reaches the sheet without a content-types part
    // or root relationships.
    const auto book = [&](const QByteArray &rows) {
        return Parts{{QStringLiteral("xl/workbook.xml"), workbook},
                     {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                     {QStringLiteral("xl/worksheets/sheet1.xml"), QByteArray(sheet).replace("%1", rows)}};
    };

    QTest::newRow("text file") << Parts() << QStringLiteral(".xlsx");
    QTest::newRow("zip without a workbook")
        << Parts{{QStringLiteral("word/document.xml"), QByteArray("<w/>")}} << QStringLiteral(".xlsx");
    // Row 1 has a cell in B but not in A, so the error points at column 1.
    QTest::newRow("first row empty") << book(R"(<row r="1"><c r="B1" t="inlineStr"><is><t>x</t></is></c></row>)")
                                     << QStringLiteral("столбец 1");
    QTest::newRow("broken sheet XML") << book("<row r=\"1\"><c r=\"A1\"") << QStringLiteral("повреждена");
    // The cell refers to shared string 0, but the package has no shared strings part.
    QTest::newRow("missing shared string")
        << book(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)") << QStringLiteral("повреждена");
    // The alias holds a character cp1251 has no code for, and the error names row 1 and the alias
    // column.
    QTest::newRow("text cp1251 cannot hold") << book(
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>1</t></is></c><c r="C1" t="inlineStr"><is><t>家</t></is></c></row>)")
                                             << QStringLiteral("строка 1, псевдоним");
}

void TestAccountListWorkbook::refusedFilesLeaveRowsAlone()
{
    QFETCH(Parts, parts);
    QFETCH(QString, reason);
    sdmtest::TempWorkDir dir;
    const QString path = dir.file(QStringLiteral("bad.xlsx"));
    // An empty parts list means a tab-separated text file is written under the .xlsx name instead
    // of a zip.
    if (parts.isEmpty())
        sdmtest::writeBytes(path, "111\tp\ta\tBee\r\n");
    else
        writeZip(path, parts);
    PhoneSettings phones(3);
    for (int n = 1; n <= 3; ++n)
        phones.setRow(n, sdmtest::sampleAccount(n));
    // A copy of every row, so that afterwards the test can show a refused file left no row
    // changed, even when rows read before the failure were valid.
    const PhoneSettings before = phones;
    try {
        LoadAccountListWorkbook(phones, path);
        QFAIL("the file was taken");
    } catch (const SdmError &e) {
        // Each refusal begins with the load button handler's name and then gives the reason from
        // the table.
        QVERIFY2(e.message().startsWith(QStringLiteral("TfrmSetup.bnLoadPhonesFromExcelClick -- > ")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(phones.row(n), before.row(n));
}

QTEST_MAIN(TestAccountListWorkbook)
#include "tst_accountlistworkbook.moc"
