// The balance table at full size: 1310 monitored accounts with varied records. Measures
// filling the table (CreateGreed + FillCells and the view's first layout and paint),
// sorting by balance (the first sort reads the column's sort keys), and updating one
// visible row after an account's query (refreshAccount until the view has painted the
// change), next to a plain QTableView over a QStandardItemModel holding the same texts.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_table
#include "app/AppContext.h"
#include "face/table/BalanceRoles.h"
#include "face/table/BalanceSort.h"
#include "face/table/BalanceTableModel.h"
#include "face/table/BalanceTableWindow.h"
#include "util/DateTime.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPaintEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <random>

using namespace sdm;

namespace {

constexpr int kAccounts = kMaxPhones;
constexpr int kRepeats = 20;

void fillContext(AppContext &ctx)
{
    std::mt19937 rnd(1310);
    std::uniform_real_distribution<double> money(-500, 5000);
    ctx.phones.setPhoneCount(kAccounts);
    // A wide table: every column the records fill is shown.
    for (const char *key :
         {"cbBalance2", "cbSpendBalance", "cbKreditLimit", "cbUslugiOn", "cbAverage", "cbBalDelta", "cbNoChangeDays",
          "cbSMS", "cbMin", "cbMinAverage", "cbInternet", "cbLicSchet", "cbTarifPlan", "cbBlockStatus"})
        ctx.options.columns.setValue(QString::fromLatin1(key), 1);
    ctx.options.cbMarkIfBalance = true;
    ctx.options.edBalanceLessThen = "50";
    ctx.options.columns.cbSummarBalance = true;
    const QDateTime base(QDate(2026, 1, 1), QTime(8, 0));
    for (int n = 1; n <= kAccounts; ++n) {
        TPhoneSetting &s = ctx.phones.editRow(n);
        s.Number = QStringLiteral("916%1").arg(1000000 + n * 37, 7, 10, QLatin1Char('0'));
        s.Monitor = true;
        s.Alias = n % 3 ? QStringLiteral("Сотрудник %1").arg(n) : QString();
        if (n % 7 == 0)
            s.ExSetup.PhoneDescription = QStringLiteral("Описание#13#10строка %1").arg(n);
        TIssa &i = ctx.issas[n];
        i.PhoneNumber = s.Number;
        if (n % 50 == 0)
            continue; // never queried
        i.Success = n % 11 != 0;
        i.ErrorMsg = i.Success ? QString() : QStringLiteral("Неверный пароль");
        i.RequestState = i.Success ? RequestIdle : RequestFailedUser;
        i.Balance = Money::fromDouble(money(rnd));
        i.Balance2 = Money::fromDouble(n % 4 ? 0 : money(rnd));
        i.SpendBalance = Money::fromDouble(std::abs(money(rnd)) / 10);
        i.KreditLimit = Money::fromDouble(n % 5 ? 0 : 1000);
        i.UslugiOn = QStringLiteral("%1/%2").arg(n % 9).arg(n % 9 * 35);
        i.Average = std::abs(money(rnd)) / 30;
        i.RealAverage = std::abs(money(rnd)) / 30;
        i.BalDelta = money(rnd) / 10;
        i.NoChangeDays = n % 13;
        i.TurnOff = n % 17;
        i.CalcTurnOff = n % 23;
        i.Recomend = n % 3 ? 0 : 300;
        i.SMS = n % 6 * 10;
        i.Minutes = n % 400;
        i.Seconds = n % 60;
        i.MinAverage = (n % 90) / 7.0;
        i.Internet = n % 19 == 0 ? -3 : (n % 8) * 1024.5;
        i.LicSchet = QStringLiteral("LS-%1").arg(n * 13);
        i.TarifPlan = QStringLiteral("Тариф %1").arg(n % 12);
        i.BlockStatus = n % 29 ? QStringLiteral("Активный") : QStringLiteral("Заблокирован");
        i.LastQueryTime = toOleDate(base.addSecs(qint64(n) * 1931));
    }
}

// Counts the viewport's paints and the area they covered.
struct PaintProbe : QObject
{
    int paints = 0;
    qint64 area = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++paints;
            for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                area += qint64(r.width()) * r.height();
        }
        return false;
    }
};

// Runs the event loop until the viewport has painted once more (at most a second).
void waitForPaint(const PaintProbe &probe, int paintsBefore)
{
    QElapsedTimer t;
    t.start();
    while (probe.paints == paintsBefore && t.elapsed() < 1000)
        QCoreApplication::processEvents();
}

double msSince(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Lays out and paints the view at once, as showing it would.
void layoutAndPaint(QTableView &view)
{
    view.window()->resize(1200, 800);
    view.window()->show();
    QCoreApplication::processEvents();
    view.viewport()->repaint();
}

struct Figures
{
    double model = 0;  // the model's part of the fill
    double create = 0; // CreateGreed of a model without a view
    double refill = 0; // FillCells of a model without a view
    double fill = 0;
    double firstSort = 0; // reads the sort keys of the column
    double sort = 0;
    double row = 0;
    double rowArea = 0;        // share of the viewport that a row's update painted
    double sortedStateRow = 0; // sorted by balance, the query started
    double sortedMovedRow = 0; // sorted by balance, a new balance moved the row
};

Figures measureTable(AppContext &ctx)
{
    Figures f;
    WindowOpeners openers;
    std::vector<double> fills;
    std::vector<double> models;
    for (int k = 0; k < 5; ++k) {
        BalanceTableWindow w(ctx, nullptr, openers);
        auto *view = w.findChild<QTableView *>(QStringLiteral("grid"));
        QElapsedTimer t;
        t.start();
        w.model().CreateGreed();
        w.model().FillCells();
        models.push_back(msSince(t));
        layoutAndPaint(*view);
        fills.push_back(msSince(t));
    }
    f.model = median(models);

    // The model alone, without a view listening.
    std::vector<double> creates;
    std::vector<double> refills;
    for (int k = 0; k < 5; ++k) {
        BalanceTableModel m(ctx);
        QElapsedTimer t;
        t.start();
        m.CreateGreed();
        creates.push_back(msSince(t));
        t.start();
        m.FillCells();
        refills.push_back(msSince(t));
    }
    f.create = median(creates);
    f.refill = median(refills);
    f.fill = median(fills);

    BalanceTableWindow w(ctx, nullptr, openers);
    auto *view = w.findChild<QTableView *>(QStringLiteral("grid"));
    layoutAndPaint(*view);
    PaintProbe probe;
    view->viewport()->installEventFilter(&probe);
    const int balance = w.model().columnOf(Col::Balance);
    std::vector<double> sorts;
    for (int k = 0; k < kRepeats; ++k) {
        const int before = probe.paints;
        QElapsedTimer t;
        t.start();
        view->sortByColumn(balance, k % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        waitForPaint(probe, before);
        sorts.push_back(msSince(t));
    }
    f.firstSort = sorts.front();
    f.sort = median(sorts);

    // One visible row after its query started or ended, in account order, until the view
    // has painted what changed.
    view->sortByColumn(0, Qt::AscendingOrder);
    probe.area = 0;
    probe.paints = 0;
    const int visibleRows = view->rowAt(view->viewport()->height() - 1);
    std::vector<double> rows;
    for (int k = 0; k < kRepeats * 5; ++k) {
        const int n = view->model()->index(k % visibleRows, 0).data(AccountRole).toInt();
        ctx.issas[n].Balance += Money::fromDouble(0.01);
        ctx.issas[n].RequestState = k % 2 ? RequestIdle : RequestRunning;
        const int before = probe.paints;
        QElapsedTimer t;
        t.start();
        w.refreshAfterAccount(n);
        waitForPaint(probe, before);
        rows.push_back(msSince(t));
    }
    f.rowArea = double(probe.area) / probe.paints / (view->viewport()->width() * view->viewport()->height());
    f.row = median(rows);

    // Sorted by balance: a query that starts changes no text (no re-sort); one that ends
    // with a new balance moves the row.
    view->sortByColumn(balance, Qt::AscendingOrder);
    const auto sortedRow = [&](bool newBalance) {
        std::vector<double> times;
        for (int k = 0; k < kRepeats * 2; ++k) {
            const int n = view->model()->index(k % visibleRows, 0).data(AccountRole).toInt();
            if (newBalance)
                ctx.issas[n].Balance += Money::fromDouble(k % 2 ? 700 : -700);
            else
                ctx.issas[n].RequestState = ctx.issas[n].RequestState == RequestRunning ? RequestIdle : RequestRunning;
            const int before = probe.paints;
            QElapsedTimer t;
            t.start();
            w.refreshAfterAccount(n);
            waitForPaint(probe, before);
            times.push_back(msSince(t));
        }
        return median(times);
    };
    f.sortedStateRow = sortedRow(false);
    f.sortedMovedRow = sortedRow(true);
    return f;
}

Figures measureReference(const BalanceTableModel &source)
{
    // The same texts in a standard model, sorted by the view's own text comparison.
    Figures f;
    const int rows = source.rowCount();
    const int cols = source.columnCount();
    std::vector<double> fills;
    for (int k = 0; k < 5; ++k) {
        QTableView view;
        QElapsedTimer t;
        t.start();
        auto *m = new QStandardItemModel(rows, cols, &view);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                m->setItem(r, c, new QStandardItem(source.index(r, c).data().toString()));
        }
        view.setModel(m);
        layoutAndPaint(view);
        fills.push_back(msSince(t));
    }
    f.fill = median(fills);

    QTableView view;
    QStandardItemModel m(rows, cols);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            m.setItem(r, c, new QStandardItem(source.index(r, c).data().toString()));
    }
    view.setModel(&m);
    view.setSortingEnabled(true);
    layoutAndPaint(view);
    PaintProbe probe;
    view.viewport()->installEventFilter(&probe);
    const int balance = source.columnOf(Col::Balance);
    std::vector<double> sorts;
    for (int k = 0; k < kRepeats; ++k) {
        const int before = probe.paints;
        QElapsedTimer t;
        t.start();
        view.sortByColumn(balance, k % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        waitForPaint(probe, before);
        sorts.push_back(msSince(t));
    }
    f.firstSort = sorts.front();
    f.sort = median(sorts);

    view.sortByColumn(0, Qt::AscendingOrder);
    probe.area = 0;
    probe.paints = 0;
    const int visibleRows = view.rowAt(view.viewport()->height() - 1);
    std::vector<double> times;
    for (int k = 0; k < kRepeats * 5; ++k) {
        const int r = k % visibleRows;
        const int before = probe.paints;
        QElapsedTimer t;
        t.start();
        for (int c = 0; c < cols; ++c)
            m.item(r, c)->setText(source.index((r + k + 1) % rows, c).data().toString());
        waitForPaint(probe, before);
        times.push_back(msSince(t));
    }
    f.rowArea = double(probe.area) / probe.paints / (view.viewport()->width() * view.viewport()->height());
    f.row = median(times);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    AppContext ctx;
    fillContext(ctx);
    BalanceTableModel probe(ctx);
    probe.CreateGreed();
    std::printf("balance table: %d accounts, %d columns\n", probe.rowCount(), probe.columnCount());
    std::fflush(stdout);

    const Figures table = measureTable(ctx);
    const Figures ref = measureReference(probe);
    std::printf("%-36s %12s %16s %8s %10s\n", "measurement (median)", "table ms", "reference ms", "ratio", "target");
    const auto line = [](const char *what, double a, double b, const char *target) {
        std::printf("%-36s %12.3f %16.3f %8.2f %10s\n", what, a, b, b > 0 ? a / b : 0.0, target);
    };
    line("fill + first layout and paint", table.fill, ref.fill, "-");
    std::printf("%-36s %12.3f\n", "  of which CreateGreed + FillCells", table.model);
    std::printf("%-36s %12.3f\n", "  model alone: CreateGreed", table.create);
    std::printf("%-36s %12.3f\n", "  model alone: FillCells", table.refill);
    line("first sort by balance + paint", table.firstSort, ref.firstSort, "< 50 ms");
    line("re-sort by balance + paint", table.sort, ref.sort, "< 50 ms");
    line("one row after a query + its paint", table.row, ref.row, "< 2 ms");
    std::printf("%-36s %12.3f %16.3f\n", "  share of the viewport painted", table.rowArea, ref.rowArea);
    std::printf("%-36s %12.3f %16s %8s %10s\n", "  sorted by balance: query started", table.sortedStateRow, "-", "-",
                "< 2 ms");
    std::printf("%-36s %12.3f %16s %8s %10s\n", "  sorted by balance: row moves", table.sortedMovedRow, "-", "-",
                "< 2 ms");
    return 0;
}
