// The program's windows following a round: the tray's menu and animation, the table's rows
// as accounts start and finish, the table shown and hidden, and the table opening by itself
// where there is no tray (the offscreen platform has none).
#include "accounts/BalanceColumns.h"
#include "app/MainRun.h"
#include "app/RequestCycle.h"
#include "face/DesktopWindows.h"
#include "face/services/StaleAlertWindow.h"
#include "face/settings/PhoneRowsModel.h"
#include "face/settings/SetupWindow.h"
#include "face/table/BalanceCells.h"
#include "face/table/BalanceTableWindow.h"
#include "face/tray/TrayHint.h"
#include "face/tray/TrayIcon.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace sdm;

namespace {

// Workers that the test drives by hand: it says when an account starts and finishes.
struct HandDrivenWorkers : ParallelAccountQuery
{
    AccountBatch batch;
    int walks = 0;
    void QueryAccounts(AccountBatch b) override
    {
        batch = std::move(b);
        ++walks;
    }
    void StopQueries() override
    {
        if (batch.done)
            batch.done();
    }
};

} // namespace

class TstDesktopWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<sdmtest::TempWorkDir> dir;
    std::unique_ptr<AppContext> ctx;
    HandDrivenWorkers workers;
    std::unique_ptr<RequestCycle> cycle;
    std::unique_ptr<DesktopWindows> windows;

    QAction *trayAction(const char *name) { return windows->tray()->menu()->findChild<QAction *>(name); }

    QString balanceText(int n)
    {
        BalanceTableModel &m = windows->table()->model();
        return m.index(m.rowOfAccount(n), m.columnOf(Col::Balance)).data().toString();
    }

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        ctx = std::make_unique<AppContext>();
        ctx->workDir = dir->path() + "/";
        ctx->optionsIni.setFileName(dir->file("Options.ini"));
        ctx->catalogue.unical_ChangeStaticOperators();
        ctx->phones.setPhoneCount(2);
        for (int n : {1, 2}) {
            TPhoneSetting &r = ctx->phones.editRow(n);
            r.Number = QStringLiteral("916000000%1").arg(n);
            r.setPassword("pw");
            r.Region = "МтсЛК";
            r.Monitor = true;
            r.TrayShow = n == 1;
        }
        workers = HandDrivenWorkers();
        cycle = std::make_unique<RequestCycle>(*ctx, workers);
        windows = std::make_unique<DesktopWindows>();
        windows->CreateWindows(*ctx);
        windows->AttachCycle(*cycle);
    }

    void cleanup()
    {
        windows.reset();
        cycle.reset();
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
    }

    // The menu opens the settings without waiting; no query starts meanwhile; a save moves
    // the request timer to the new period at once.
    void settingsFromTheMenuAndTheTimersFollow()
    {
        ctx->options.Periodical = true;
        ctx->options.cbRefreshTime = 0;
        cycle->ConfigureRequestTimers();
        QCOMPARE(cycle->requestTimer().interval(), 3 * 3600000);
        trayAction("ppmSetup")->trigger();
        TfrmSetup *setup = windows->settingsWindow();
        QVERIFY(setup && setup->isVisible());
        QVERIFY(ctx->settingsWindowOpen);
        QVERIFY(!trayAction("ppmSetup")->isEnabled());
        QVERIFY(!cycle->ShouldQuery(1, true));

        setup->findChild<QComboBox *>(QStringLiteral("cbRefreshTime"))->setCurrentIndex(2); // 5 hours
        setup->findChild<QPushButton *>(QStringLiteral("bnOK"))->click();
        QVERIFY(!setup->isVisible());
        QCOMPARE(cycle->requestTimer().interval(), 5 * 3600000);
        QVERIFY(cycle->requestTimer().isActive());
        QVERIFY(!ctx->settingsWindowOpen);
        QVERIFY(trayAction("ppmSetup")->isEnabled());
        QVERIFY(sdmtest::readBytes(dir->file("Options.ini")).contains("cbRefreshTime=2"));
    }

    // The tray icon follows the tray controls while the window is open; Cancel brings it back.
    void trayFollowsTheSettingsAtOnce()
    {
        ctx->issas[1].Balance = Money::fromDouble(123);
        windows->tray()->UpdateTray();
        const QImage before = windows->tray()->currentImage();
        trayAction("ppmSetup")->trigger();
        TfrmSetup *setup = windows->settingsWindow();
        setup->findChild<QCheckBox *>(QStringLiteral("cbFontBold"))->toggle();
        QVERIFY(windows->tray()->currentImage() != before);
        QCOMPARE(ctx->options.FontBold, !setup->findChild<QCheckBox *>(QStringLiteral("cbFontBold"))->isChecked());
        setup->findChild<QPushButton *>(QStringLiteral("bnCancel"))->click();
        QCOMPARE(windows->tray()->currentImage(), before);
    }

    // A user adds an account on the rows page, picks its operator in the operator dialog and
    // saves; the next round queries it.
    void anAccountAddedInTheSettingsIsQueried()
    {
        ctx->phones.setPhoneCount(3);
        trayAction("ppmSetup")->trigger();
        TfrmSetup *setup = windows->settingsWindow();
        auto *view = setup->findChild<QTableView *>(QStringLiteral("sgPhones"));
        QAbstractItemModel *m = view->model();
        QVERIFY(m->setData(m->index(2, PhoneRowsModel::Monitor), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(m->setData(m->index(2, PhoneRowsModel::Login), QStringLiteral("9163334455")));
        QVERIFY(m->setData(m->index(2, PhoneRowsModel::Password), QStringLiteral("pw3")));
        // The dialog opens over the window; the first line (the first operator) is chosen.
        QString chosen;
        QTimer::singleShot(0, this, [&chosen] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmIssaUrlChoose") && w->isVisible()) {
                    chosen = w->findChild<QLabel *>(QStringLiteral("lblShortName"))->text();
                    w->findChild<QPushButton *>(QStringLiteral("bnOK"))->click();
                }
        });
        view->clicked(m->index(2, PhoneRowsModel::Operator));
        QCOMPARE(chosen, ctx->catalogue.editionOperators().front().ShortName);
        QCOMPARE(m->index(2, PhoneRowsModel::Operator).data().toString(), chosen);
        setup->findChild<QPushButton *>(QStringLiteral("bnOK"))->click();
        QVERIFY(!setup->isVisible());
        QCOMPARE(ctx->phones.row(3).Number, QStringLiteral("9163334455"));

        cycle->TimeForRequestIsGone(false);
        QTRY_COMPARE(workers.walks, 1);
        QVERIFY(workers.batch.accounts.contains(3));
    }

    // After a full round the accounts whose balance stood still for their limit are listed in
    // a window that counts down a minute; a second round replaces it.
    void staleBalancesAfterARound()
    {
        ctx->phones.editRow(1).ExSetup.BalanceNotChangedMoreThen = 0; // never, whatever the days
        ctx->issas[1].NoChangeDays = 100;
        ctx->phones.editRow(2).ExSetup.BalanceNotChangedMoreThen = 3;
        ctx->issas[2].NoChangeDays = 3; // equal to the limit: listed
        // The program's cycle, with the windows' hooks.
        RequestCycle hooked(*ctx, workers, windows->CycleHooks());
        auto round = [this, &hooked] {
            const int before = workers.walks;
            hooked.TimeForRequestIsGone(false);
            QTRY_COMPARE(workers.walks, before + 1);
            for (int n : workers.batch.accounts)
                workers.batch.finished(n);
            workers.batch.done();
            QTRY_VERIFY(!hooked.busy());
        };
        round();
        QPointer<QWidget> alert = windows->staleAlert();
        QVERIFY(alert && alert->isVisible());
        auto *grid = alert->findChild<QTableWidget *>(QStringLiteral("sgPhones"));
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, 0)->text(), FormatPhone(QStringLiteral("9160000002")));
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("3"));

        auto *first = qobject_cast<TfrmAlertMoreThenDays *>(alert.data());
        first->tick();
        QCOMPARE(first->secondsLeft(), 59);
        round();
        QTRY_VERIFY(!alert); // the old one went
        auto *second = qobject_cast<TfrmAlertMoreThenDays *>(windows->staleAlert());
        QVERIFY(second);
        QCOMPARE(second->secondsLeft(), 60);
        // Kept open when asked; otherwise it closes at 0.
        second->findChild<QCheckBox *>(QStringLiteral("cbNoClose"))->setChecked(true);
        for (int i = 0; i < 60; ++i)
            second->tick();
        QVERIFY(second->isVisible());
        second->findChild<QCheckBox *>(QStringLiteral("cbNoClose"))->setChecked(false);
        second->close();
        QVERIFY(!ctx->optionsIni.readBool(QStringLiteral("Setup"), QStringLiteral("NoCloseMoreThenDaysWindow"), true));
    }

    void roundFollowedRowByRow()
    {
        cycle->TimeForRequestIsGone(false);
        QTRY_COMPARE(workers.walks, 1);
        QVERIFY(trayAction("ppmStopRequest")->isVisible());
        QVERIFY(!trayAction("ppmQueryNow")->isVisible());

        // A worker took account 1: the program's record says so, the row and the icon show it.
        ctx->issas[1].RequestState = RequestRunning;
        workers.batch.started(1);
        QVERIFY(windows->tray()->isAnimating());
        BalanceTableModel &m = windows->table()->model();
        const QModelIndex cell = m.index(m.rowOfAccount(1), m.columnOf(Col::Balance));
        QCOMPARE(cell.data(Qt::BackgroundRole).value<QBrush>().color(), toQColor(ctx->options.bgRequestColor));

        TIssa &r = ctx->issas[1];
        r.Success = true;
        r.RequestState = RequestIdle;
        r.Balance = Money::fromDouble(42);
        r.LastQueryTime = 46000;
        workers.batch.finished(1);
        QCOMPARE(balanceText(1), QStringLiteral("42"));
        QVERIFY(!windows->tray()->isAnimating());

        ctx->issas[2].RequestState = RequestRunning;
        workers.batch.started(2);
        ctx->issas[2].RequestState = RequestFailedPassing;
        ctx->issas[2].ErrorMsg = "Сайт не ответил";
        workers.batch.finished(2);
        QCOMPARE(cell.data(Qt::BackgroundRole).value<QBrush>().color(), toQColor(ctx->options.bgNormalColor));
        const QModelIndex failed = m.index(m.rowOfAccount(2), m.columnOf(Col::Balance));
        QCOMPARE(failed.data(Qt::BackgroundRole).value<QBrush>().color(), toQColor(ctx->options.bgErrorColor));

        workers.batch.done();
        QTRY_VERIFY(!cycle->busy());
        QVERIFY(!trayAction("ppmStopRequest")->isVisible());
        QVERIFY(trayAction("ppmQueryNow")->isVisible());
        // The icon shows account 1's digits again, and the failed account can be repeated.
        QVERIFY(!windows->tray()->showsDefaultIcon());
        windows->tray()->refreshMenu();
        QVERIFY(trayAction("ppmQueryBad")->isEnabled());
    }

    // After a restart the icon, the hint and the table show the results the history keeps as
    // soon as the start-up work has loaded them, not the empty records they were made with.
    void storedResultsShownAfterStart()
    {
        HistoryStartParams p;
        p.workDir = dir->path();
        ctx->history = StartHistory(p, {}, ctx->clock);
        TIssa stored;
        stored.PhoneNumber = ctx->phones.row(1).Number;
        stored.Balance = Money::fromDouble(123);
        QVERIFY(ctx->history->SaveIssaToHistory(stored));
        ctx->phones.editRow(1).Alias = QStringLiteral("Дача");
        sdmtest::writeBytes(dir->file("Options.ini"), "[Connection]\r\nPeriodical=0\r\n");
        ctx->optionsIni.load();
        windows->hint()->SetInfoTrayTip();
        const QImage emptyRecord = windows->tray()->currentImage();

        MainRun run(*ctx, *cycle, *windows);
        run.StartWork();
        QCOMPARE(balanceText(1), QStringLiteral("123"));
        const std::vector<TPhoneInfo> &lines = windows->hint()->lines();
        QCOMPARE(int(lines.size()), 2);
        QCOMPARE(lines[0].Name, QStringLiteral("Дача"));
        QCOMPARE(lines[0].Value, TrayHintValue(123, ctx->options.Digits));
        const QImage shown = windows->tray()->currentImage();
        QVERIFY(shown != emptyRecord);
        windows->tray()->UpdateTray();
        QCOMPARE(shown, windows->tray()->currentImage());
    }

    void menuCommandsReachTheCycle()
    {
        bool exited = false;
        windows->exit = [&] { exited = true; };
        trayAction("ppmQueryNow")->trigger();
        QTRY_COMPARE(workers.walks, 1);
        QVERIFY(cycle->busy());
        trayAction("ppmStopRequest")->trigger();
        QTRY_VERIFY(!cycle->busy());
        trayAction("ppmExit")->trigger();
        QVERIFY(exited);
    }

    // Offscreen there is no tray: the table opens at once and says why; showing and hiding
    // (the tray's left click, another copy's /ShowHide) still work, and the program knows
    // whether it is shown.
    void withoutTrayTheTableOpens()
    {
        BalanceTableWindow *table = windows->table();
        QTRY_VERIFY(table->isVisible());
        auto *notice = table->findChild<QMessageBox *>("NoTrayNotice");
        QVERIFY(notice);
        QVERIFY2(notice->text().contains("/ShowHide"), qPrintable(notice->text()));
        QVERIFY(windows->BalanceTableVisible());
        windows->ShowHideBalanceTable();
        QVERIFY(!table->isVisible());
        QVERIFY(!windows->BalanceTableVisible());
        windows->ShowHideBalanceTable();
        QVERIFY(table->isVisible());
        QVERIFY(windows->BalanceTableVisible());
    }
};

QTEST_MAIN(TstDesktopWindows)
#include "tst_desktopwindows.moc"
