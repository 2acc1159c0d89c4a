// The history window driven offscreen by object name: an account's rows, deleting rows
// after a confirmation, clearing the database only when confirmed, and a store that fails.
#include "face/history/HistoryWindow.h"

#include "app/AppContext.h"
#include "app/RequestCycle.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtTest>
#include <memory>

using namespace sdm;

namespace {

// The fixed present of every test. put() returns the clock here after each saved row, generate()
// counts its rows back from it, and it decides which rows the 30-day clean-up finds old.
const QDateTime kNow(QDate(2024, 3, 15), QTime(20, 0));

// Three monitored accounts, a history store in a temporary work directory, and five rows: four for
// account 2 over three days, one old row for account 1, and none for account 3. The window's
// period option is set so that no stored row is filtered out.
struct Fixture
{
    sdmtest::TempWorkDir dir;
    FixedClock clock{kNow};
    AppContext ctx;

    Fixture()
    {
        // The context, the store and every saved row share this one clock, so the times shown and
        // compared are the fixture's own.
        ctx.clock = &clock;
        ctx.workDir = dir.path() + QLatin1Char('/');
        ctx.phones.setPhoneCount(3);
        for (int n = 1; n <= 3; ++n) {
            TPhoneSetting &row = ctx.phones.editRow(n);
            // Numbers run from 9000000001 to 9000000003, and aliases from "Счёт 1" to "Счёт 3";
            // the second alias appears in the window's header.
            row.Number = QStringLiteral("900000000") + QString::number(n);
            row.Alias = QStringLiteral("Счёт %1").arg(n);
            row.Monitor = true;
        }
        HistoryStartParams p;
        p.workDir = dir.path();
        ctx.history = StartHistory(p, {}, &clock);
        // Account 2: three days, two rows on the first.
        put(2, QDateTime(QDate(2024, 3, 10), QTime(9, 0)), 100);
        // The 10th has two rows (9:00 and 18:00), and the 11th and 12th have one each. That makes
        // four rows, or three when only the last of each day is kept, with balances falling 100,
        // 90, 80, 70.
        put(2, QDateTime(QDate(2024, 3, 10), QTime(18, 0)), 90);
        put(2, QDateTime(QDate(2024, 3, 11), QTime(12, 0)), 80);
        put(2, QDateTime(QDate(2024, 3, 12), QTime(12, 0)), 70);
        // More than a year before kNow, so it is the one row that a 30-day clean-up removes.
        put(1, QDateTime(QDate(2023, 1, 1), QTime(12, 0)), 5);
        // Show every stored row.
        ctx.optionsIni.writeString(QStringLiteral("History Form"), QStringLiteral("Period"), QStringLiteral("ShowAll"));
    }

    // The clock is moved to `when` while the row is saved and set back to kNow afterwards. Each
    // row takes the given time, and later code still sees the fixed present.
    void put(int n, const QDateTime &when, double balance, const QString &anyString = {}, const QString &tarifPlan = {})
    {
        clock.set(when);
        TIssa r;
        r.PhoneNumber = ctx.phones.row(n).Number;
        r.Balance = Money::fromDouble(balance);
        r.AnyString = anyString;
        r.TarifPlan = tarifPlan;
        ctx.history->SaveIssaToHistory(r);
        clock.set(kNow);
    }

    // The window uses the context: it goes first. Deleting it also deletes the top-level
    // widgets it owns (its question boxes), so hold them all by guarded pointers.
    ~Fixture()
    {
        // Guarded pointers first: deleting one window may delete other top-level widgets it owns,
        // and a pointer left to one of them turns null instead of dangling.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows.append(w);
        for (const QPointer<QWidget> &w : windows)
            if (w && w->objectName() == QLatin1String("frmHistoryPhone"))
                delete w.data();
    }

    // `count` more hourly rows of account n, ending before kNow, written in one statement.
    void generate(int n, int count)
    {
        {
            // A connection of its own, under a name no other code uses. The inner block ends the
            // database and query handles before removeDatabase, which wants no handle left on the
            // connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("generator"));
            db.setDatabaseName(ctx.history->config().sqlitePath);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // The recursive part counts i from 1 to count. Each row is i hours before a point one
            // day before kNow, and its balance is 1000 minus i modulo 100. For i = 1 the row is 25
            // hours before kNow with balance 999; for i = 100 it is 1000.
            QVERIFY(q.prepare(QStringLiteral(
                "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                "INSERT INTO Phones (QueryDateTime, PhoneNumber, Balance) SELECT ? - i / 24.0, ?, 1000 - i % 100 "
                "FROM k")));
            q.addBindValue(count);
            q.addBindValue(toOleDate(kNow) - 1);
            q.addBindValue(ctx.phones.row(n).Number);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("generator"));
    }

    // Counts an account's rows straight from the store, so it tells what is stored whatever the
    // window shows.
    int stored(int n) { return int(ctx.history->SelectRows(ctx.phones.row(n).Number, HistoryRowsMode::All, 0).size()); }
};

// A closed window still waiting for its deletion is not visible and so is skipped. That is how the
// tests tell a reused window from a new one.
TfrmHistoryPhone *openWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmHistoryPhone") && w->isVisible())
            return qobject_cast<TfrmHistoryPhone *>(w);
    return nullptr;
}

// The open question of the window, answered with `button`.
bool answer(TfrmHistoryPhone *w, QMessageBox::StandardButton button)
{
    // Returns false when no question is showing, which lets a test check that nothing was asked.
    auto *box = w->findChild<QMessageBox *>(QStringLiteral("confirmBox"));
    if (!box || !box->isVisible())
        return false;
    box->button(button)->click();
    // Deletes the box now if its answer scheduled it with deleteLater, so the next findChild
    // cannot return the old, answered box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

} // namespace

class TstHistoryWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One window serves every account: asking again for another account reuses it, while a closed
    // window is replaced by a new one.
    void showsTheAccountsRowsInOneWindow()
    {
        Fixture f;
        QVERIFY(f.ctx.history);
        ShowHistoryForPhone(f.ctx, 2, nullptr);
        TfrmHistoryPhone *w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("История запросов"));
        auto *pages = w->findChild<QTabWidget *>(QStringLiteral("pcHistory"));
        QCOMPARE(pages->currentIndex(), int(TfrmHistoryPhone::TablePage));
        auto *view = w->findChild<QTableView *>(QStringLiteral("sgHistory"));
        QTRY_COMPARE(view->model()->rowCount(), 4); // the rows are read off the main thread
        // Rows come newest first: row 0 is the 12th, and row 3 is the oldest row, the 10th at 9:00
        // with balance 100.
        QCOMPARE(view->model()->index(0, int(HistoryTableColumn::Date)).data().toString(),
                 QStringLiteral("12.03.2024"));
        QCOMPARE(view->model()->index(3, int(HistoryTableColumn::Balance)).data().toString(), QStringLiteral("100"));
        // Headers of the figures in the colours of their check boxes: the balance maroon, the
        // computed averages green (the minutes' one too), plain ones in the style's colour.
        auto headerColour = [view](HistoryTableColumn c) {
            return view->model()->headerData(int(c), Qt::Horizontal, Qt::ForegroundRole);
        };
        QCOMPARE(headerColour(HistoryTableColumn::Balance).value<QColor>(), QColor(128, 0, 0));
        QCOMPARE(headerColour(HistoryTableColumn::MinAverage).value<QColor>(), QColor(0, 100, 0));
        QCOMPARE(headerColour(HistoryTableColumn::UslugiOn).value<QColor>(), QColor(99, 66, 118));
        QVERIFY(!headerColour(HistoryTableColumn::Date).isValid());
        // Balance2 is hidden while Balance is shown. The header label names the account by its
        // alias and ends with the text of the ShowAll period.
        QVERIFY(view->isColumnHidden(int(HistoryTableColumn::Balance2)));
        QVERIFY(!view->isColumnHidden(int(HistoryTableColumn::Balance)));
        const QString header = w->findChild<QLabel *>(QStringLiteral("lblPhone"))->text();
        QVERIFY2(header.startsWith(QStringLiteral("Телефон ")) && header.contains(QStringLiteral("(Счёт 2)"))
                     && header.endsWith(QStringLiteral("   Полная история")),
                 qPrintable(header));

        // Opened again for another account: the same window, that account's rows.
        ShowHistoryForPhone(f.ctx, 1, nullptr);
        // The same window now holds account 1, whose one 2023 row replaces the four rows of
        // account 2 once the read ends.
        QCOMPARE(openWindow(), w);
        QCOMPARE(w->account(), 1);
        QTRY_COMPARE(view->model()->rowCount(), 1);

        // A closed window waits for its deletion; opening again makes a new one.
        w->close();
        ShowHistoryForPhone(f.ctx, 2, nullptr);
        // Both conditions matter: a visible window exists, and it is not the closed one.
        QVERIFY(openWindow() && openWindow() != w);
        w = openWindow();
        view = w->findChild<QTableView *>(QStringLiteral("sgHistory"));

        // Only the last value of each day.
        ShowHistoryForPhone(f.ctx, 2, nullptr);
        // Asked again for the account already shown; all four rows are there before the filter.
        QTRY_COMPARE(view->model()->rowCount(), 4);
        w->findChild<QCheckBox *>(QStringLiteral("ShowOnlyLastPerDay"))->setChecked(true);
        // The 10th keeps only its 18:00 row, which is now the last of three, at row 2.
        QTRY_COMPARE(view->model()->rowCount(), 3);
        QCOMPARE(view->model()->index(2, int(HistoryTableColumn::Time)).data().toString(), QStringLiteral("18:00:00"));

        const QString file = f.dir.file(QStringLiteral("out.txt"));
        // The .txt name gives tab-separated UTF-8 text with CR LF line ends. Its header holds
        // three captions, so the other columns are not written. Its data rows are kept for the
        // workbook check below.
        QVERIFY(w->exportTableTo(file, nullptr));
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(in.readLine()), QStringLiteral("Дата\tВремя\tБаланс\r\n"));
        const QStringList textRows = QString::fromUtf8(in.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);

        // The same columns as a workbook, read back by another program: bold header, the
        // balance a number.
        const QString book = f.dir.file(QStringLiteral("out.xlsx"));
        QVERIFY(w->exportTableTo(book, nullptr));
        // python3 with openpyxl reads the book. Each cell prints as value:type:bold flag, with
        // cells joined by '|', so 's' marks a text and 'n' a number.
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, openpyxl\n"
                                     "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                     "for r in ws.iter_rows():\n"
                                     "    print('|'.join('%s:%s:%s' % (c.value, c.data_type, 'b' if c.font.b else '') "
                                     "for c in r))\n"),
                      book});
        QVERIFY(reader.waitForFinished(60000));
        const QStringList sheet
            = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        // One header line, plus one line for each data row of the text export.
        QCOMPARE(sheet.size(), textRows.size() + 1);
        QCOMPARE(sheet.first(), QStringLiteral("Дата:s:b|Время:s:b|Баланс:s:b"));
        const QString lastBalance = textRows.last().section(QLatin1Char('\t'), 2, 2);
        // The last balance's text from the text export must be the number cell's value, with no
        // bold.
        QVERIFY2(sheet.last().endsWith(QStringLiteral("|%1:n:").arg(lastBalance)), qPrintable(sheet.last()));
    }

    // The workbook is written from the table's rows, not from its text: a tab or a line
    // break inside a text stays in its cell, dates and times are date cells, figures numbers.
    void workbookCellsKeepTheirTextsAndTypes()
    {
        // Account 3 gets three rows: the 9th at 10:00 with a tab in its free text; the 9th at
        // 18:30:15 with a line break in the free text and a CR LF in the tariff plan; and the 10th
        // at 9:00.
        Fixture f;
        f.put(3, QDateTime(QDate(2024, 3, 9), QTime(10, 0)), 50.5, QStringLiteral("Бонусы\tосталось 5"));
        f.put(3, QDateTime(QDate(2024, 3, 9), QTime(18, 30, 15)), 40, QStringLiteral("строка 1\nстрока 2"),
              QStringLiteral("Тариф\r\nновый"));
        f.put(3, QDateTime(QDate(2024, 3, 10), QTime(9, 0)), 30);
        ShowHistoryForPhone(f.ctx, 3, nullptr);
        TfrmHistoryPhone *w = openWindow();
        // The table's rows are read off the main thread, so the test waits for all three before
        // exporting.
        QTRY_COMPARE(w->table().rows.size(), size_t(3));
        const QString book = f.dir.file(QStringLiteral("history.xlsx"));
        QString error;
        QVERIFY2(w->exportTableTo(book, &error), qPrintable(error));

        // Cells as openpyxl reads them. The file format writes a carriage return inside a
        // text as _x000D_, an escape this reader leaves to its caller.
        const char *const script = R"(
import sys, json, re, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = []
for r in ws.iter_rows():
    cells = []
    for c in r:
        if c.value is None:
            cells.append(None)
        elif c.is_date:
            cells.append(['date', c.value.isoformat(), c.number_format])
        elif c.data_type == 'n':
            cells.append(['number', c.value, c.number_format])
        else:
            text = re.sub('_x([0-9A-F]{4})_', lambda m: chr(int(m.group(1), 16)), c.value)
            cells.append(['text', text, c.number_format])
    rows.append(cells)
print(json.dumps(rows))
)";
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), book});
        QVERIFY(reader.waitForFinished(60000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        const QJsonArray sheet = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
        QCOMPARE(sheet.size(), 4);
        const QJsonArray header = sheet.at(0).toArray();
        // Finds a column by its caption in the header row, where a header cell's second element is
        // its text, and returns that column's cell of the given row; row 0 is the header.
        auto cell = [&](int row, const QString &caption) {
            for (int c = 0; c < header.size(); ++c)
                if (header.at(c).toArray().at(1).toString() == caption)
                    return sheet.at(row).toArray().at(c);
            qWarning("no column %s", qPrintable(caption));
            return QJsonValue();
        };
        // A cell matches only when its kind, value and number format all equal the expected ones.
        auto is = [](const QJsonValue &v, const char *type, const QJsonValue &value, const char *format) {
            const QJsonArray a = v.toArray();
            return a.at(0).toString() == QLatin1String(type) && a.at(1) == value
                   && a.at(2).toString() == QLatin1String(format);
        };
        // Every row as wide as the header: no text spilled into a column of its own.
        for (const QJsonValue &row : sheet)
            QCOMPARE(row.toArray().size(), header.size());
        QVERIFY(is(cell(0, QStringLiteral("Баланс")), "text", QStringLiteral("Баланс"), "General"));
        // Row 1 is the newest row, the 10th at 9:00: date and time are date cells with their own
        // formats, and the balance is a plain number.
        QVERIFY(is(cell(1, QStringLiteral("Дата")), "date", QStringLiteral("2024-03-10T00:00:00"), "dd.mm.yyyy"));
        QVERIFY(is(cell(1, QStringLiteral("Время")), "date", QStringLiteral("09:00:00"), "hh:mm:ss"));
        QVERIFY(is(cell(1, QStringLiteral("Баланс")), "number", 30, "General"));
        // Rows 2 and 3 are the 9th, newest first: 18:30:15, then 10:00.
        QVERIFY(is(cell(2, QStringLiteral("Дата")), "date", QStringLiteral("2024-03-09T00:00:00"), "dd.mm.yyyy"));
        QVERIFY(is(cell(2, QStringLiteral("Время")), "date", QStringLiteral("18:30:15"), "hh:mm:ss"));
        QVERIFY(is(cell(2, QStringLiteral("Произв.текст")), "text", QStringLiteral("строка 1\nстрока 2"), "General"));
        QFile::remove("/tmp/keep.xlsx");
        QFile::copy(book, "/tmp/keep.xlsx");
        // The CR LF comes back whole because the script turns _x000D_ into a carriage return
        // again.
        QVERIFY(is(cell(2, QStringLiteral("Тариф. план")), "text", QStringLiteral("Тариф\r\nновый"), "General"));
        QVERIFY(cell(3, QStringLiteral("Дата")).isNull()); // the day's later row leaves the date out
        QVERIFY(is(cell(3, QStringLiteral("Время")), "date", QStringLiteral("10:00:00"), "hh:mm:ss"));
        QVERIFY(is(cell(3, QStringLiteral("Баланс")), "number", 50.5, "General"));
        QVERIFY(is(cell(3, QStringLiteral("Произв.текст")), "text", QStringLiteral("Бонусы\tосталось 5"), "General"));
    }

    // Each chart page draws from the account's rows. The dynamics chart is waited for because its
    // rows are read off the main thread; the other pages are checked once shown, after those rows
    // have arrived.
    void chartPagesDrawTheSeries()
    {
        Fixture f;
        f.ctx.issas[2].Balance = Money::fromDouble(70);
        f.ctx.issas[2].LastQueryTime = 45000;
        ShowHistoryForPhone(f.ctx, 2, nullptr);
        TfrmHistoryPhone *w = openWindow();
        auto *pages = w->findChild<QTabWidget *>(QStringLiteral("pcHistory"));
        auto chart = [w](const char *name) { return w->findChild<QChartView *>(QLatin1String(name))->chart(); };

        pages->setCurrentIndex(TfrmHistoryPhone::DynamicsPage);
        QTRY_COMPARE(chart("chDynamics")->series().size(), 6); // drawn when the rows arrive
        // The first series is the balance with all four rows; the second starts hidden.
        auto *balance = qobject_cast<QLineSeries *>(chart("chDynamics")->series().first());
        QCOMPARE(balance->name(), QStringLiteral("Баланс"));
        QCOMPARE(balance->count(), 4); // "Запросы за" 2 days: every row is plotted
        QVERIFY(!chart("chDynamics")->series().at(1)->isVisible());
        // A hidden series can be shown again from its legend entry.
        QLegendMarker *spent = chart("chDynamics")->legend()->markers().at(1);
        QVERIFY(spent->isVisible());
        // Emitting the marker's clicked signal does what a click on the legend entry does, and the
        // window's handler shows the series again.
        Q_EMIT spent->clicked();
        QVERIFY(chart("chDynamics")->series().at(1)->isVisible());
        // In pan mode a drag to the right shows earlier times; in zoom mode it zooms in.
        {
            auto *view = w->findChild<QChartView *>(QStringLiteral("chDynamics"));
            // A fixed size and a processed layout give the plot a real width, so a 100-pixel drag
            // maps to a time span.
            w->resize(900, 600);
            QCoreApplication::processEvents();
            auto *x = qobject_cast<QDateTimeAxis *>(chart("chDynamics")->axes(Qt::Horizontal).first());
            const QDateTime min = x->min(), max = x->max();
            const QPoint mid = view->viewport()->rect().center();
            w->findChild<QPushButton *>(QStringLiteral("chDynamicsPan"))->click();
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, mid);
            QTest::mouseMove(view->viewport(), mid + QPoint(100, 0));
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, mid + QPoint(100, 0));
            // Panning moves both ends of the axis earlier and keeps the span unchanged, so it is a
            // move, not a zoom.
            QVERIFY(x->min() < min);
            QCOMPARE(x->min().msecsTo(x->max()), min.msecsTo(max));
            w->findChild<QPushButton *>(QStringLiteral("chDynamicsZoom"))->click();
            QCOMPARE(view->rubberBand(), QChartView::RectangleRubberBand);
        }

        pages->setCurrentIndex(TfrmHistoryPhone::DaysPage);
        QBarSet *days = qobject_cast<QBarSeries *>(chart("chDays")->series().first())->barSets().first();
        // Two bars of 10 each, matching the drops between the days' last balances: 90 to 80, and
        // 80 to 70.
        QCOMPARE(days->count(), 2);
        QCOMPARE(days->at(0), 10.0);
        QCOMPARE(days->at(1), 10.0);

        pages->setCurrentIndex(TfrmHistoryPhone::CurrentPage);
        QCOMPARE(qobject_cast<QBarSeries *>(chart("chCurrent")->series().first())->count(), 1);

        // The period's sums come from a read off the main thread.
        pages->setCurrentIndex(TfrmHistoryPhone::PeriodPage);
        QTRY_VERIFY(!chart("chPeriod")->series().isEmpty());
        QVERIFY(w->findChild<QLabel *>(QStringLiteral("lblPointed"))->text().isEmpty());
        QBarSet *period = qobject_cast<QBarSeries *>(chart("chPeriod")->series().first())->barSets().first();
        QCOMPARE(period->count(), 3);
        QCOMPARE(period->at(1), 30.0);
        // btPieBar switches the period chart from bars to a pie with the same three values.
        w->findChild<QPushButton *>(QStringLiteral("btPieBar"))->click();
        QCOMPARE(qobject_cast<QPieSeries *>(chart("chPeriod")->series().first())->count(), 3);
    }

    void settingsAreWrittenWhenTheWindowCloses()
    {
        // Deleting the window writes its options: the chosen period radio button and the days
        // field, read back through LoadHistoryFormOptions from the same ini.
        Fixture f;
        ShowHistoryForPhone(f.ctx, 2, nullptr);
        TfrmHistoryPhone *w = openWindow();
        w->findChild<QRadioButton *>(QStringLiteral("rbShowLastDays"))->setChecked(true);
        w->findChild<QLineEdit *>(QStringLiteral("edLastDays"))->setText(QStringLiteral("4"));
        delete w;
        const THistoryFormOptions o = LoadHistoryFormOptions(f.ctx.optionsIni);
        QCOMPARE(o.Period, QStringLiteral("ShowLastDays"));
        QCOMPARE(o.edLastDays, QStringLiteral("4"));
    }

    void deletesSelectedRowsOnlyAfterYes()
    {
        Fixture f;
        ShowHistoryForPhone(f.ctx, 2, nullptr);
        TfrmHistoryPhone *w = openWindow();
        auto *view = w->findChild<QTableView *>(QStringLiteral("sgHistory"));
        QTRY_COMPARE(view->model()->rowCount(), 4);
        // Row 1 is the 11th's row, with balance 80.
        view->selectRow(1);

        // Delete asks first, and "No" leaves both the store and the table as they were.
        QTest::keyClick(view, Qt::Key_Delete);
        QVERIFY(answer(w, QMessageBox::No));
        QCOMPARE(f.stored(2), 4);
        QCOMPARE(view->model()->rowCount(), 4);

        // All four balances differ, so this one missing from the remaining rows shows that the
        // selected row went.
        const QString doomed = view->model()->index(1, int(HistoryTableColumn::Balance)).data().toString();
        QTest::keyClick(view, Qt::Key_Delete);
        QVERIFY(answer(w, QMessageBox::Yes));
        // The store changes at once and the table only after its new read, hence the wait; account
        // 1 is untouched.
        QCOMPARE(f.stored(2), 3);
        QTRY_COMPARE(view->model()->rowCount(), 3);
        for (int r = 0; r < 3; ++r)
            QVERIFY(view->model()->index(r, int(HistoryTableColumn::Balance)).data().toString() != doomed);
        QCOMPARE(f.stored(1), 1);
    }

    void clearingTheDatabaseNeedsAValidCountAndAYes()
    {
        Fixture f;
        f.ctx.startTime = QDateTime(QDate(2024, 3, 15), QTime(8, 5, 9));
        // Account 0 opens the window on the current page rather than the table.
        ShowHistoryForPhone(f.ctx, 0, nullptr);
        TfrmHistoryPhone *w = openWindow();
        QCOMPARE(w->findChild<QTabWidget *>(QStringLiteral("pcHistory"))->currentIndex(),
                 int(TfrmHistoryPhone::CurrentPage));
        // The pages loaded while the window was open count when the page is shown.
        f.ctx.loadedPages = 12345;
        w->findChild<QTabWidget *>(QStringLiteral("pcHistory"))->setCurrentIndex(TfrmHistoryPhone::ManagementPage);
        // 12345 pages are written with a non-breaking space as the group separator.
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lblInfo"))->text(),
                 QStringLiteral("Программа запущена: 15.03.2024 08:05:09\n"
                                "Загружено страниц с момента запуска: 12\u00A0345"));
        auto *clear = w->findChild<QPushButton *>(QStringLiteral("btClearBase"));

        // Zero keep-days is refused before any question is asked: the status shows the message and
        // nothing is deleted.
        w->findChild<QLineEdit *>(QStringLiteral("edKeepDays"))->setText(QStringLiteral("0"));
        clear->click();
        QCOMPARE(w->statusText(), QStringLiteral("Неверное значение \"дней\"!"));
        QVERIFY(!answer(w, QMessageBox::Yes)); // nothing was asked
        QCOMPARE(f.stored(1), 1);

        // Delete-all answered with "No" keeps all five rows of both accounts.
        w->findChild<QRadioButton *>(QStringLiteral("rbDeleteAll"))->setChecked(true);
        clear->click();
        QVERIFY(answer(w, QMessageBox::No));
        QCOMPARE(f.stored(1) + f.stored(2), 5);

        w->findChild<QRadioButton *>(QStringLiteral("rbKeepDays"))->setChecked(true);
        w->findChild<QLineEdit *>(QStringLiteral("edKeepDays"))->setText(QStringLiteral("30"));
        clear->click();
        // Keeping 30 days removes account 1's 2023 row and keeps account 2's March rows; the
        // status reports the freed space when the work ends.
        QVERIFY(answer(w, QMessageBox::Yes));
        QTRY_VERIFY2(w->statusText().startsWith(QStringLiteral("База данных очищена. Освобождено ")),
                     qPrintable(w->statusText()));
        QCOMPARE(f.stored(1), 0); // older than 30 days
        QCOMPARE(f.stored(2), 4);
    }

    // A large history is read and cleared off the main thread: the program keeps running
    // (a timer keeps firing) while the window shows that it works, with its controls off,
    // and the result arrives.
    void largeLoadAndCleanDoNotBlockTheProgram()
    {
        // 40000 rows make the read and the clean-up last long enough to be seen busy.
        Fixture f;
        const int generated = 40000;
        f.generate(2, generated);
        auto *w = new TfrmHistoryPhone(f.ctx);
        auto *view = w->findChild<QTableView *>(QStringLiteral("sgHistory"));
        // Checks w on each call, so it reports not busy once w has been set to null below.
        auto busy = [&w] {
            auto *bar = w ? w->findChild<QProgressBar *>(QStringLiteral("pbBusy")) : nullptr;
            return bar && bar->isVisible();
        };
        int ticksWhileBusy = 0;
        QTimer ticker;
        // A 1 ms timer counts the ticks seen while the busy bar shows; any tick proves that the
        // event loop kept running during the work.
        ticker.setInterval(1);
        connect(&ticker, &QTimer::timeout, [&] {
            if (busy())
                ++ticksWhileBusy;
        });
        ticker.start();

        w->show();
        // openFor starts the read and shows the bar at once, with the account list disabled until
        // the result arrives.
        w->openFor(2);
        QVERIFY(busy());
        QVERIFY(!w->findChild<QListWidget *>(QStringLiteral("lbPhones"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!busy(), 60000);
        QVERIFY(ticksWhileBusy > 0);
        QCOMPARE(view->model()->rowCount(), generated + 4);
        QVERIFY(w->findChild<QListWidget *>(QStringLiteral("lbPhones"))->isEnabled());

        w->findChild<QTabWidget *>(QStringLiteral("pcHistory"))->setCurrentIndex(TfrmHistoryPhone::ManagementPage);
        w->findChild<QRadioButton *>(QStringLiteral("rbDeleteAll"))->setChecked(true);
        auto *clear = w->findChild<QPushButton *>(QStringLiteral("btClearBase"));
        clear->click();
        // Reset before the answer, because the clean-up starts on "Yes".
        ticksWhileBusy = 0;
        QVERIFY(answer(w, QMessageBox::Yes));
        QVERIFY(busy());
        QVERIFY(!clear->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!busy(), 60000);
        QVERIFY(ticksWhileBusy > 0);
        QVERIFY2(w->statusText().startsWith(QStringLiteral("База данных очищена. Освобождено ")),
                 qPrintable(w->statusText()));
        QCOMPARE(f.stored(2), 0);
        QVERIFY(clear->isEnabled());

        // Closed while it works: the work ends on its own and finds no window to report to.
        f.generate(2, generated);
        // The window is deleted while its read runs. waitForDone lets the pool's task finish, and
        // processEvents delivers what it sends, which must find no window.
        w->openFor(2);
        QVERIFY(busy());
        delete std::exchange(w, nullptr);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        w = new TfrmHistoryPhone(f.ctx);
        w->show();
        w->findChild<QTabWidget *>(QStringLiteral("pcHistory"))->setCurrentIndex(TfrmHistoryPhone::ManagementPage);
        w->findChild<QRadioButton *>(QStringLiteral("rbDeleteAll"))->setChecked(true);
        // The clean-up started here still empties the store, although its window is deleted at
        // once.
        w->findChild<QPushButton *>(QStringLiteral("btClearBase"))->click();
        QVERIFY(answer(w, QMessageBox::Yes));
        delete std::exchange(w, nullptr);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(f.stored(2), 0);
    }

    // The program writes the rounds' results on the store's own connection: the clean-up
    // waits for a running round, and a round asked for meanwhile waits for the clean-up.
    void cleaningRunsBetweenRounds()
    {
        Fixture f;
        f.ctx.catalogue.unical_ChangeStaticOperators();
        for (int n = 1; n <= 3; ++n) {
            f.ctx.phones.editRow(n).setPassword(QStringLiteral("pw"));
            f.ctx.phones.editRow(n).Region = QStringLiteral("МтсЛК");
        }
        // An engine that keeps each round running until finish() reports every account and the
        // batch's end, so the test decides when a round is over.
        struct LaterEngine : ParallelAccountQuery
        {
            std::function<void()> started;
            AccountBatch batch;
            int walks = 0;
            void QueryAccounts(AccountBatch b) override
            {
                ++walks;
                batch = std::move(b);
                started();
            }
            void StopQueries() override {}
            void finish()
            {
                for (int n : batch.accounts)
                    batch.finished(n);
                batch.done();
            }
        } engine;
        RequestCycle cycle(f.ctx, engine);
        bool startedWhileCleaning = false;
        TfrmHistoryPhone *w = nullptr;
        // Records whether any round starts while the window's clean-up is busy.
        engine.started = [&] { startedWhileCleaning |= w && w->busy(); };
        // The first round starts at once and stays running.
        cycle.QueryRequested(1);
        QTRY_COMPARE(engine.walks, 1);

        // The window is given the cycle, so its clean-up waits for the running round, as the
        // status then says.
        ShowHistoryForPhone(f.ctx, 0, nullptr, &cycle);
        w = openWindow();
        w->findChild<QTabWidget *>(QStringLiteral("pcHistory"))->setCurrentIndex(TfrmHistoryPhone::ManagementPage);
        w->findChild<QRadioButton *>(QStringLiteral("rbDeleteAll"))->setChecked(true);
        w->findChild<QPushButton *>(QStringLiteral("btClearBase"))->click();
        QVERIFY(answer(w, QMessageBox::Yes));
        QCOMPARE(w->statusText(), QStringLiteral("Очистка базы данных начнётся после окончания запроса баланса..."));
        // After 100 ms the window is still waiting, and all four rows of account 2 remain.
        QTest::qWait(100);
        QVERIFY(w->busy());
        QCOMPARE(f.stored(2), 4);

        // A second round asked for now must wait: ending the first round lets the clean-up run,
        // and only then does the second round start, never while the window is busy.
        cycle.QueryRequested(2);
        engine.finish();
        QTRY_VERIFY(!w->busy());
        QCOMPARE(f.stored(2), 0);
        QTRY_COMPARE(engine.walks, 2);
        QVERIFY(!startedWhileCleaning);
        // Ending the second round leaves the cycle idle.
        engine.finish();
        QTRY_VERIFY(!cycle.busy());
    }

    void aFailingStoreIsReportedAndTheWindowStaysUsable()
    {
        // The store's table is dropped through another connection. The window reports the failure,
        // its table stays empty but enabled, and later reads fail the same way.
        Fixture f;
        {
            // Another connection takes the table away under the window's store.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saboteur"));
            db.setDatabaseName(f.ctx.history->config().sqlitePath);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("DROP TABLE Phones")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("saboteur"));
        ShowHistoryForPhone(f.ctx, 2, nullptr);
        TfrmHistoryPhone *w = openWindow();
        QVERIFY(w);
        // The message starts with the window's failing step and, as the next read shows, carries
        // the store's own text after it.
        QTRY_VERIFY2(w->statusText().startsWith(QStringLiteral("TfrmHistoryPhone.FillInfo -- > ")),
                     qPrintable(w->statusText()));
        auto *view = w->findChild<QTableView *>(QStringLiteral("sgHistory"));
        QCOMPARE(view->model()->rowCount(), 0);
        QVERIFY(view->isEnabled());
        // Still answers: another account, another attempt, the same clear message.
        ShowHistoryForPhone(f.ctx, 1, nullptr);
        QCOMPARE(w->account(), 1);
        // The window now holds account 1 and reads again; this failure names the store's row read.
        QTRY_VERIFY2(w->statusText().contains(QStringLiteral("TmdbStore.SelectRows")), qPrintable(w->statusText()));
        // The period chart's read fails in its own thread and says so in the window.
        w->findChild<QTabWidget *>(QStringLiteral("pcHistory"))->setCurrentIndex(TfrmHistoryPhone::PeriodPage);
        QTRY_VERIFY(w->statusText().startsWith(QStringLiteral("TfrmHistoryPhone.ShowAll -- > ")));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs the private slots as tests in
// order.
QTEST_MAIN(TstHistoryWindow)
#include "tst_historywindow.moc"
