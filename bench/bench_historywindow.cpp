// The history window for an account with 4,400 stored rows (three years at four queries a
// day): the time from ShowHistoryForPhone to the filled table, next to a plain SELECT of the
// same rows through the store's connection. Then the period spending chart over 1310
// accounts with 400 rows each: the time until it is drawn, the longest the main thread went
// without handling its events meanwhile, and a plain SELECT of the rows it sums. Runs
// offscreen unless a platform is set.
//
//   bench_historywindow
#include "app/AppContext.h"
#include "face/history/HistoryWindow.h"
#include "history/HistorySql.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace sdm;

namespace {

// At 0.25 day apart, the 4400 rows cover 1100 days.
constexpr int kRows = 4400;
constexpr int kAccounts = 1310;
constexpr int kRowsPerAccount = 400;
const QDateTime kEnd(QDate(2024, 6, 1), QTime(0, 0));

TfrmHistoryPhone *historyWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *h = qobject_cast<TfrmHistoryPhone *>(w))
            return h;
    return nullptr;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen only when no platform is already set, so a visible run remains possible.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sdmtest::TempWorkDir dir;
    FixedClock clock(kEnd);
    AppContext ctx;
    ctx.clock = &clock;
    ctx.workDir = dir.path() + QLatin1Char('/');
    ctx.phones.setPhoneCount(kAccounts);
    for (int n = 1; n <= kAccounts; ++n) {
        // The number is "900" followed by n padded to seven digits, so n = 1 gives "9000000001".
        ctx.phones.editRow(n).Number = QStringLiteral("900%1").arg(n, 7, 10, QLatin1Char('0'));
        ctx.phones.editRow(n).Monitor = true;
    }
    // The window's saved Period option is set to ShowAll; the check below expects all 4400 rows in
    // the table.
    ctx.optionsIni.writeString(QStringLiteral("History Form"), QStringLiteral("Period"), QStringLiteral("ShowAll"));
    HistoryStartParams params;
    params.workDir = dir.path();
    // A null result means no store, and the program stops with exit code 1.
    ctx.history = StartHistory(params, {}, &clock);
    if (!ctx.history) {
        std::fprintf(stderr, "no history store\n");
        return 1;
    }

    std::printf("writing %d rows, and %d for each of %d more accounts...\n", kRows, kRowsPerAccount, kAccounts - 1);
    std::fflush(stdout);
    {
        HistoryConnection c(ctx.history->config());
        SqlTransaction tx(c.db());
        QSqlQuery q = prepareSql(c.db(), QStringLiteral("INSERT INTO Phones (PhoneNumber, QueryDateTime, Balance, "
                                                        "Minutes, TarifPlan) VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < kRows; ++i) {
            // Row i lies (4400 - i) / 4 days before kEnd: i = 0 is 1100 days earlier and i = 4399
            // is six hours earlier. Balances repeat every 120 rows, falling from 1000 in steps of
            // 8.5.
            const double when = toOleDate(kEnd) - (kRows - i) * 0.25;
            execPrepared(q,
                         {ctx.phones.row(1).Number, when, 1000.0 - (i % 120) * 8.5, i % 300, QStringLiteral("Тариф")});
        }
        // Each other account gets 400 rows over the last 100 days. Its balances are offset by n,
        // so no two accounts match.
        for (int n = 2; n <= kAccounts; ++n)
            for (int i = 0; i < kRowsPerAccount; ++i)
                execPrepared(q, {ctx.phones.row(n).Number, toOleDate(kEnd) - (kRowsPerAccount - i) * 0.25,
                                 500.0 - (i % 40) * 3.0 + n, i % 300, QStringLiteral("Тариф")});
        tx.commit();
    }

    std::vector<double> open, select;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        // The window is found among the top-level widgets, and one pass of events is included in
        // the timing before the rows are counted.
        ShowHistoryForPhone(ctx, 1, nullptr);
        auto *w = historyWindow();
        QCoreApplication::processEvents();
        open.push_back(t.nsecsElapsed() / 1e6);
        // A missing window counts as 0 rows and ends the program with exit code 1.
        const int shown = w ? w->findChild<QTableView *>(QStringLiteral("sgHistory"))->model()->rowCount() : 0;
        if (shown != kRows) {
            std::fprintf(stderr, "the window shows %d rows, not %d\n", shown, kRows);
            return 1;
        }
        // The window is deleted so that the next run's search finds only the new one.
        delete w;

        HistoryConnection c(ctx.history->config());
        t.restart();
        QSqlQuery q = prepareSql(c.db(), QStringLiteral("SELECT * FROM Phones WHERE PhoneNumber = ? "
                                                        "ORDER BY QueryDateTime DESC"));
        execPrepared(q, {ctx.phones.row(1).Number});
        int n = 0;
        while (q.next())
            ++n;
        select.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("open the window with %d rows: median %.1f ms\n", kRows, median(open));
    std::printf("plain SELECT of the same rows: median %.1f ms\n", median(select));

    const int allRows = kRows + (kAccounts - 1) * kRowsPerAccount;
    std::vector<double> drawn, stall, selectAll;
    for (int run = 0; run < 3; ++run) {
        // Phone index 0 opens the window whose period page charts spending over all accounts.
        ShowHistoryForPhone(ctx, 0, nullptr);
        auto *w = historyWindow();
        QCoreApplication::processEvents();
        auto *view = w ? w->findChild<QChartView *>(QStringLiteral("chPeriod")) : nullptr;
        if (!view) {
            std::fprintf(stderr, "no period chart\n");
            return 1;
        }
        // A timer that fires whenever the event loop is free tells how long it was not.
        QElapsedTimer sinceTick;
        double longest = 0;
        QTimer ticker;
        // An interval of 0 fires whenever the loop is idle, so the longest gap between ticks is
        // the longest stretch the main thread spent without handling events.
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        QElapsedTimer t;
        t.start();
        sinceTick.start();
        ticker.start();
        // Switching to the period tab is what starts the chart being built; the loop below waits
        // until it has a series.
        w->findChild<QTabWidget *>(QStringLiteral("pcHistory"))->setCurrentIndex(TfrmHistoryPhone::PeriodPage);
        // Waits for the first series for up to 120 s, each pass sleeping at most 50 ms while
        // waiting for events.
        while (view->chart()->series().isEmpty() && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        drawn.push_back(t.nsecsElapsed() / 1e6);
        ticker.stop();
        // Includes the gap since the last tick, in case the final stretch before the chart
        // appeared was the longest.
        stall.push_back(std::max(longest, sinceTick.nsecsElapsed() / 1e6));
        if (view->chart()->series().isEmpty()) {
            std::fprintf(stderr, "the period chart was not drawn: %s\n", qPrintable(w->statusText()));
            return 1;
        }
        delete w;

        HistoryConnection c(ctx.history->config());
        t.restart();
        QSqlQuery q = prepareSql(c.db(), QStringLiteral("SELECT PhoneNumber, Balance FROM Phones "
                                                        "ORDER BY QueryDateTime, NN"));
        execPrepared(q);
        int n = 0;
        while (q.next())
            ++n;
        selectAll.push_back(t.nsecsElapsed() / 1e6);
        // The store must hold 4400 + 1309 × 400 = 528,000 rows; any other count ends the program.
        if (n != allRows) {
            std::fprintf(stderr, "the store holds %d rows, not %d\n", n, allRows);
            return 1;
        }
    }
    // Both figures are medians of the three runs.
    std::printf("period spending chart of %d accounts over %d rows: median %.1f ms, main thread busy at most "
                "%.1f ms at a time\n",
                kAccounts, allRows, median(drawn), median(stall));
    std::printf("plain SELECT of the same rows: median %.1f ms\n", median(selectAll));
    return 0;
}
