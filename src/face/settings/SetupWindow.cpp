/*
 * Runs the modal settings dialog. The constructor builds the pages into a list and a matching
 * stack, and loadFromProgram must fill them from the program's rows and options before each
 * showing. The window edits its own copies, m_rows and m_loaded, with m_bind moving option values
 * between controls and TOptions. saveSettings checks and writes the edits, then the plug-in lists
 * and autostart, and calls the saved hook. Cancel only stores the window place, so the next
 * filling drops the edits.
 */
#include "face/settings/SetupWindow.h"

#include "accounts/AccountListText.h"
#include "accounts/WindowPlacement.h"
#include "app/AppContext.h"
#include "app/SettingsSave.h"
#include "app/SystemIntegration.h"
#include "face/Notice.h"
#include "face/WindowOpeners.h"
#include "face/WindowPlace.h"
#include "face/settings/AfterRunPluginDialog.h"
#include "face/settings/ExSetupDialog.h"
#include "face/settings/ExSetupForm.h"
#include "face/settings/OperatorChoice.h"
#include "face/settings/OperatorChoiceDialog.h"
#include "face/settings/PhoneRowsModel.h"
#include "face/settings/ProxyDialog.h"
#include "face/settings/SetupPluginPages.h"
#include "plugins/InfoWindowPluginRun.h"
#include "plugins/PluginLists.h"
#include "report/AccountListWorkbook.h"
#include "util/SdmError.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace sdm {

namespace {

// The optionsIni section holding the window's place: read on every show, written on OK after a
// successful save, on Cancel and on close.
const QString kPlacementSection = QStringLiteral("Setup Form");

} // namespace

// m_rows is a value member, so it starts as a copy of ctx.phones; loadFromProgram replaces it
// before each showing.
TfrmSetup::TfrmSetup(AppContext &ctx, SetupWindowHooks hooks, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_hooks(std::move(hooks)), m_rows(ctx.phones)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Настройка программы"));
    setModal(true);

    m_pageList = new QListWidget(this);
    m_pageList->setObjectName(QStringLiteral("TreeViewSetup"));
    m_pageList->setMaximumWidth(190);
    m_pageList->setStyleSheet(QStringLiteral("QListWidget { background: white; } QListWidget::item:selected "
                                             "{ background: navy; color: yellow; font-weight: bold; }"));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblCaption"));
    m_caption->setStyleSheet(QStringLiteral("background: navy; color: yellow; font-weight: bold; padding: 4px;"));
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pcSetup"));

    // The order of these calls fixes each page's list row and stack index, and showPage and
    // currentPage cast SetupPage straight to and from that index, so the order must follow
    // SetupPage.
    addPage(QStringLiteral("Телефоны"), buildPhonesPage());
    addPage(QStringLiteral("Информационное окно"), buildColumnsPage());
    addPage(QStringLiteral("Соединение"), buildConnectionPage());
    addPage(QStringLiteral("Цвета и подсветка"), buildColorsPage());
    addPage(QStringLiteral("Дополнительно"), buildAdditionalPage());
    addPage(QStringLiteral("E-Mail"), buildMailPage());
    addPage(QStringLiteral("WWW"), buildWWWPage());
    addPage(QStringLiteral("Плагины:"), buildPluginsOverviewPage());
    // The plug-in pages take rows eight to ten; their callbacks read m_hooks only when the user
    // acts on those pages.
    m_pluginPages = new SetupPluginPages(m_ctx.workDir, PluginRunnerPath(m_ctx), this);
    m_pluginPages->editAfterRun = [this](TPlugin &plugin, QWidget *parent) {
        return EditAfterRunPlugin(plugin, m_hooks.runAfterRunPlugin, parent);
    };
    m_pluginPages->pluginEditor
        = [this] { WindowOpeners::open(m_hooks.pluginEditor, QStringLiteral("Редактор плагинов"), this); };
    addPage(QStringLiteral("Плагины: операторы"), m_pluginPages->operatorsPage());
    addPage(QStringLiteral("Плагины: инф. окно"), m_pluginPages->infoWindowPage());
    addPage(QStringLiteral("Плагины: После запуска"), m_pluginPages->afterRunPage());
    // currentRowChanged reports -1 when the list has no current row; skipping it keeps item(i)
    // from being asked for a missing row.
    connect(m_pageList, &QListWidget::currentRowChanged, this, [this](int i) {
        if (i < 0)
            return;
        m_pages->setCurrentIndex(i);
        m_caption->setText(m_pageList->item(i)->text());
    });

    auto *ok = NamedButton(QStringLiteral("bnOK"), QStringLiteral("Сохранить"), this);
    auto *apply = NamedButton(QStringLiteral("bnApply"), QStringLiteral("Применить"), this);
    auto *cancel = NamedButton(QStringLiteral("bnCancel"), QStringLiteral("Отмена"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TfrmSetup::onOk);
    connect(apply, &QPushButton::clicked, this, &TfrmSetup::onApply);
    connect(cancel, &QPushButton::clicked, this, &TfrmSetup::onCancel);

    auto *right = new QVBoxLayout;
    right->addWidget(m_caption);
    right->addWidget(m_pages, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(m_pageList);
    body->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {ok, apply, cancel})
        buttons->addWidget(b);
    auto *all = new QVBoxLayout(this);
    all->addLayout(body, 1);
    all->addLayout(buttons);
    resize(900, 620);
    // The default file question: a save dialog for exports, an open dialog for imports; an empty
    // result means the user cancelled.
    chooseFile = [this](bool save, const QString &filter) {
        return save ? QFileDialog::getSaveFileName(this, QString(), QString(), filter)
                    : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };
}

TfrmSetup::~TfrmSetup() = default;

void TfrmSetup::addPage(const QString &caption, QWidget *page)
{
    m_pageList->addItem(caption);
    m_pages->addWidget(page);
}

void TfrmSetup::loadFromProgram()
{
    // m_loading stays true while the controls are set from the options, and updateEnabled and the
    // period and address texts run only after it is cleared.
    m_loading = true;
    try {
        // If the rows for editing cannot be built, the window falls back to a copy of the
        // program's own rows and reports nothing.
        m_rows = RowsForEditing(m_ctx);
    } catch (...) {
        m_rows = m_ctx.phones;
    }
    // m_rows was replaced as a whole, so the model is told to reread every row.
    m_rowsModel->rowsReplaced();
    m_loaded = m_ctx.options;
    m_bind.load(m_loaded);
    m_autoStart->setChecked(GetAutoStart());
    // Lists that could not be read are not shown as empty: a save would wipe their files.
    try {
        m_pluginPages->load(LoadPluginLists(m_ctx));
        m_pluginListsLoaded = true;
    } catch (...) {
        m_pluginListsLoaded = false;
        m_ctx.appendError(currentExceptionMessage());
    }
    loadColumns(m_loaded.columns);
    refreshParamSets(QString());
    m_loading = false;
    updateEnabled();
    updatePeriodWords();
    // Once per showing: the port's every keystroke rewrites the address.
    lookUpWebHost();
    updateWebAddress();
    // Every showing opens on the phones page, whatever page was current before.
    showPage(SetupPage::Phones);
}

std::vector<TPluginOperator> TfrmSetup::pluginOperators() const
{
    // When the plug-in lists failed to load, the catalogue's own plug-in operators are offered
    // instead of the page's lists.
    return m_pluginListsLoaded ? m_pluginPages->lists().operators : m_ctx.catalogue.pluginOperators();
}

void TfrmSetup::showPage(SetupPage page) { m_pageList->setCurrentRow(int(page)); }

SetupPage TfrmSetup::currentPage() const { return SetupPage(m_pages->currentIndex()); }

TOptions TfrmSetup::editedOptions() const
{
    // Starting from m_loaded keeps values no control edits; m_bind.store then writes the bound
    // fields, and the columns and tray choice are set by hand.
    TOptions o = m_loaded;
    m_bind.store(o);
    o.columns = columns();
    // The tray shows one account, the smallest value, or nothing.
    o.rbTrayShowMinimal = m_trayMinimal->isChecked();
    return o;
}

bool TfrmSetup::saveSettings()
{
    const TOptions options = editedOptions();
    try {
        // The rows are checked against the plug-in operators as this window will save them:
        // one added here is known, one removed here is not.
        std::optional<TOperatorCatalogue> edited;
        // Only a loaded plug-in page may redefine the plug-in operators; otherwise the rows are
        // checked against the catalogue as it is.
        if (m_pluginListsLoaded) {
            edited = m_ctx.catalogue;
            edited->setPluginOperators(m_pluginPages->lists().operators);
        }
        const TOperatorCatalogue &catalogue = edited ? *edited : m_ctx.catalogue;
        // A failed check shows the problem, focuses its control and saves nothing.
        if (const std::optional<SetupProblem> problem = CheckSettings(m_rows, options, catalogue)) {
            showProblem(*problem);
            return false;
        }
        SaveSettings(m_ctx, m_rows, options);
    } catch (...) {
        message(currentExceptionMessage(), true);
        return false;
    }
    // The main save has succeeded here, so m_loaded follows it and a later Apply starts from these
    // values.
    m_loaded = options;
    // The program's rows and options are replaced now: timers, tray and table follow them
    // even when a later part of the save fails.
    QString error;
    try {
        // Plug-in lists are written only when they were read, so a failed read never overwrites
        // their files with empty lists.
        if (m_pluginListsLoaded) {
            PluginLists lists = m_pluginPages->lists();
            SavePluginLists(m_ctx, lists);
        }
        // Autostart is touched only when the box differs from the system's current state.
        if (m_autoStart->isChecked() != GetAutoStart())
            SetAutoStart(m_autoStart->isChecked(), m_ctx.programPath);
    } catch (...) {
        error = currentExceptionMessage();
    }
    // The saved hook runs even when plug-in or autostart saving threw, because the program's rows
    // and options have already changed.
    if (m_hooks.saved)
        m_hooks.saved();
    if (!error.isEmpty()) {
        message(error, true);
        return false;
    }
    return true;
}

void TfrmSetup::showProblem(const SetupProblem &p)
{
    showPage(p.page);
    // p.row counts accounts from 1, with 0 meaning no row, so the model index is p.row - 1;
    // unrecognised fields land on the login column.
    if (p.page == SetupPage::Phones && p.row > 0) {
        int column = PhoneRowsModel::Login;
        if (p.field == kFieldPassword)
            column = PhoneRowsModel::Password;
        else if (p.field == kFieldAlias)
            column = PhoneRowsModel::Alias;
        else if (p.field == kFieldOperator)
            column = PhoneRowsModel::Operator;
        const QModelIndex at = m_rowsModel->index(p.row - 1, column);
        m_rowsView->scrollTo(at);
        m_rowsView->setCurrentIndex(at);
        m_rowsView->setFocus();
    } else if (auto *w = findChild<QWidget *>(p.field)) {
        w->setFocus();
    }
    message(p.message, !p.warning);
}

void TfrmSetup::message(const QString &text, bool error)
{
    m_lastMessage = text;
    ShowNotice(this, error ? QMessageBox::Critical : QMessageBox::Warning, windowTitle(), text,
               QStringLiteral("messageBox"));
}

bool TfrmSetup::ask(const QString &text)
{
    m_lastMessage = text;
    if (askUser)
        return askUser(text);
    QMessageBox box(QMessageBox::Question, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("questionBox"));
    return box.exec() == QMessageBox::Yes;
}

void TfrmSetup::onOk()
{
    // The set named in the box becomes the current one when it exists.
    const QString set = m_paramSet->currentText().trimmed();
    // ParamSetCurrent goes into m_loaded before saveSettings so editedOptions carries it; a blank
    // name, or one with no section in the options file, stores an empty name. Apply leaves it
    // alone.
    m_loaded.ParamSetCurrent = !set.isEmpty() && m_ctx.optionsIni.sectionExists(ParamSetSection(set)) ? set : QString();
    if (saveSettings()) {
        // The place is stored and the dialog closed only after a full save; any failure keeps the
        // window open with its edits.
        savePlacement();
        accept();
    }
}

void TfrmSetup::onApply()
{
    if (saveSettings())
        message(QStringLiteral("Настройки программы сохранены"), false);
}

void TfrmSetup::onCancel()
{
    // The next showing starts from the files again; nothing of the edits stays.
    savePlacement();
    reject();
}

void TfrmSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RestoreWindowPlace(this, m_ctx.optionsIni, kPlacementSection, true);
}

void TfrmSetup::closeEvent(QCloseEvent *event)
{
    savePlacement();
    QDialog::closeEvent(event);
}

void TfrmSetup::savePlacement()
{
    // A failing placement write goes to the context's error list rather than a box, so closing
    // never stops on it.
    try {
        SaveWindowPlace(this, m_ctx.optionsIni, kPlacementSection);
    } catch (...) {
        m_ctx.appendError(currentExceptionMessage());
    }
}

void TfrmSetup::backup()
{
    const QString folder
        = QFileDialog::getExistingDirectory(this, QStringLiteral("Папка для сохранения резервной копии:"));
    if (folder.isEmpty())
        return;
    const BackupOutcome out = CreateBackup(m_ctx, folder);
    message(out.message, !out.ok);
}

void TfrmSetup::restore()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Папка резервной копии:"));
    if (folder.isEmpty())
        return;
    const BackupOutcome out = RestoreBackup(m_ctx, folder);
    // The controls are refilled from the program whether the restore succeeded or not, dropping
    // unsaved edits, before the outcome is shown.
    loadFromProgram();
    message(out.message, !out.ok);
}

void TfrmSetup::openProxyDialog()
{
    ProxyDialog dialog(m_ctx, this);
    dialog.exec();
}

void TfrmSetup::cellClicked(const QModelIndex &index)
{
    if (!index.isValid() || !(m_rowsModel->flags(index) & Qt::ItemIsEnabled))
        return;
    // accountOf turns the clicked cell into the account number used by m_rows.row and editRow.
    const int n = PhoneRowsModel::accountOf(index);
    bool changed = false;
    try {
        if (index.column() == PhoneRowsModel::Operator) {
            if (m_hooks.chooseOperator) {
                // A set hook edits m_rows directly in place of the dialog and reports whether the
                // row changed.
                changed = m_hooks.chooseOperator(m_rows, n, this);
            } else {
                OperatorChoice choice;
                // The choice offers pluginOperators(), so operators added on the plug-in page can
                // be picked before they are saved; the row is edited only when a change is
                // reported.
                changed = ChooseOperator(m_ctx, m_rows.row(n), pluginOperators(), WindowOpeners(), this, &choice);
                if (changed)
                    ApplyOperatorChoice(choice, m_rows.editRow(n));
            }
        } else if (index.column() == PhoneRowsModel::Extended) {
            if (m_hooks.editExSetup) {
                changed = m_hooks.editExSetup(m_rows, n, this);
            } else {
                const TPhoneSetting &row = m_rows.row(n);
                TIssa shown;
                shown.PhoneNumber = row.Number;
                shown.Alias = row.Alias;
                QStringList groups = GroupNamesOf(m_rows);
                // The dialog edits a copy; the row gets it back only when EditExSetup reports a
                // change.
                TExSetupPhone ex = row.ExSetup;
                changed = EditExSetup(ex, groups, PhoneHumanInfo(shown), this);
                if (changed)
                    m_rows.editRow(n).ExSetup = ex;
            }
        }
    } catch (...) {
        message(currentExceptionMessage(), true);
    }
    if (changed)
        m_rowsModel->accountChanged(n);
}

void TfrmSetup::importAccounts(ListFormat format)
{
    const bool text = format == ListFormat::Text;
    const QString path = chooseFile(false, text ? QStringLiteral("CSV (*.csv *.txt);;* (*)")
                                                : QStringLiteral("Excel (*.xlsx);;* (*)"));
    if (path.isEmpty())
        return;
    try {
        // The file is read first: one that cannot be used never reaches the question and
        // leaves the rows as they are.
        const AccountList list = text ? ReadAccountListText(path, m_rows.PhoneCount())
                                      : ReadAccountListWorkbook(path, m_rows.PhoneCount());
        if (!ask(ImportConfirmText()))
            return;
        // The progress callback repaints the counter directly because the import runs inside this
        // handler without returning to the event loop.
        const int count = ApplyAccountList(m_rows, list, [this](int done) {
            m_listCounter->setText(QString::number(done));
            m_listCounter->repaint();
        });
        m_rowsModel->rowsReplaced();
        // Row 1 has the tray now.
        setTrayChoices(false, false);
        message(ImportDoneText(count), false);
    } catch (...) {
        message(currentExceptionMessage(), true);
    }
}

void TfrmSetup::exportAccounts(ListFormat format)
{
    const bool text = format == ListFormat::Text;
    QString path = chooseFile(true, text ? QStringLiteral("CSV (*.csv)") : QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    path = WithDefaultSuffix(path, text ? AccountListTextSuffix() : AccountListWorkbookSuffix());
    try {
        const auto progress = [this](int done) {
            m_listCounter->setText(QString::number(done));
            m_listCounter->repaint();
        };
        const int count
            = text ? SaveAccountListText(m_rows, path, progress) : SaveAccountListWorkbook(m_rows, path, progress);
        // A yes to the done message opens the written file with the system's handler for it.
        if (ask(ExportDoneText(count)))
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } catch (...) {
        message(currentExceptionMessage(), true);
    }
}

} // namespace sdm
