// The balance table's spreadsheet export: the sheet worked out from the records, the
// workbook as an independent reader sees it, failures that must leave the old file alone,
// and the user's side up to its messages.
#include "face/table/BalanceExportDialog.h"
#include "report/BalanceExport.h"

#include "app/AppContext.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"
#include "util/SdmError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>
#include <sys/stat.h>

using namespace sdm;

namespace {

// Each test builds its own context with five phone slots and both marks switched on. An account
// counts as marked when its balance is below 20 or its turn-off value is below 2, so the export's
// marking and "only marked" paths have something to select.
struct Fixture
{
    AppContext ctx;

    Fixture()
    {
        ctx.phones.setPhoneCount(5);
        ctx.options.cbMarkIfBalance = true;
        ctx.options.edBalanceLessThen = QStringLiteral("20");
        ctx.options.cbMarkIfTurnOff = true;
        ctx.options.edTurnOffLessThen = QStringLiteral("2");
    }

    // Fills settings row n and returns the account record with the same index, so the caller can
    // set what a query would have stored. The number is the prefix plus n: for n = 1 it is
    // "9001234561", which the sheet shows as "(900) 123-4561". Passing monitor = false keeps the
    // account out of the sheet.
    TIssa &account(int n, const QString &alias, bool monitor = true)
    {
        TPhoneSetting &row = ctx.phones.editRow(n);
        row.Number = QStringLiteral("900123456") + QString::number(n);
        row.Alias = alias;
        row.Monitor = monitor;
        return ctx.issas[n];
    }

    // 1: a queried, marked account with most kinds of values; 2: never queried; 3: not
    // monitored, the only one with services; 4: queried, not marked.
    void standardTable()
    {
        // The spaces around the alias are deliberate; the sheet is expected to hold the trimmed
        // "Мама".
        TIssa &a = account(1, QStringLiteral(" Мама "));
        ctx.phones.editRow(1).ExSetup.Indication = QStringLiteral("Семья");
        ctx.phones.editRow(1).ExSetup.IndicColor = 0x0080FF; // blue-green-red: orange
        a.PhoneNumber = QStringLiteral("89001234561");
        // Four decimals go in so the test can check that the sheet rounds the balance to 12.35
        // with two decimals.
        a.Balance = Money::fromDouble(12.3456);
        a.SpendBalance = Money::fromDouble(3.5);
        a.Currenc = QStringLiteral("RUB");
        // 1 is below the turn-off threshold of 2, so this cell must come out marked, with colour
        // 255.
        a.TurnOff = 1;
        a.Minutes = 5;
        a.Seconds = 7;
        // A negative traffic value is expected to become the text "неограничено", not a number.
        a.Internet = -3;
        // An OLE day count, where the .5 is half a day; the reader later shows it as 12:00:00.
        a.LastQueryTime = 46000.5;
        a.Success = true;

        // No query values are set, so the balance stays 0 and the query time stays at the zero
        // date.
        account(2, QStringLiteral("Дача"));

        // This is the only account with services, and it is unmonitored. This proves that a column
        // used only by an unmonitored account is left out of the sheet.
        TIssa &c = account(3, QStringLiteral("Скрытый"), false);
        c.UslugiOn = QStringLiteral("Роуминг");
        c.Balance = Money::fromDouble(1);

        // An empty alias and a separate real number: the Номер cell must be built from PhoneReal
        // ("(375 29) 123-4567"), not from the settings number.
        TIssa &d = account(4, QString());
        d.PhoneReal = QStringLiteral("375291234567");
        d.Balance = Money::fromDouble(50);
        // Expected back as 92.1235, which is rounded to four decimals.
        d.USDRate = 92.12346;
        // The padding is expected to be trimmed to "01.02.2027".
        d.BeeExpired = QStringLiteral(" 01.02.2027 ");
        // Expected back as the number 1.23, unlike account 1's negative value, which becomes text.
        d.Internet = 1.234;
        d.LastQueryTime = 46001;
        d.Success = true;
    }
};

// Looks up a column by its exact header text, including trailing spaces such as those in "Баланс
// ". It stops the whole run with qFatal when the header is absent, and rows.at throws on a row
// index past the end.
const ExportCell &cellAt(const ExportSheet &sheet, size_t row, const QString &header)
{
    const auto it = std::find(sheet.headers.begin(), sheet.headers.end(), header);
    if (it == sheet.headers.end())
        qFatal("no column %s", qPrintable(header));
    return sheet.rows.at(row).at(size_t(it - sheet.headers.begin()));
}

// Cells as openpyxl reads them: coordinate|type|value|bold|colour|number format. Numbers and
// dates show the value stored in the sheet (a date is a day count since 30.12.1899; 0 is
// that zero date), dates that are not zero also as the reader turns them into a date.
const char *const kReader = R"(
import sys, zipfile, datetime, openpyxl
import xml.etree.ElementTree as ET
ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
stored = {}
with zipfile.ZipFile(sys.argv[1]) as z:
    for c in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter(ns + 'c'):
        v = c.find(ns + 'v')
        stored[c.get('r')] = v.text if v is not None else ''
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print('sheet|' + ws.title)
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        if c.is_date:
            t, v = 'date', stored[c.coordinate]
            if isinstance(c.value, datetime.datetime):
                v += ' ' + c.value.strftime('%d.%m.%Y %H:%M:%S')
        elif c.data_type == 'n':
            t, v = 'number', stored[c.coordinate]
        else:
            t, v = 'text', c.value
        col = c.font.color.rgb if c.font.color is not None and c.font.color.type == 'rgb' else '-'
        print('|'.join([c.coordinate, t, v, 'bold' if c.font.b else 'plain', col, c.number_format]))
for letter, dim in sorted(ws.column_dimensions.items()):
    print('width|%s|%d' % (letter, round(dim.width)))
)";

// Runs the Python reader on the workbook and returns its output lines with empty lines dropped.
// After a timeout of 60 s or a nonzero exit it only warns with the reader's stderr and returns
// whatever stdout had, so the caller's comparisons fail instead of the test crashing.
QStringList readBack(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning("reader failed: %s", p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

ExportCell text(const QString &t)
{
    ExportCell c;
    c.kind = ExportCellKind::Text;
    c.text = t;
    return c;
}

// With twoDecimals the reader sees the number format "0.00"; without it, "General".
ExportCell number(double x, bool twoDecimals = false)
{
    ExportCell c;
    c.kind = ExportCellKind::Number;
    c.number = x;
    c.twoDecimals = twoDecimals;
    return c;
}

// The day count goes into number, the same field numeric cells use; only kind tells the two apart.
ExportCell dateTime(double days)
{
    ExportCell c;
    c.kind = ExportCellKind::DateTime;
    c.number = days;
    return c;
}

// Four columns and two rows. The second row has three empty cells and a zero date, so the reader
// reports only D3 for that row.
ExportSheet smallSheet()
{
    ExportSheet s;
    s.headers = {QStringLiteral("Группа"), QStringLiteral("Баланс      "), QStringLiteral("Откл."),
                 QStringLiteral("Время запроса")};
    ExportCell group = text(QStringLiteral("Очень длинное название группы"));
    group.hasColor = true;
    group.color = 0; // black must stay black, not "no colour"
    ExportCell balance = number(12.35, true);
    balance.bold = true;
    balance.hasColor = true;
    // Stored with red in the low byte: 255 is read back as FFFF0000, red in the reader's ARGB.
    balance.color = 255;
    s.rows.push_back({group, balance, number(3), dateTime(46000.5)});
    // Default-constructed cells are empty and must not be written to the workbook at all.
    s.rows.push_back({ExportCell(), ExportCell(), ExportCell(), dateTime(0)});
    return s;
}

// Answers the modal dialogs that come up, in order, while the code under test waits in
// them; a dialog nobody expected is rejected so that a test fails instead of hanging.
class ModalAnswers : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    // The 10 ms timer keeps firing inside the nested event loop of each modal dialog the code
    // under test opens. That is how steps run while the tested call is blocked. Steps are used
    // strictly in the order given.
    explicit ModalAnswers(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(10);
    }
    // How many steps have been used so far; a test compares it with the number of dialogs it
    // expects.
    size_t answered() const { return m_next; }
    int unexpected() const { return m_unexpected; }

private:
    // Skipping the widget last seen means each dialog is handled once, however often the timer
    // fires while it is still open. Because m_last is a QPointer, it becomes null when that dialog
    // is deleted, so a later dialog at the same address is not mistaken for it.
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == m_last)
            return;
        m_last = w;
        if (m_next < m_steps.size()) {
            // The index advances before the step runs, so a step that opens another modal dialog
            // does not see itself called again.
            m_steps[m_next++](w);
            return;
        }
        ++m_unexpected;
        // A modal widget that is not a QDialog is counted but left open.
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_unexpected = 0;
    // Guarded pointer to the last modal widget handled, compared by identity in poll.
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// A step that reads a message box's text and presses one of its buttons (a box without
// that button is rejected; the test sees the wrong text).
ModalAnswers::Step answerBox(QString *text, QMessageBox::StandardButton button)
{
    // The lambda keeps the pointer, so the string must outlive the dialog. A widget that is not a
    // message box is rejected and leaves *text unchanged.
    return [text, button](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box) {
            static_cast<QDialog *>(w)->reject();
            return;
        }
        *text = box->text();
        // The text has already been captured, so a box without the requested button is still
        // reported, then rejected.
        if (QAbstractButton *b = box->button(button))
            b->click();
        else
            box->reject();
    };
}

} // namespace

class TstBalanceExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so nothing in the user's own standard
    // directories is touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // With onlyMarked false every monitored account is exported, and headers lists only the
    // columns some exported row uses, in table order.
    void sheetHasTheUsedColumnsInOrder()
    {
        Fixture f;
        f.standardTable();
        const ExportSheet sheet = BalanceExportSheet(f.ctx, false);
        const std::vector<QString> expected = {
            QStringLiteral("Группа"),       QStringLiteral("Псевдоним"),     QStringLiteral("Номер"),
            QStringLiteral("Баланс      "), QStringLiteral("Израсходовано"), QStringLiteral("Валюта"),
            QStringLiteral("Откл."),        QStringLiteral("Истекает"),      QStringLiteral("Минут"),
            QStringLiteral("Инт. трафик"),  QStringLiteral("Курс USD"),      QStringLiteral("Время запроса"),
        };
        QCOMPARE(sheet.headers, expected);
        // columns runs parallel to headers, one id per header.
        QCOMPARE(sheet.columns.size(), expected.size());
        QCOMPARE(sheet.columns.front(), ExportColumn::Group);
        QCOMPARE(sheet.columns.back(), ExportColumn::QueryDateTime);
        // Accounts 1, 2 and 4: the unmonitored one (the only one with services) is not there.
        QCOMPARE(sheet.rows.size(), size_t(3));
    }

    void cellsOfAQueriedMarkedAccount()
    {
        Fixture f;
        f.standardTable();
        const ExportSheet sheet = BalanceExportSheet(f.ctx, false);

        const ExportCell &group = cellAt(sheet, 0, QStringLiteral("Группа"));
        QCOMPARE(group.text, QStringLiteral("Семья"));
        QVERIFY(group.hasColor);
        QCOMPARE(group.color, TColor(0x0080FF));
        QCOMPARE(cellAt(sheet, 0, QStringLiteral("Псевдоним")).text, QStringLiteral("Мама"));
        // The settings number is formatted here; the queried PhoneNumber "89001234561" is not what
        // the cell shows.
        QCOMPARE(cellAt(sheet, 0, QStringLiteral("Номер")).text, QStringLiteral("(900) 123-4561"));

        const ExportCell &balance = cellAt(sheet, 0, QStringLiteral("Баланс      "));
        QCOMPARE(balance.kind, ExportCellKind::Number);
        QCOMPARE(balance.number, 12.35);
        QVERIFY(balance.twoDecimals);
        // The balance is bold whether or not it is marked; account 4's unmarked balance below is
        // bold too.
        QVERIFY(balance.bold);
        QVERIFY(balance.hasColor);
        QCOMPARE(balance.color, TColor(255));

        const ExportCell &turnOff = cellAt(sheet, 0, QStringLiteral("Откл."));
        QCOMPARE(turnOff.number, 1.0);
        QVERIFY(!turnOff.twoDecimals);
        // Red (255) because TurnOff 1 is below the threshold 2, even though the cell has no
        // two-decimal format.
        QCOMPARE(turnOff.color, TColor(255));

        // Values the table shows with an apostrophe or as a formatted string stay texts.
        const struct
        {
            const char *header;
            QString text;
        } texts[] = {
            {"Израсходовано", QStringLiteral("3.5")},
            {"Валюта", QStringLiteral("RUB")},
            {"Минут", QStringLiteral("5:07")},
            {"Инт. трафик", QStringLiteral("неограничено")},
        };
        // Each of these must be a Text cell with exactly this text, not a number.
        for (const auto &t : texts) {
            const ExportCell &c = cellAt(sheet, 0, QString::fromUtf8(t.header));
            QCOMPARE(c.kind, ExportCellKind::Text);
            QCOMPARE(c.text, t.text);
        }
        QCOMPARE(cellAt(sheet, 0, QStringLiteral("Время запроса")).kind, ExportCellKind::DateTime);
        QCOMPARE(cellAt(sheet, 0, QStringLiteral("Время запроса")).number, 46000.5);
    }

    // Row 1 is account 2 and row 2 is account 4; account 3 is not exported.
    void neverQueriedAndUnmarkedAccounts()
    {
        Fixture f;
        f.standardTable();
        const ExportSheet sheet = BalanceExportSheet(f.ctx, false);

        // Never queried: its names from the settings and the zero date, nothing else.
        QCOMPARE(cellAt(sheet, 1, QStringLiteral("Псевдоним")).text, QStringLiteral("Дача"));
        QCOMPARE(cellAt(sheet, 1, QStringLiteral("Номер")).text, QStringLiteral("(900) 123-4562"));
        const ExportCell &zero = cellAt(sheet, 1, QStringLiteral("Время запроса"));
        QCOMPARE(zero.kind, ExportCellKind::DateTime);
        QCOMPARE(zero.number, 0.0);
        // Exactly three cells are non-empty: alias, number and the zero date. The group stays
        // empty because the row has no indication.
        int written = 0;
        for (const ExportCell &c : sheet.rows[1])
            written += c.isEmpty() ? 0 : 1;
        QCOMPARE(written, 3);

        const ExportCell &balance = cellAt(sheet, 2, QStringLiteral("Баланс      "));
        QCOMPARE(balance.number, 50.0);
        QVERIFY(balance.bold);
        // 50 is not below 20 and no turn-off value is set, so the cell has no colour.
        QVERIFY(!balance.hasColor);
        QCOMPARE(cellAt(sheet, 2, QStringLiteral("Номер")).text, QStringLiteral("(375 29) 123-4567"));
        QCOMPARE(cellAt(sheet, 2, QStringLiteral("Курс USD")).number, 92.1235);
        QCOMPARE(cellAt(sheet, 2, QStringLiteral("Истекает")).text, QStringLiteral("01.02.2027"));
        QCOMPARE(cellAt(sheet, 2, QStringLiteral("Инт. трафик")).number, 1.23);
        // Zero minutes leave the cell empty rather than writing "0:00".
        QVERIFY(cellAt(sheet, 2, QStringLiteral("Минут")).isEmpty());
        QVERIFY(cellAt(sheet, 2, QStringLiteral("Группа")).isEmpty());
    }

    // Accounts 1 (12.35 < 20, turn-off 1 < 2) and 2 (balance 0 < 20) stay. Account 4 (50) is
    // dropped.
    void onlyMarkedAccounts()
    {
        Fixture f;
        f.standardTable();
        QVERIFY(HasMarkedPhones(f.ctx));
        const ExportSheet sheet = BalanceExportSheet(f.ctx, true);
        // The never-queried account's balance of 0 is below the threshold too.
        QCOMPARE(sheet.rows.size(), size_t(2));
        QCOMPARE(cellAt(sheet, 0, QStringLiteral("Псевдоним")).text, QStringLiteral("Мама"));
        QCOMPARE(cellAt(sheet, 1, QStringLiteral("Псевдоним")).text, QStringLiteral("Дача"));
        // Columns only the unmarked account used are gone.
        QVERIFY(std::find(sheet.headers.begin(), sheet.headers.end(), QStringLiteral("Курс USD"))
                == sheet.headers.end());

        // An unmonitored account's marks do not count.
        f.ctx.options.cbMarkIfBalance = false;
        // With balance marks off, account 1's turn-off 0 does not mark (zero never counts).
        // Account 3's turn-off 1 is below 2, but the account is unmonitored, so nothing is marked
        // and the sheet is empty.
        f.ctx.issas[1].TurnOff = 0;
        f.ctx.issas[3].TurnOff = 1;
        QVERIFY(!HasMarkedPhones(f.ctx));
        QVERIFY(BalanceExportSheet(f.ctx, true).rows.empty());
    }

    void workbookReadBackByAnIndependentReader()
    {
        sdmtest::TempWorkDir dir;
        const QString path = dir.file(QStringLiteral("Balance.xlsx"));
        // The sheet name given here is the one the reader reports as the worksheet title.
        WriteXlsx(smallSheet(), path, QStringLiteral("Баланс"));
        const QStringList lines = readBack(path);
        // Headers are bold. Colour 0 is written as an explicit FF000000, and colour 255 as red.
        // The zero date is stored as 0 with no converted date, and empty cells of row 3 do not
        // appear.
        const QStringList expected = {
            QStringLiteral("sheet|Баланс"),
            QStringLiteral("A1|text|Группа|bold|-|General"),
            QStringLiteral("B1|text|Баланс      |bold|-|General"),
            QStringLiteral("C1|text|Откл.|bold|-|General"),
            QStringLiteral("D1|text|Время запроса|bold|-|General"),
            QStringLiteral("A2|text|Очень длинное название группы|plain|FF000000|General"),
            QStringLiteral("B2|number|12.35|bold|FFFF0000|0.00"),
            QStringLiteral("C2|number|3|plain|-|General"),
            QStringLiteral("D2|date|46000.5 09.12.2025 12:00:00|plain|-|dd.mm.yyyy hh:mm:ss"),
            QStringLiteral("D3|date|0|plain|-|dd.mm.yyyy hh:mm:ss"),
        };
        // Only the cell lines are compared exactly; the width lines that follow are checked
        // loosely below.
        QCOMPARE(lines.mid(0, expected.size()), expected);

        // Widths follow the longest text of each column.
        QMap<QString, int> widths;
        // Every line after the cells must be a width line of the form width|letter|value.
        for (const QString &l : lines.mid(expected.size())) {
            const QStringList parts = l.split(QLatin1Char('|'));
            QCOMPARE(parts.value(0), QStringLiteral("width"));
            widths[parts.value(1)] = parts.value(2).toInt();
        }
        // Column A holds the long group name and column C only "Откл." and "3", so A must come out
        // wider.
        QVERIFY2(widths.value(QStringLiteral("A")) > widths.value(QStringLiteral("C")), qPrintable(lines.join('\n')));
        // 19 is the length of the date format "dd.mm.yyyy hh:mm:ss", so the dates fit.
        QVERIFY(widths.value(QStringLiteral("D")) >= 19);
        // "Откл." has 5 characters.
        QVERIFY(widths.value(QStringLiteral("C")) >= 5);
    }

    void textTableKeepsEveryColumnAndTurnsPlainNumbersIntoNumbers()
    {
        // The texts go in as they are. " -12.5 " is trimmed and becomes a number, while "5:07",
        // "1.2.3" and the date stay text. Empty strings and the missing fourth cell of the short
        // second row become Empty.
        const ExportSheet sheet = TextTableSheet(
            {QStringLiteral("Дата"), QStringLiteral("Баланс      "), QStringLiteral("Минут"), QStringLiteral("SMS")},
            {{QStringLiteral("01.02.2026"), QStringLiteral(" -12.5 "), QStringLiteral("5:07"), QString()},
             {QString(), QStringLiteral("100"), QStringLiteral("1.2.3")}});
        QCOMPARE(sheet.headers.size(), size_t(4));
        QCOMPARE(sheet.rows.size(), size_t(2));
        const struct
        {
            size_t row, column;
            ExportCellKind kind;
            double number;
            QString text;
        } cells[] = {
            {0, 0, ExportCellKind::Text, 0, QStringLiteral("01.02.2026")},
            {0, 1, ExportCellKind::Number, -12.5, QString()},
            {0, 2, ExportCellKind::Text, 0, QStringLiteral("5:07")},
            {0, 3, ExportCellKind::Empty, 0, QString()},
            {1, 0, ExportCellKind::Empty, 0, QString()},
            {1, 1, ExportCellKind::Number, 100, QString()},
            {1, 2, ExportCellKind::Text, 0, QStringLiteral("1.2.3")},
            {1, 3, ExportCellKind::Empty, 0, QString()}, // a short row
        };
        for (const auto &c : cells) {
            const ExportCell &got = sheet.rows[c.row][c.column];
            QCOMPARE(got.kind, c.kind);
            QCOMPARE(got.number, c.number);
            QCOMPARE(got.text, c.text);
            // A text table carries no bold, colour or two-decimal format on any cell.
            QVERIFY(!got.bold && !got.hasColor && !got.twoDecimals);
        }
    }

    void failuresLeaveTheOldFileAlone()
    {
        sdmtest::TempWorkDir dir;
        const QString existing = dir.file(QStringLiteral("old.xlsx"));
        // Not a workbook, so the test can tell from the bytes whether the file was replaced.
        sdmtest::writeBytes(existing, "previous export");
        const QString aFile = dir.file(QStringLiteral("plain.txt"));
        // An ordinary file, used below as if it were a directory on the path.
        sdmtest::writeBytes(aFile, "x");

        const struct
        {
            QString path;
            QString sheetName;
            const char *says;
        } cases[] = {
            {dir.file(QStringLiteral("missing/out.xlsx")), QStringLiteral("Баланс"), "не существует"},
            {aFile + QStringLiteral("/out.xlsx"), QStringLiteral("Баланс"), "не существует"},
            // Fails inside the workbook, after the temporary file was made beside the target.
            {existing, QStringLiteral("bad[name]"), "Недопустимое имя листа"},
        };
        // Every case must throw an SdmError whose message starts with the shown prefix and
        // contains the expected reason; QFAIL ends the test if nothing is thrown.
        for (const auto &c : cases) {
            try {
                WriteXlsx(smallSheet(), c.path, c.sheetName);
                QFAIL(qPrintable(QStringLiteral("no error for ") + c.path));
            } catch (const SdmError &e) {
                QVERIFY2(e.message().startsWith(QStringLiteral("SaveIssaToExcel.SaveInfoToExcel -- > ")),
                         qPrintable(e.message()));
                QVERIFY2(e.message().contains(QString::fromUtf8(c.says)), qPrintable(e.message()));
            }
        }
        // The failed write over old.xlsx must not have touched its bytes.
        QCOMPARE(sdmtest::readBytes(existing), QByteArray("previous export"));
        // Hidden files are listed too, so a leftover dot-named temporary file would raise the
        // count above old.xlsx and plain.txt.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

        // A successful write replaces the old file and leaves nothing else behind.
        WriteXlsx(smallSheet(), existing, QStringLiteral("Баланс"));
        // "PK" is the ZIP signature, so the old text was replaced by a workbook.
        QVERIFY(sdmtest::readBytes(existing).startsWith("PK"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // A workbook the user asked for is an ordinary file of theirs: a new one takes the mode
    // the umask leaves, a replaced one keeps the mode it had.
    void workbookFileModeFollowsTheUmask()
    {
        sdmtest::TempWorkDir dir;
        // The old umask is saved and put back by the scope guard, even when a QCOMPARE returns
        // early.
        const mode_t saved = ::umask(022);
        const auto restore = qScopeGuard([saved] { ::umask(saved); });
        const struct
        {
            mode_t umask;
            QFile::Permissions mode;
        } cases[] = {
            {022, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther},
            {002, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther},
            {077, QFile::ReadOwner | QFile::WriteOwner},
        };
        // Qt's User flags describe the current user's access and overlap the Owner flags, so they
        // are masked out and only the Owner, Group and Other bits are compared.
        const QFile::Permissions userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        int k = 0;
        for (const auto &c : cases) {
            ::umask(c.umask);
            const QString path = dir.file(QStringLiteral("new%1.xlsx").arg(++k));
            WriteXlsx(smallSheet(), path, QStringLiteral("Баланс"));
            // A new file gets rw for everyone minus the umask: for 002 that is rw-rw-r--, and for
            // 077 only rw for the owner.
            QCOMPARE(QFileInfo(path).permissions() & ~userBits, c.mode);
        }
        ::umask(022);
        const QString existing = dir.file(QStringLiteral("new1.xlsx"));
        // rw-r----- differs from the rw-r--r-- that umask 022 would give a new file, so keeping it
        // proves the mode was carried over.
        QVERIFY(QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        WriteXlsx(smallSheet(), existing, QStringLiteral("Баланс"));
        QCOMPARE(QFileInfo(existing).permissions() & ~userBits,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    // The name is "Balance " plus the date and time with zero-padded fields, using dashes in both
    // parts.
    void proposedFileName()
    {
        QCOMPARE(ProposedExportFileName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
                 QStringLiteral("Balance 2026-03-04 05-06-07.xlsx"));
    }

    // The one account has balance 100 and turn-off 0, so nothing is marked. Exactly one message
    // box must appear. With unexpected at 0, no save dialog was opened either.
    void onlyMarkedWithoutMarksSaysSoAndWritesNothing()
    {
        Fixture f;
        f.account(1, QStringLiteral("Мама")).Balance = Money::fromDouble(100);
        QString shown;
        ModalAnswers answers({answerBox(&shown, QMessageBox::Ok)});
        SaveInfoToExcel(f.ctx, true, nullptr);
        QCOMPARE(answers.answered(), size_t(1));
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(shown, QStringLiteral("\"Подсвеченных\" телефонов нет !"));
    }

    void savesWhereChosenAndOffersToOpen()
    {
        Fixture f;
        f.standardTable();
        // The fixed clock makes the proposed file name predictable.
        FixedClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        f.ctx.clock = &clock;
        sdmtest::TempWorkDir dir;
        QString proposed, question;
        // Answering No to the offer to open keeps the test from launching anything.
        ModalAnswers answers({answerBox(&question, QMessageBox::No)});
        // The chooser gets the proposed path and returns one without an extension; the workbook is
        // then expected at report.xlsx.
        SaveInfoToExcel(f.ctx, false, nullptr, [&](const QString &p) {
            proposed = p;
            return dir.file(QStringLiteral("report")); // the extension is added
        });
        QCOMPARE(answers.unexpected(), 0);
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("Balance 2026-03-04 05-06-07.xlsx"));
        QCOMPARE(question, QStringLiteral("Текущие данные по всем телефонам успешно записаны в Excel. Открыть?"));
        const QStringList cells = readBack(dir.file(QStringLiteral("report.xlsx")));
        // B2 is the alias of the first exported row, account 1, trimmed and as plain text.
        QVERIFY2(cells.contains(QStringLiteral("B2|text|Мама|plain|-|General")), qPrintable(cells.join('\n')));
    }

    void cancelAndFailure()
    {
        Fixture f;
        f.standardTable();
        sdmtest::TempWorkDir dir;
        {
            // An empty path from the chooser counts as cancelling: no dialog may follow and no
            // file is written.
            ModalAnswers answers({});
            SaveInfoToExcel(f.ctx, false, nullptr, [](const QString &) { return QString(); });
            QCOMPARE(answers.unexpected(), 0);
            QVERIFY(QDir(dir.path()).isEmpty());
        }
        QString warning;
        ModalAnswers answers({answerBox(&warning, QMessageBox::Ok)});
        // The directory does not exist, so the write fails. The failure must arrive as a single
        // message box whose text carries the SdmError prefix and the path.
        SaveInfoToExcel(f.ctx, false, nullptr,
                        [&](const QString &) { return dir.file(QStringLiteral("gone/Balance.xlsx")); });
        QCOMPARE(answers.answered(), size_t(1));
        QCOMPARE(answers.unexpected(), 0);
        QVERIFY2(warning.startsWith(QStringLiteral("SaveIssaToExcel.SaveInfoToExcel -- > ")), qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("gone")), qPrintable(warning));
    }
};

QTEST_MAIN(TstBalanceExport)
#include "tst_balanceexport.moc"
