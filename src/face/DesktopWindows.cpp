/*
 * Builds and connects the program's desktop windows: the tray icon, its hint, the balance table
 * and a balloon. Tray menu signals go to the table, the window openers and the request cycle,
 * while the cycle's round and account signals drive the tray animation and table refreshes. While
 * open, the settings window blocks queries and menus through the context flag. A one-second timer
 * watches for the tray disappearing and opens the table in its place. CreateWindows builds the
 * windows the later methods use, and AttachCycle connects the cycle afterwards.
 */
#include "face/DesktopWindows.h"

#include "accounts/InfoWindowPlugins.h"
#include "app/AppContext.h"
#include "face/Notice.h"
#include "face/history/HistoryWindow.h"
#include "face/services/ServicesWindow.h"
#include "face/services/StaleAlertWindow.h"
#include "face/services/UpdateCheckWindow.h"
#include "face/settings/OperatorChoice.h"
#include "face/settings/OperatorChoiceDialog.h"
#include "face/settings/SetupWindow.h"
#include "face/table/BalanceExportDialog.h"
#include "face/table/BalanceTableWindow.h"
#include "face/tray/Balloon.h"
#include "face/tray/TrayHint.h"
#include "face/tray/TrayIcon.h"
#include "plugins/InfoWindowPluginRun.h"
#include "query/InfoWindowPluginCall.h"
#include "share/MailReport.h"
#include "util/SdmError.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>

namespace sdm {

// A desktop counts only when Qt names a platform other than offscreen or minimal.
bool hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

DesktopWindows::DesktopWindows() = default;

DesktopWindows::~DesktopWindows()
{
    delete m_staleAlert.data();
    if (m_tray)
        m_tray->IconFromTray();
}

void DesktopWindows::CreateWindows(AppContext &ctx)
{
    // m_ctx is set first because the lambdas below read it. The tray's bad-phones test reads
    // m_cycle on each call, so it reports false until AttachCycle.
    m_ctx = &ctx;
    m_tray = std::make_unique<TrayIcon>(ctx, [this] { return m_cycle && m_cycle->HasBadPhones(); });
    m_hint = std::make_unique<TrayHint>(ctx);
    m_table = std::make_unique<BalanceTableWindow>(ctx, nullptr, openers);
    m_balloon = std::make_unique<BalloonControl>();

    TrayIcon *tray = m_tray.get();
    connect(tray, &TrayIcon::toggleTableRequested, this, &DesktopWindows::ShowHideBalanceTable);
    connect(tray, &TrayIcon::menuOpening, this, [this] { m_hint->HideHint(); });
    // A repeated hint request while the hint is shown does not move it.
    connect(tray, &TrayIcon::hintRequested, this, [this](QPoint at) {
        if (!m_hint->isVisible())
            m_hint->ShowAtPoint(at);
    });
    connect(tray, &TrayIcon::hintHideRequested, this, [this] { m_hint->HideHint(); });
    connect(tray, &TrayIcon::aboutRequested, this, [this] {
        QMessageBox::about(nullptr, QStringLiteral("О программе"),
                           QStringLiteral("%1 %2\nБаланс телефонов и Интернет-счетов")
                               .arg(m_ctx->programName, QStringLiteral(SALDOMIR_VERSION)));
    });
    connect(tray, &TrayIcon::siteRequested, this,
            [this] { WindowOpeners::open(openers.programSite, QStringLiteral("Сайт программы с описанием и FAQ")); });
    connect(tray, &TrayIcon::updateCheckRequested, this, [this] { updateCheck(false); });
    connect(tray, &TrayIcon::pluginEditorRequested, this,
            [this] { WindowOpeners::open(openers.pluginEditor, QStringLiteral("Редактор плагинов")); });
    connect(tray, &TrayIcon::settingsRequested, this,
            [this] { WindowOpeners::open(openers.settings, QStringLiteral("Настройка программы")); });
    connect(tray, &TrayIcon::historyRequested, this, [this] {
        WindowOpeners::open(
            [this] {
                if (openers.history)
                    openers.history(0);
            },
            QStringLiteral("История запросов"));
    });
    // These commands do nothing until a cycle is attached.
    connect(tray, &TrayIcon::queryFailedRequested, this, [this] {
        if (m_cycle)
            m_cycle->RepeatFailed();
    });
    connect(tray, &TrayIcon::stopRequested, this, [this] {
        if (m_cycle)
            m_cycle->Stop();
    });
    connect(tray, &TrayIcon::queryNowRequested, this, [this] {
        if (m_cycle)
            m_cycle->TimeForRequestIsGone(false);
    });
    connect(tray, &TrayIcon::exitRequested, this, [this] {
        if (exit)
            exit();
    });

    // The text is split at line breaks into the balloon's lines, and isError picks the error or
    // the info balloon.
    m_table->showBalloon = [this](QPoint at, const QString &title, const QString &text, bool isError) {
        m_balloon->Title = title;
        m_balloon->Text = text.split(QLatin1Char('\n'));
        m_balloon->PixelCoordinateX = at.x();
        m_balloon->PixelCoordinateY = at.y();
        m_balloon->BalloonType = isError ? BalloonType::blnError : BalloonType::blnInfo;
        m_balloon->AnimationSpeed = 100;
        m_balloon->Duration = 5000;
        m_balloon->Show();
    };
    m_table->hideBalloon = [] { BalloonControl::CloseAll(); };
    // Below the rows the table's right click opens the program's menu.
    m_table->showTrayMenu = [this](QPoint at) { m_tray->menu()->popup(at); };
    openers.export_ = [this](bool onlyMarked) { SaveInfoToExcel(*m_ctx, onlyMarked, m_table.get()); };
    // A settings window is built here only when the caller supplied no opener of its own.
    // openers.settings then leads to openSettings, and the window's finished signal leads to
    // settingsClosed.
    if (!openers.settings) {
        m_setup = std::make_unique<TfrmSetup>(ctx, setupHooks());
        connect(m_setup.get(), &QDialog::finished, this, &DesktopWindows::settingsClosed);
        openers.settings = [this] { openSettings(); };
    }
    // Owned by the table, so the window never outlives the context it writes its settings to.
    openers.history = [this](int n) { ShowHistoryForPhone(*m_ctx, n, m_table.get(), m_cycle); };
    // A failure is added to the error list and shown over the table, instead of leaving the slot
    // as an exception.
    openers.services = [this](int n) {
        try {
            ShowServicesForPhone(*m_ctx, n, m_table.get());
        } catch (...) {
            m_ctx->appendError(currentExceptionMessage());
            ShowNotice(m_table.get(), QMessageBox::Warning, m_ctx->programName, currentExceptionMessage());
        }
    };

    loadInfoPlugins();
    m_tray->IconToTray(ctx.programName);
    m_tray->UpdateTray();
    m_hint->SetInfoTrayTip();
    connect(&m_presence, &QTimer::timeout, this, &DesktopWindows::checkTrayPresence);
    // The tray is polled every second; checkTrayPresence reacts only to a change from available to
    // unavailable.
    m_presence.start(1000);
    // The first check tells at once when there is no tray to show the icon in.
    m_trayWasAvailable = true;
    QTimer::singleShot(0, this, &DesktopWindows::checkTrayPresence);
}

SetupWindowHooks DesktopWindows::setupHooks()
{
    SetupWindowHooks h;
    h.saved = [this] { applySettings(); };
    // The icon follows the tray controls at once; closing the window draws it from the
    // program's options again.
    h.trayPreview = [this](const TOptions &edited) { m_tray->PreviewTray(edited); };
    // "Отправить тестовое письмо !": sent in the background; the answer comes as a box.
    h.sendTestMail = [this](const TOptions &edited) {
        QPointer<QWidget> parent = m_setup.get();
        // The parent is held as a QPointer, which becomes null if the settings window is destroyed
        // before the mail answer arrives. An empty error string means the test mail went out.
        SendTestMail(*m_ctx, edited, MailChannel{m_setup.get(), infoPage, {}}, [this, parent](const QString &error) {
            if (error.isEmpty())
                ShowNotice(parent, QMessageBox::Information, m_ctx->programName, QString::fromUtf8(kTestMailSentText));
            else
                ShowNotice(parent, QMessageBox::Critical, m_ctx->programName, error);
        });
    };
    // Does nothing when no plug-in runner was set; an exception from the runner becomes a warning
    // over the settings window.
    h.runAfterRunPlugin = [this](const TPlugin &plugin) {
        if (!runPlugin)
            return;
        try {
            runPlugin(plugin);
        } catch (...) {
            ShowNotice(m_setup.get(), QMessageBox::Warning, m_ctx->programName, currentExceptionMessage());
        }
    };
    h.pluginEditor = [this] { WindowOpeners::open(openers.pluginEditor, QStringLiteral("Редактор плагинов")); };
    // Returns false, leaving the row as it was, when ChooseOperator returns false. Otherwise the
    // choice is written into editable row n.
    h.chooseOperator = [this](PhoneSettings &rows, int n, QWidget *parent) {
        OperatorChoice choice;
        if (!ChooseOperator(*m_ctx, rows.row(n), m_setup->pluginOperators(), openers, parent, &choice))
            return false;
        ApplyOperatorChoice(choice, rows.editRow(n));
        return true;
    };
    return h;
}

void DesktopWindows::openSettings()
{
    // A second request only brings the open window to the front.
    if (m_setup->isVisible()) {
        m_setup->raise();
        m_setup->activateWindow();
        return;
    }
    // No query starts while the accounts are being edited, and the menus wait.
    m_hint->HideHint();
    m_hint->setAllowed(false);
    m_tray->setMenusEnabled(false);
    m_ctx->settingsWindowOpen = true;
    // The window is filled from the program's current settings before it opens. Its finished
    // signal later calls settingsClosed, which clears the flag and allows the hint again.
    m_setup->loadFromProgram();
    m_setup->open();
}

void DesktopWindows::settingsClosed()
{
    m_ctx->settingsWindowOpen = false;
    m_hint->setAllowed(true);
    m_tray->UpdateTray();
    // The menus stay disabled while a round is still running.
    setMenusEnabled(!(m_cycle && m_cycle->roundRunning()));
}

void DesktopWindows::applySettings()
{
    // Request timers are reconfigured for the new options. History is reloaded into the records
    // only while the cycle is not busy.
    if (m_cycle) {
        m_cycle->ConfigureRequestTimers();
        if (m_ctx->historyEnabled() && !m_cycle->busy())
            LoadHistoryIntoRecords(*m_ctx);
    }
    m_tray->UpdateTray();
    m_hint->SetInfoTrayTip();
    // Plug-ins are reread from the work directory, then the table is redrawn, and settingsSaved,
    // if set, is told last.
    loadInfoPlugins();
    if (m_table)
        m_table->refreshAll();
    if (settingsSaved)
        settingsSaved();
}

void DesktopWindows::showStaleAlert(const QVector<StaleAccount> &accounts)
{
    // Each stale account is logged with its days without change and its limit. An alias is added
    // in parentheses, so number 123 with alias home gives "123 (home)".
    for (const StaleAccount &a : accounts)
        m_ctx->log(
            QStringLiteral("Баланс не менялся %1 дн. (порог %2): %3")
                .arg(a.noChangeDays)
                .arg(a.limitDays)
                .arg(a.alias.isEmpty() ? a.number : a.number + QStringLiteral(" (") + a.alias + QLatin1Char(')')));
    // At most one: a new round's list replaces the old window and its countdown.
    if (m_staleAlert)
        m_staleAlert->close();
    m_staleAlert = new TfrmAlertMoreThenDays(*m_ctx, accounts);
    m_staleAlert->show();
}

void DesktopWindows::loadInfoPlugins()
{
    std::vector<TInfoWindowPlugin> list;
    try {
        // A failed read leaves the list empty, so the table gets no plug-in entries.
        list = LoadInfoWindowPlugins(m_ctx->workDir);
    } catch (...) {
        m_ctx->appendError(currentExceptionMessage());
    }
    QList<InfoPlugin> plugins;
    for (const TInfoWindowPlugin &p : list) {
        const QString path = p.Path;
        // Each entry captures its library path by value and runs for index n. warn serves both as
        // the helper's error callback and for the error the call returns, and it ignores empty
        // text.
        plugins.append({p.Name, [this, path](int n) {
                            // The library runs in the plug-in helper: the table stays responsive and
                            // a crashing library ends only its helper.
                            const auto warn = [this](const QString &error) {
                                if (!error.isEmpty())
                                    ShowNotice(m_table.get(), QMessageBox::Warning, m_ctx->programName, error);
                            };
                            warn(RunInfoWindowPlugin(*m_ctx, path, n, WindowHandleHex(m_table->winId()), warn));
                        }});
    }
    m_table->setInfoPlugins(plugins);
}

bool DesktopWindows::ConfirmLocation(const QString &warning)
{
    // No is the default button, so pressing Enter does not confirm.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Предупреждение"), warning,
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void DesktopWindows::FirstStart(AppContext &ctx)
{
    // Offering to set the program up makes sense only where a settings window can open.
    if (!openers.settings)
        return;
    const auto answer = QMessageBox::question(
        nullptr, ctx.programName, QStringLiteral("Первый запуск %1\nНастроить программу сейчас?").arg(ctx.programName),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        WindowOpeners::open(openers.settings, QStringLiteral("Настройка программы"));
}

void DesktopWindows::ShowHideBalanceTable()
{
    // Does nothing before CreateWindows has built the table.
    if (!m_table)
        return;
    if (m_table->isVisible())
        hideTable();
    else
        showTable();
}

void DesktopWindows::StoredResultsLoaded()
{
    // Before CreateWindows there are no windows to refresh.
    if (!m_tray)
        return;
    atBoundary(*m_ctx, "TfrmMain.StartWork", [&] {
        m_tray->UpdateTray();
        m_hint->SetInfoTrayTip();
        m_table->refreshAll();
    });
}

bool DesktopWindows::BalanceTableVisible() const { return m_table && m_table->isVisible(); }

void DesktopWindows::showTable()
{
    m_hint->HideHint();
    // With the refresh option on and history enabled, opening the table first reloads history, but
    // not while the cycle is busy.
    if (m_ctx->misc.RefreshContentAfterOpenPhoneWindow && m_ctx->historyEnabled() && !(m_cycle && m_cycle->busy()))
        LoadHistoryIntoRecords(*m_ctx);
    m_table->refreshAll();
    m_table->show();
    m_table->raise();
    m_table->activateWindow();
}

void DesktopWindows::hideTable() { m_table->hide(); }

RequestCycleHooks DesktopWindows::CycleHooks()
{
    // Each hook checks its window or cycle for null, so the cycle may call them before the windows
    // exist.
    RequestCycleHooks hooks;
    hooks.setMenusEnabled = [this](bool enabled) { setMenusEnabled(enabled); };
    // During a round the rows follow their accounts one by one; the whole table is
    // rewritten only outside it (and when the round starts and ends).
    hooks.refreshTable = [this] {
        if (m_table && !(m_cycle && m_cycle->roundRunning()))
            m_table->refreshAll();
    };
    hooks.updateTray = [this] {
        if (m_tray)
            m_tray->UpdateTray();
    };
    hooks.setHintStatus = [this](const QString &text) {
        if (m_hint)
            m_hint->setStatusText(text);
    };
    hooks.autoUpdateCheck = [this] { updateCheck(true); };
    hooks.staleAlert = [this](const QVector<StaleAccount> &accounts) { showStaleAlert(accounts); };
    return hooks;
}

void DesktopWindows::AttachCycle(RequestCycle &cycle)
{
    m_cycle = &cycle;
    if (m_table)
        m_table->setCycle(&cycle);
    connect(&cycle, &RequestCycle::roundStarted, this, &DesktopWindows::roundStarted);
    connect(&cycle, &RequestCycle::roundEnded, this, &DesktopWindows::roundEnded);
    connect(&cycle, &RequestCycle::accountStarted, this, &DesktopWindows::accountStarted);
    connect(&cycle, &RequestCycle::accountFinished, this, [this](int n) { accountFinished(n); });
}

void DesktopWindows::roundStarted()
{
    atBoundary(*m_ctx, "TfrmMain.RoundStarted", [&] {
        m_running = 0;
        m_tray->setRoundRunning(true);
        // The round reset its accounts before it announced itself.
        m_table->refreshAll();
    });
}

void DesktopWindows::accountStarted(int n)
{
    atBoundary(*m_ctx, "TfrmMain.AccountStarted", [&] {
        // m_running counts the accounts in progress: the animation starts with the first one and
        // stops when the count returns to zero.
        if (m_running++ == 0)
            m_tray->startAnimation();
        m_table->refreshAfterAccount(n);
    });
}

void DesktopWindows::accountFinished(int n)
{
    atBoundary(*m_ctx, "TfrmMain.AccountFinished", [&] {
        // qMax keeps the count from going below zero.
        m_running = qMax(0, m_running - 1);
        if (m_running == 0)
            m_tray->stopAnimation();
        m_table->refreshAfterAccount(n);
    });
}

void DesktopWindows::roundEnded()
{
    atBoundary(*m_ctx, "TfrmMain.RoundEnded", [&] {
        // The round's end stops the animation whatever the count, then redraws the tray, hint and
        // table.
        m_running = 0;
        m_tray->stopAnimation();
        m_tray->setRoundRunning(false);
        m_tray->UpdateTray();
        m_hint->SetInfoTrayTip();
        m_table->refreshAll();
    });
}

void DesktopWindows::setMenusEnabled(bool enabled)
{
    if (m_tray)
        m_tray->setMenusEnabled(enabled);
}

void DesktopWindows::checkTrayPresence()
{
    atBoundary(*m_ctx, "TfrmMain.TaskTimer", [&] {
        m_tray->presenceCheck();
        const bool available = QSystemTrayIcon::isSystemTrayAvailable();
        // The notice appears only when the tray changes from available to unavailable, so a tray
        // that stays missing shows it once; the first check after CreateWindows compares against
        // true.
        if (!available && m_trayWasAvailable) {
            // Nothing else would show the program: the table stays open until a tray appears.
            const QString why
                = QStringLiteral("На рабочем столе нет области уведомлений (трея), поэтому значок программы "
                                 "не виден. Окно баланса открыто вместо него; закрыть его можно, открыть "
                                 "снова — командой \"%1 /ShowHide\". Когда область уведомлений появится, "
                                 "значок вернётся в неё.")
                      .arg(m_ctx->programName);
            m_ctx->log(why);
            showTable();
            // The box is parented to the table, shown without blocking the timer's slot, and
            // deleted when closed.
            auto *box
                = new QMessageBox(QMessageBox::Information, m_ctx->programName, why, QMessageBox::Ok, m_table.get());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setObjectName(QStringLiteral("NoTrayNotice"));
            box->show();
        }
        m_trayWasAvailable = available;
    });
}

void DesktopWindows::updateCheck(bool silent)
{
    // While a check window exists, any further request, silent or not, is ignored; the window
    // deletes itself once it has finished.
    if (m_updateWindow)
        return;
    m_updateWindow = new UpdateCheckWindow(*m_ctx, silent);
    connect(m_updateWindow, &UpdateCheckWindow::finished, m_updateWindow, &QObject::deleteLater);
    m_updateWindow->start();
}

} // namespace sdm
