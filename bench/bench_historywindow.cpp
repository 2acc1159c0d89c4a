// The history window for an account with 4,400 stored rows (three years at four queries a
// day): the time from ShowHistoryForPhone to the filled table, next to a plain SELECT of the
// same rows through the store's connection. Runs offscreen unless a platform is set.
//
//   bench_historywindow
#include "app/AppContext.h"
#include "face/HistoryWindow.h"
#include "history/HistorySql.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace sdm;

namespace {

constexpr int kRows = 4400;
const QDateTime kEnd(QDate(2024, 6, 1), QTime(0, 0));

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sdmtest::TempWorkDir dir;
    FixedClock clock(kEnd);
    AppContext ctx;
    ctx.clock = &clock;
    ctx.workDir = dir.path() + QLatin1Char('/');
    ctx.phones.setPhoneCount(1);
    ctx.phones.editRow(1).Number = QStringLiteral("9001234567");
    ctx.phones.editRow(1).Monitor = true;
    ctx.optionsIni.writeString(QStringLiteral("History Form"), QStringLiteral("Period"), QStringLiteral("ShowAll"));
    HistoryStartParams params;
    params.workDir = dir.path();
    ctx.history = StartHistory(params, {}, &clock);
    if (!ctx.history) {
        std::fprintf(stderr, "no history store\n");
        return 1;
    }

    std::printf("writing %d rows...\n", kRows);
    std::fflush(stdout);
    {
        HistoryConnection c(ctx.history->config());
        SqlTransaction tx(c.db());
        QSqlQuery q = prepareSql(c.db(), QStringLiteral("INSERT INTO Phones (PhoneNumber, QueryDateTime, Balance, "
                                                        "Minutes, TarifPlan) VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < kRows; ++i) {
            const double when = toOleDate(kEnd) - (kRows - i) * 0.25;
            execPrepared(q,
                         {ctx.phones.row(1).Number, when, 1000.0 - (i % 120) * 8.5, i % 300, QStringLiteral("Тариф")});
        }
        tx.commit();
    }

    std::vector<double> open, select;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        ShowHistoryForPhone(ctx, 1, nullptr);
        auto *w = qobject_cast<TfrmHistoryPhone *>(QApplication::topLevelWidgets().constFirst());
        QCoreApplication::processEvents();
        open.push_back(t.nsecsElapsed() / 1e6);
        const int shown = w ? w->findChild<QTableView *>(QStringLiteral("sgHistory"))->model()->rowCount() : 0;
        if (shown != kRows) {
            std::fprintf(stderr, "the window shows %d rows, not %d\n", shown, kRows);
            return 1;
        }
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
    return 0;
}
