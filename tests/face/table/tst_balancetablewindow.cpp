// The balance table window driven offscreen by object name: the context menu's entries
// for an idle and a busy cycle, the copy entries, the filter toggle, finding, the
// history on double click, Escape, the totals footer and the persistence of widths.
#include "app/RequestCycle.h"
#include "face/settings/PhoneDescriptionWindow.h"
#include "face/table/BalanceDelegate.h"
#include "face/table/BalanceFindWindow.h"
#include "face/table/BalanceMenu.h"
#include "face/table/BalanceTableWindow.h"
#include "support/TestSupport.h"
#include "util/DateTime.h"
#include "util/SdmError.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace sdm;

namespace {

// Completes every query at once, successfully.
struct InstantQuery : AccountQuery
{
    // Set by init() to the current context before any query runs. RequestInfoForPhoneID
    // dereferences it without a check.
    AppContext *ctx = nullptr;
    // Marks account n as successful and idle inside the call itself, so a round finishes without
    // any network work. The second and third arguments are ignored.
    void RequestInfoForPhoneID(int n, int, const TIssaUrlInfo &) override
    {
        ctx->issas[n].Success = true;
        ctx->issas[n].RequestState = RequestIdle;
    }
};

// Walks BalanceMenuEntries() in its own order and keeps the object name of each action that exists
// under the menu and is visible. An entry with no action in the menu is skipped rather than
// failing, so absent and hidden entries look the same to the caller.
QStringList shownEntries(QMenu *menu)
{
    QStringList names;
    for (const MenuEntryInfo &e : BalanceMenuEntries()) {
        auto *a = menu->findChild<QAction *>(QString::fromLatin1(e.objectName));
        if (a && a->isVisible())
            names << QString::fromLatin1(e.objectName);
    }
    return names;
}

// Returns the text of the last QMessageBox that is a child of top, or an empty string when there
// is none. The callers read it after the triggering call has returned, so they depend on the box
// still being a child at that point.
QString lastMessage(QWidget *top)
{
    const auto boxes = top->findChildren<QMessageBox *>();
    return boxes.isEmpty() ? QString() : boxes.last()->text();
}

} // namespace

// init() and cleanup() run around each test, so every test starts with a new temporary directory,
// context and request cycle.
class TstBalanceTableWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<sdmtest::TempWorkDir> dir;
    // Destroyed after cycle and engine, because members are destroyed in reverse order of
    // declaration. engine keeps a raw pointer into it.
    std::unique_ptr<AppContext> ctx;
    // Declared before cycle, so cycle, which is built over it, is destroyed first.
    InstantQuery engine;
    std::unique_ptr<RequestCycle> cycle;
    // menuActions assigns history after the window already exists and still expects the call. It
    // therefore relies on the window reading these openers when an entry fires.
    WindowOpeners openers;

    // Fills settings row n and status n together, with monitoring on and a successful last query.
    // The last query time falls on day n at noon, so each account's time differs.
    void addAccount(int n, const QString &region, const QString &number, double balance)
    {
        TPhoneSetting &r = ctx->phones.editRow(n);
        r.Number = number;
        r.setPassword("pw");
        r.Region = region;
        r.Monitor = true;
        TIssa &i = ctx->issas[n];
        i.PhoneNumber = number;
        i.Success = true;
        i.Balance = Money::fromDouble(balance);
        i.LastQueryTime = toOleDate(QDateTime(QDate(2026, 2, n), QTime(12, 0)));
    }

    // Each window is built over the shared context, the cycle and the openers, so changes a test
    // makes to ctx show after a refresh or when a menu is rebuilt.
    std::unique_ptr<BalanceTableWindow> makeWindow()
    {
        return std::make_unique<BalanceTableWindow>(*ctx, cycle.get(), openers);
    }

private Q_SLOTS:
    // Three accounts: 1 with balance 100, 2 under a user-defined operator with 12.4, and 3 with 40
    // plus a user name. Later checks lean on these numbers: sorting by balance gives 2, 3, 1, and
    // the total is 152.4.
    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        ctx = std::make_unique<AppContext>();
        // Options.ini lives in the per-test directory, so a value saved by one test never reaches
        // the next.
        ctx->workDir = dir->path() + "/";
        ctx->optionsIni.setFileName(dir->file("Options.ini"));
        ctx->catalogue.unical_ChangeStaticOperators();
        // Rows are numbered from 1, as addAccount uses 1 to 3, so the count must be set before
        // those rows are edited.
        ctx->phones.setPhoneCount(3);
        addAccount(1, "МтсЛК", "9161112233", 100);
        addAccount(2, "Custom", "user-two", 12.4);
        addAccount(3, "МтсЛК", "9163334455", 40);
        // Only account 3 gets a user name. The UserName sort at the end of
        // headerClicksSortUpThenDown depends on that.
        ctx->issas[3].UserName = "Иванов Иван";
        engine.ctx = ctx.get();
        // Built only after engine.ctx is set, since a round calls straight into engine.
        cycle = std::make_unique<RequestCycle>(*ctx, engine);
        openers = WindowOpeners();
    }

    // Closes every top-level window, then drops the cycle before the next init() replaces ctx.
    // This keeps the cycle from outliving the context it holds.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        cycle.reset();
    }

    void menuForIdleAndBusyCycle()
    {
        auto w = makeWindow();
        QMenu *menu = w->prepareContextMenu(1);
        QCOMPARE(menu->objectName(), QStringLiteral("ppmPhonesInfo"));
        // Account 1 belongs to a built-in operator and has no error, description, stored pages,
        // services, saved parameter sets or plug-ins, so only the basic entries show. The list is
        // compared in the order of BalanceMenuEntries(), not the order in which the menu holds its
        // actions.
        QCOMPARE(shownEntries(menu), (QStringList{"miQueryOne", "miQueryFromHere", "miHistory", "miSms", "miCopy",
                                                  "miCabinet", "miExport", "miOnlyMarked", "miFind"}));
        QCOMPARE(menu->findChild<QAction *>("miQueryOne")->text(), QStringLiteral("Запрос по этому телефону"));

        // An account of a user-defined operator has neither SMS page nor cabinet; an
        // error, a description, stored pages, a services list and plug-ins add entries.
        ctx->issas[2].ErrorMsg = "Неверный пароль";
        // Each of these steps adds one entry for account 2: the error gives miErrorMessage, the
        // stored page miLoadedPages, the description miDescription, the stored service miServices,
        // the saved set miParamSets and the plug-in miPlugins.
        ctx->issas[2].Pages = QStringList{"<html></html>"};
        ctx->phones.editRow(2).ExSetup.PhoneDescription = "Рабочий";
        ctx->services = std::make_unique<UslugiOnStore>(dir->file("UslugiOn.ini"));
        ctx->services->storeServices("user-two", "Услуга", QDateTime(QDate(2026, 2, 2), QTime(1, 0)));
        SaveParamSet(ctx->optionsIni, ParamSetSection("Короткий"), TColumnSet());
        // Records the account number the plug-in callback receives. A value of 2 proves the entry
        // passes the menu's own account.
        int pluginRunFor = 0;
        w->setInfoPlugins({InfoPlugin{"Плагин", [&](int n) { pluginRunFor = n; }}});
        menu = w->prepareContextMenu(2);
        QCOMPARE(shownEntries(menu), (QStringList{"miQueryOne", "miQueryFromHere", "miHistory", "miDescription",
                                                  "miCopy", "miErrorMessage", "miLoadedPages", "miServices", "miExport",
                                                  "miOnlyMarked", "miParamSets", "miPlugins", "miFind"}));
        // Plug-ins sit in the miPluginsMenu submenu, one action each, and this one is the only
        // one.
        menu->findChild<QMenu *>("miPluginsMenu")->actions().first()->trigger();
        QCOMPARE(pluginRunFor, 2);

        // While a round runs: stop instead of the queries; no history, SMS, description,
        // export or plug-ins.
        cycle->RequestInformation(ModeOne, 1);
        // busy() is still true right after the call, even though InstantQuery completes inside it.
        // The qWaitFor below spins the event loop until the cycle finishes the round.
        QVERIFY(cycle->busy());
        menu = w->prepareContextMenu(2);
        QCOMPARE(shownEntries(menu), (QStringList{"miStop", "miCopy", "miErrorMessage", "miLoadedPages", "miServices",
                                                  "miOnlyMarked", "miParamSets", "miFind"}));
        // The cycle must be idle again before the next step, or the following menu would still
        // show the busy entries.
        QVERIFY(QTest::qWaitFor([&] { return !cycle->busy(); }, 5000));

        // The query entries go to the cycle.
        menu = w->prepareContextMenu(3);
        menu->findChild<QAction *>("miQueryOne")->trigger();
        // miQueryOne for account 3 starts a round on the cycle, seen as busy() turning true.
        QVERIFY(cycle->busy());
        QVERIFY(QTest::qWaitFor([&] { return !cycle->busy(); }, 5000));
    }

    void menuActions()
    {
        auto w = makeWindow();
        int historyFor = 0;
        openers.history = [&](int n) { historyFor = n; };
        QMenu *menu = w->prepareContextMenu(3);
        menu->findChild<QAction *>("miHistory")->trigger();
        QCOMPARE(historyFor, 3);

        // The description is stored with the literal "#13#10" between its lines, and the window
        // shows it as a line break (see the expected "\n").
        ctx->phones.editRow(3).ExSetup.PhoneDescription = "Первая#13#10Вторая";
        menu = w->prepareContextMenu(3);
        menu->findChild<QAction *>("miDescription")->trigger();
        auto *desc = w->findChild<PhoneDescriptionWindow *>("frmPhoneDescription");
        QVERIFY(desc);
        QCOMPARE(desc->windowTitle(), QStringLiteral("Описание телефона"));
        QCOMPARE(desc->findChild<QPlainTextEdit *>()->toPlainText(), QStringLiteral("Первая\nВторая"));
        QVERIFY(desc->findChild<QPlainTextEdit *>()->isReadOnly());
        // One window, refilled.
        ctx->phones.editRow(1).ExSetup.PhoneDescription = "Другой";
        w->prepareContextMenu(1)->findChild<QAction *>("miDescription")->trigger();
        // A second trigger, this time for account 1, refills the existing window instead of
        // opening another one.
        QCOMPARE(w->findChildren<PhoneDescriptionWindow *>().size(), 1);
        QCOMPARE(desc->description(), QStringLiteral("Другой"));
        // Closing frees it and keeps its place for the next one.
        desc->setGeometry(30, 40, 321, 123);
        QTest::keyClick(desc, Qt::Key_Escape);
        QTRY_VERIFY(w->findChildren<PhoneDescriptionWindow *>().isEmpty());
        // Closing writes the width under "PhoneDescription Form", and the next window opens at the
        // same 321 by 123 size.
        QCOMPARE(ctx->optionsIni.readInteger("PhoneDescription Form", "Width", 0), 321);
        w->prepareContextMenu(1)->findChild<QAction *>("miDescription")->trigger();
        desc = w->findChild<PhoneDescriptionWindow *>("frmPhoneDescription");
        QCOMPARE(desc->size(), QSize(321, 123));

        ctx->issas[3].ErrorMsg = "Сайт недоступен";
        w->prepareContextMenu(3)->findChild<QAction *>("miErrorMessage")->trigger();
        // The message is a fixed prefix followed by the account's ErrorMsg.
        QCOMPARE(lastMessage(w.get()), QStringLiteral("При запросе информации произошла ошибка: \nСайт недоступен"));
    }

    // An exception thrown by an opener must not escape the menu handler. The error log's redirect
    // catches the line the handler writes, prefixed with the handler's name.
    void errorOfAnEntryGoesToTheLogs()
    {
        QStringList errors;
        ctx->errors = std::make_unique<TErrorLog>(dir->file("Errors.txt"));
        ctx->errors->redirect = [&](const QString &text) { errors << text; };
        openers.history = [](int) { throw SdmError(QStringLiteral("история недоступна")); };
        auto w = makeWindow();
        w->prepareContextMenu(1)->findChild<QAction *>("miHistory")->trigger();
        QCOMPARE(errors, QStringList{"TfrmPhonesInfo.PopupMenuClick -- > история недоступна"});
    }

    // The eleven-digit row shows the full set of forms: the ten digits, then with 8, 7 and +7,
    // then code and rest, then the formatted forms. The user name is cut from 51 to 50 characters.
    // Groups are divided by "-", and a group with no values leaves no divider, as the other two
    // rows show.
    void copyEntries_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("licSchet");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("eleven digits") << "89161112233"
                                       << "Мама" << QString(51, 'x') << "L-77"
                                       << QStringList{"9161112233",
                                                      "89161112233",
                                                      "79161112233",
                                                      "+79161112233",
                                                      "-",
                                                      "916",
                                                      "1112233",
                                                      "-",
                                                      "(916) 111-2233",
                                                      "8 (916) 111-2233",
                                                      "+7 (916) 111-2233",
                                                      "-",
                                                      "Мама",
                                                      QString(50, 'x'),
                                                      "-",
                                                      "L-77"};
        // A number that is not made of digits gives only itself, with no dividers.
        QTest::newRow("other number alone") << "user-two"
                                            << ""
                                            << ""
                                            << "" << QStringList{"user-two"};
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "" << QStringList{};
    }

    // copyEntries is a free function tested without any window. Each row feeds one status record
    // and an alias.
    void copyEntries()
    {
        QFETCH(QString, phone);
        QFETCH(QString, alias);
        QFETCH(QString, userName);
        QFETCH(QString, licSchet);
        QFETCH(QStringList, entries);
        TIssa i;
        i.PhoneNumber = phone;
        i.UserName = userName;
        i.LicSchet = licSchet;
        QCOMPARE(sdm::copyEntries(i, alias), entries);
    }

    void copyEntryGoesToTheClipboard()
    {
        auto w = makeWindow();
        // The copy forms sit in the miCopyMenu submenu. The entry is picked by its text because
        // its position is not asserted.
        QMenu *sub = w->prepareContextMenu(3)->findChild<QMenu *>("miCopyMenu");
        QVERIFY(sub);
        QAction *plus = nullptr;
        for (QAction *a : sub->actions()) {
            if (a->text() == "+7 (916) 333-4455")
                plus = a;
        }
        QVERIFY(plus);
        plus->trigger();
        // Triggering a copy entry puts exactly its text on the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("+7 (916) 333-4455"));
    }

    // With no marked accounts, turning the filter on only shows a message. The option stays off
    // and all 3 rows remain.
    void filterToggle()
    {
        auto w = makeWindow();
        QAction *toggle = w->prepareContextMenu(1)->findChild<QAction *>("miOnlyMarked");
        toggle->trigger();
        QCOMPARE(lastMessage(w.get()), QStringLiteral("\"Подсвеченных\" телефонов нет !"));
        QVERIFY(!ctx->options.columns.cbShowOnlySelectedPhones);
        QCOMPARE(w->model().rowCount(), 3);

        // Marking balances below 50 marks account 2 (12.4) and account 3 (40) but not account 1
        // (100). refreshAll() recomputes the marks before the toggle.
        ctx->options.cbMarkIfBalance = true;
        ctx->options.edBalanceLessThen = "50";
        w->refreshAll();
        w->prepareContextMenu(1)->findChild<QAction *>("miOnlyMarked")->trigger();
        QVERIFY(ctx->options.columns.cbShowOnlySelectedPhones);
        // The filter is saved at once as "1" under "Hint Window", and the model keeps only the 2
        // marked rows.
        QCOMPARE(ctx->optionsIni.readString("Hint Window", "cbShowOnlySelectedPhones"), QStringLiteral("1"));
        QCOMPARE(w->model().rowCount(), 2);
        // The entry's check state follows the option, and triggering it again restores all 3 rows.
        QVERIFY(w->prepareContextMenu(2)->findChild<QAction *>("miOnlyMarked")->isChecked());
        w->prepareContextMenu(2)->findChild<QAction *>("miOnlyMarked")->trigger();
        QCOMPARE(w->model().rowCount(), 3);
    }

    // Two sets are saved, with "Пустой" as the current one. The SMS set also turns on the totals
    // footer through cbSummarBalance.
    void paramSetChoice()
    {
        TColumnSet set;
        set.setValue("cbSMS", 1);
        set.cbSummarBalance = true;
        SaveParamSet(ctx->optionsIni, ParamSetSection("С SMS"), set);
        SaveParamSet(ctx->optionsIni, ParamSetSection("Пустой"), TColumnSet());
        SetCurrentParamSet(ctx->optionsIni, "Пустой");
        auto w = makeWindow();
        QMenu *sub = w->prepareContextMenu(1)->findChild<QMenu *>("miParamSetsMenu");
        QCOMPARE(sub->actions().size(), 2);
        // The submenu's order is not asserted, so the SMS set is found by its text.
        QAction *sms = sub->actions().at(0)->text() == "С SMS" ? sub->actions().at(0) : sub->actions().at(1);
        QVERIFY(!sms->isChecked());
        sms->trigger();
        QCOMPARE(ctx->optionsIni.readString("ParamSet", "Current"), QStringLiteral("С SMS"));
        // Choosing a set saves it as current and rebuilds the columns so the SMS column appears at
        // a position after the first.
        QVERIFY(w->model().columnOf(Col::SMS) > 0);
        QVERIFY(w->findChild<QLabel *>("lblTotals")->isVisible());
    }

    // Aliases on accounts 1 and 3 both contain the search text, which differs only in letter case.
    // Searching visits 1, then 3, then wraps back to 1.
    void findTwoMatchesInTurnThenWrap()
    {
        ctx->phones.editRow(1).Alias = "Офис";
        ctx->phones.editRow(3).Alias = "Офис склад";
        auto w = makeWindow();
        w->show();
        w->openFind();
        auto *find = w->findChild<BalanceFindWindow *>("frmPhonesInfoFind");
        QVERIFY(find && find->isVisible());
        QCOMPARE(find->windowTitle(), QStringLiteral("Поиск"));
        auto *edit = find->findChild<QLineEdit *>("edFind");
        auto *button = find->findChild<QPushButton *>("btnFind");
        auto *grid = w->findChild<QTableView *>("grid");
        auto *delegate = qobject_cast<BalanceDelegate *>(grid->itemDelegate());
        // Reads the account behind the delegate's found cell, so the checks hold whatever row the
        // account sits in.
        const auto foundAccount = [&] { return delegate->foundCell().data(AccountRole).toInt(); };

        edit->setText("оФиС");
        QTest::keyClick(edit, Qt::Key_Return); // Enter presses the button
        QCOMPARE(foundAccount(), 1);
        // The match is reported in the Alias column, the cell that holds the text.
        QCOMPARE(w->model().columnId(delegate->foundCell().column()), QStringLiteral("Alias"));
        button->click();
        QCOMPARE(foundAccount(), 3);
        button->click();
        QCOMPARE(foundAccount(), 1);

        // Reopening empties the edit box.
        w->openFind();
        // Calling openFind() again empties the box before the next search.
        QVERIFY(edit->text().isEmpty());
        edit->setText("нет такого");
        button->click();
        // A failed search clears the found cell and shows a message parented to the find window,
        // not to the table window.
        QVERIFY(!delegate->foundCell().isValid());
        QCOMPARE(lastMessage(find), QStringLiteral("Не найдено!"));

        QTest::keyClick(edit, Qt::Key_Escape);
        // Escape in the edit box hides the find window without deleting it.
        QVERIFY(!find->isVisible());
    }

    void headerClicksSortUpThenDown()
    {
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *grid = w->findChild<QTableView *>("grid");
        QHeaderView *header = grid->horizontalHeader();
        // Clicks the middle of the column's header section, in viewport coordinates, so scrolling
        // does not shift the point.
        const auto clickHeader = [&](Col col) {
            const int c = w->model().columnOf(col);
            const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        };
        // Lists account numbers in view order through the grid's model, which is the sorting
        // proxy, not the source model.
        const auto order = [&] {
            QList<int> l;
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                l << grid->model()->index(r, 0).data(AccountRole).toInt();
            return l;
        };
        QCOMPARE(order(), (QList<int>{1, 2, 3})); // unsorted until a click
        // The cursor over a header cell tells the next click's direction.
        auto *balanceHeader = static_cast<BalanceHeaderView *>(header);
        const int bal = w->model().columnOf(Col::Balance);
        // Moves the mouse over the header and returns the cache key of the cursor pixmap. Matching
        // keys show the window set that exact cursor.
        const auto cursorOver = [&](int x) {
            QTest::mouseMove(header->viewport(), QPoint(x, header->height() / 2));
            return header->viewport()->cursor().pixmap().cacheKey();
        };
        // Before any sort, the cursor over the Balance header is the one that announces ascending
        // order.
        const int middle = header->sectionViewportPosition(bal) + header->sectionSize(bal) / 2;
        const qint64 up = balanceHeader->sortCursor(bal).pixmap().cacheKey();
        QCOMPARE(cursorOver(middle), up);
        clickHeader(Col::Balance);
        QCOMPARE(order(), (QList<int>{2, 3, 1})); // 12.4, 40, 100
        QVERIFY(balanceHeader->sortCursor(bal).pixmap().cacheKey() != up);
        // middle + 1 makes the move a real position change, so the new cursor is applied.
        QCOMPARE(cursorOver(middle + 1), balanceHeader->sortCursor(bal).pixmap().cacheKey());
        // Three pixels inside the section's left edge is the resize margin, where a shape cursor
        // replaces the bitmap cursor.
        cursorOver(header->sectionViewportPosition(bal) + 3); // the resize margin
        QVERIFY(header->viewport()->cursor().shape() != Qt::BitmapCursor);
        clickHeader(Col::Balance);
        // The second click on the same column sorts descending: 100, 40, 12.4 gives accounts 1, 3,
        // 2.
        QCOMPARE(order(), (QList<int>{1, 3, 2}));
        // A new column starts ascending again; the two empty names stay last.
        clickHeader(Col::UserName);
        // Account 3 holds the only user name, so in ascending order it is first.
        QCOMPARE(grid->model()->index(0, 0).data(AccountRole).toInt(), 3);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    }

    void findFollowsTheSortedRows()
    {
        auto w = makeWindow();
        // Sorted by balance descending: 100 (1), 40 (3), 12.4 (2).
        w->proxy().sort(w->model().columnOf(Col::Balance), Qt::DescendingOrder);
        QVERIFY(w->findNext("40"));
        auto *delegate = qobject_cast<BalanceDelegate *>(w->findChild<QTableView *>("grid")->itemDelegate());
        // The found cell is in proxy coordinates: row 1 of the sorted view holds account 3.
        QCOMPARE(delegate->foundCell().row(), 1);
        QCOMPARE(delegate->foundCell().data(AccountRole).toInt(), 3);
    }

    void doubleClickOpensHistoryAndEscapeCloses()
    {
        auto w = makeWindow();
        int historyFor = 0;
        openers.history = [&](int n) { historyFor = n; };
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *grid = w->findChild<QTableView *>("grid");
        // The view is unsorted here, so row 1 is account 2.
        const QRect cell = grid->visualRect(grid->model()->index(1, w->model().columnOf(Col::Balance)));
        // A press, a double click and a release are sent as one sequence, and the double click
        // must open the history of that row's account.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(historyFor, 2);
        // The title starts with a space.
        QCOMPARE(w->windowTitle(), QStringLiteral(" Информация о балансе телефонов"));
        // Escape in the grid hides the whole window.
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    }

    void balloonsAfterTheMouseRests()
    {
        ctx->phones.editRow(2).ExSetup.PhoneDescription = "Склад#13#10второй этаж";
        ctx->issas[3].ErrorMsg = "Сайт недоступен";
        auto w = makeWindow();
        QString title;
        QString text;
        bool isError = false;
        int shown = 0;
        int hidden = 0;
        // Both balloon hooks are replaced by recorders, so no real balloon appears. The last
        // arguments and the counts of shows and hides are kept.
        w->showBalloon = [&](QPoint, QString t, QString x, bool e) {
            title = t;
            text = x;
            isError = e;
            ++shown;
        };
        w->hideBalloon = [&] { ++hidden; };
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *grid = w->findChild<QTableView *>("grid");
        const int bal = w->model().columnOf(Col::Balance);
        QHeaderView *header = grid->horizontalHeader();
        // Resting 15 px inside the Balance header shows that column's tip once the rest delay has
        // passed, allowed up to 3 s.
        QTest::mouseMove(header->viewport(), QPoint(header->sectionViewportPosition(bal) + 15, 5));
        QTRY_COMPARE_WITH_TIMEOUT(shown, 1, 3000);
        QCOMPARE(title, QStringLiteral("Полное название"));
        QCOMPARE(text, QStringLiteral("Актуальный баланс"));

        // Maps account n to its source row, then through the proxy to the centre of its Balance
        // cell on screen.
        const auto cellCentre = [&](int n) {
            return grid->visualRect(w->proxy().mapFromSource(w->model().index(w->model().rowOfAccount(n), bal)))
                .center();
        };
        const int hiddenBefore = hidden;
        QTest::mouseMove(grid->viewport(), cellCentre(2));
        QTRY_COMPARE_WITH_TIMEOUT(shown, 2, 3000);
        // Moving to a new cell hides the balloon already shown before the next one appears.
        QVERIFY(hidden > hiddenBefore); // moving away hides the shown balloon
        QCOMPARE(title, QStringLiteral("Описание телефона"));
        QCOMPARE(text, QStringLiteral("Склад\nвторой этаж"));
        QVERIFY(!isError);
        QTest::mouseMove(grid->viewport(), cellCentre(3));
        QTRY_COMPARE_WITH_TIMEOUT(shown, 3, 3000);
        QCOMPARE(title, QStringLiteral("Ошибка запроса баланса"));
        // The error balloon is flagged as an error, unlike the description balloon.
        QVERIFY(isError);
        // A row with neither error nor description shows nothing.
        QTest::mouseMove(grid->viewport(), cellCentre(1));
        // Waits 1.3 s, then requires that no fourth balloon has appeared for account 1, which has
        // neither error nor description.
        QTest::qWait(1300);
        QCOMPARE(shown, 3);
    }

    void dragByTheGridWithoutCaption()
    {
        // Without a caption the window is frameless, and dragging the grid moves it.
        ctx->options.ShowCaption = false;
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
        const QPoint start = w->pos();
        QWidget *viewport = w->findChild<QTableView *>("grid")->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
        const QPointF to(80, 50);
        // The move is built by hand so it carries the held left button. The window should shift by
        // the drag: (80, 50) minus (50, 30) gives (30, 20).
        QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to.toPoint());
        QTRY_COMPARE(w->pos(), start + QPoint(30, 20));

        // With the caption back, the grid no longer moves the window.
        ctx->options.ShowCaption = true;
        // refreshAll() reapplies ShowCaption, restoring the frame and ending the grid drag.
        w->refreshAll();
        QVERIFY(!w->windowFlags().testFlag(Qt::FramelessWindowHint));
        const QPoint now = w->pos();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(90, 60));
        QCOMPARE(w->pos(), now);
    }

    void totalsFooter()
    {
        auto w = makeWindow();
        w->show();
        auto *totals = w->findChild<QLabel *>("lblTotals");
        // The footer stays hidden until cbSummarBalance is on and the window is refreshed.
        QVERIFY(!totals->isVisible());
        ctx->options.columns.cbSummarBalance = true;
        w->refreshAll();
        QVERIFY(totals->isVisible());
        // 100 + 12.4 + 40 = 152.4, shown as 152.
        QCOMPARE(totals->text(), QStringLiteral("Суммарный баланс: 152     Израсходовано: 0"));
        ctx->issas[2].Balance = Money::fromDouble(20);
        // Refreshing one account is enough to update the footer: 100 + 20 + 40 = 160.
        w->refreshAfterAccount(2);
        QCOMPARE(totals->text(), QStringLiteral("Суммарный баланс: 160     Израсходовано: 0"));
    }

    void widthsAndPlacePersist()
    {
        const QString section = "PhonesInfo Form";
        {
            // The first window lives only inside this block. The second one must read back what
            // the first one saved.
            auto w = makeWindow();
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            auto *grid = w->findChild<QTableView *>("grid");
            grid->setColumnWidth(w->model().columnOf(Col::Balance), 123);
            // Saved 200 ms after the last change, to memory and file.
            QTRY_COMPARE(ctx->optionsIni.readInteger(section, "Width_Balance", 0), 123);
            // The width also reaches the file on disk, not just the settings in memory.
            QVERIFY(QFile::exists(dir->file("Options.ini")));
            grid->setColumnWidth(w->model().columnOf(Col::LastQueryTime), 140);
            w->setGeometry(40, 50, 600, 280);
            // This width was never waited for. Hiding writes it together with the window size
            // without any delay.
            w->hide(); // hiding saves at once
            QCOMPARE(ctx->optionsIni.readInteger(section, "Width_LastQueryTime", 0), 140);
            QCOMPARE(ctx->optionsIni.readInteger(section, "Width", 0), 600);
            QCOMPARE(ctx->optionsIni.readInteger(section, "Height", 0), 280);
        }
        // Both are set before the new window is built, so it creates the Currency column with the
        // preset width of 77.
        ctx->options.columns.setValue("cbCurrency", 1);
        ctx->optionsIni.writeInteger(section, "Width_Currency", 77);
        auto w = makeWindow();
        w->show();
        auto *grid = w->findChild<QTableView *>("grid");
        QCOMPARE(grid->columnWidth(w->model().columnOf(Col::Balance)), 123);
        QCOMPARE(grid->columnWidth(w->model().columnOf(Col::LastQueryTime)), 140);
        QCOMPARE(grid->columnWidth(w->model().columnOf(Col::Currenc)), 77);
        QCOMPARE(w->geometry().size(), QSize(600, 280));
        // A rebuild keeps the user's widths.
        w->refreshAll();
        QCOMPARE(grid->columnWidth(w->model().columnOf(Col::Balance)), 123);
        // NN hidden by its box.
        ctx->options.columns.setValue("cbNN", 0);
        w->refreshAll();
        // Turning cbNN off hides column 0, so NN is the first column.
        QVERIFY(grid->isColumnHidden(0));
    }
};

QTEST_MAIN(TstBalanceTableWindow)
#include "tst_balancetablewindow.moc"
