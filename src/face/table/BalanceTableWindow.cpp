/*
 * Shows the balance model through a sort proxy in a grid, with a custom delegate for cells and a
 * totals label underneath. The constructor reads saved column widths and asks the model to build
 * its grid; every model reset then runs applyColumns, and totalsChanged refreshes the footer.
 * Column resizes and window moves or resizes restart a short single-shot timer that writes widths
 * and place to the options ini, while hiding the window or leaving the application saves at once.
 * Mouse movement over the grid or its header schedules a balloon hint, a right click builds a
 * fresh per-account menu whose actions call the request cycle or the window openers, and with the
 * caption hidden, dragging the grid moves the window.
 */
#include "face/table/BalanceTableWindow.h"

#include "accounts/WindowPlacement.h"
#include "app/RequestCycle.h"
#include "face/Notice.h"
#include "face/WindowPlace.h"
#include "face/settings/PhoneDescriptionWindow.h"
#include "face/table/BalanceDelegate.h"
#include "face/table/BalanceFindWindow.h"
#include "face/table/BalanceMenu.h"
#include "util/SdmError.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace sdm {
namespace {

// Each column resize, move or resize restarts the save timer, so a burst of them ends in one save
// 200 ms after the last.
constexpr int kSaveDelayMs = 200;
// A hint appears once the mouse has rested this long since its last move beyond kHintMoveLimit.
constexpr int kHintDelayMs = 1000;
// Manhattan distance in pixels a move must exceed to count: from (100,100) to (103,102) is 5 and
// is ignored, to (103,103) is 6 and restarts the hint.
constexpr int kHintMoveLimit = 5;
// Sizes at 96 dpi; they pass through scaled before use.
constexpr int kNNWidth = 25;
constexpr int kRowHeight = 17;
constexpr int kColumnWidth = 64;

// The only-marked flag is stored under this section, not under kSection.
const QString kHintSection = QStringLiteral("Hint Window");

// Converts a 96-dpi size to the widget's logical dpi with integer division: 17 at 144 dpi gives
// 17*144/96 = 25. A dpi of 96, zero or less returns v as it is.
int scaled(const QWidget *w, int v)
{
    const int dpi = w->logicalDpiY();
    return dpi == 96 || dpi <= 0 ? v : v * dpi / 96;
}

} // namespace

// CreateGreed runs last, after the modelReset connection exists, so any reset it emits reaches
// applyColumns.
BalanceTableWindow::BalanceTableWindow(AppContext &ctx, RequestCycle *cycle, WindowOpeners &openers, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_cycle(cycle), m_openers(openers),
      m_model(new BalanceTableModel(ctx, this)), m_proxy(new BalanceSortProxy(this)), m_grid(new QTableView(this)),
      m_delegate(new BalanceDelegate(ctx.options, this)), m_totals(new QLabel(this))
{
    setObjectName(QStringLiteral("frmPhonesInfo"));
    setWindowTitle(QStringLiteral(" Информация о балансе телефонов"));
    m_proxy->setSourceModel(m_model);

    m_grid->setObjectName(QStringLiteral("grid"));
    // The header is replaced before setModel so the view binds the model to the custom header.
    m_grid->setHorizontalHeader(new BalanceHeaderView(m_grid));
    m_grid->setModel(m_proxy);
    m_grid->setItemDelegate(m_delegate);
    // Nothing is sorted until the user clicks a header.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorting sorts by the indicator section, which is -1 here, so the rows keep the
    // model's order.
    m_grid->setSortingEnabled(true);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(scaled(this, kRowHeight));
    // Lowers the floor so rows can keep the scaled kRowHeight even when the style would ask for
    // taller sections.
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    m_grid->horizontalHeader()->setDefaultSectionSize(scaled(this, kColumnWidth));
    // Fitting a column to its contents looks at this many rows at most, so 1310 rows cost
    // no more than a few hundred.
    m_grid->horizontalHeader()->setResizeContentsPrecision(200);
    // Right clicks arrive as customContextMenuRequested, handled below, instead of a context menu
    // event.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tracking makes MouseMove arrive without a held button, which the hints need; the viewport
    // filter serves both hints and dragging.
    m_grid->setMouseTracking(true);
    m_grid->viewport()->installEventFilter(this);
    m_grid->horizontalHeader()->viewport()->setMouseTracking(true);
    m_grid->horizontalHeader()->viewport()->installEventFilter(this);
    // The filter on the grid itself catches its key presses before the view uses them.
    m_grid->installEventFilter(this);

    m_totals->setObjectName(QStringLiteral("lblTotals"));
    // Without auto-fill the Window colour that updateTotals sets would not be painted.
    m_totals->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid);
    layout->addWidget(m_totals);

    // For a scroll area the position comes in viewport coordinates, which onContextMenu expects.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        atBoundary(m_ctx, "TfrmPhonesInfo.grdInfoMouseUp", [&] { onContextMenu(pos); });
    });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        atBoundary(m_ctx, "TfrmPhonesInfo.grdInfoDblClick", [&] { onDoubleClick(index); });
    });
    // Each model reset reapplies widths, hidden column 0 and the footer.
    connect(m_model, &QAbstractItemModel::modelReset, this, &BalanceTableWindow::applyColumns);
    connect(m_model, &BalanceTableModel::totalsChanged, this, &BalanceTableWindow::updateTotals);
    // Widths set by applyColumns and the 0 reported when a column is hidden are ignored, so only
    // the user's own resizes reach m_widths and the save.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_applyingWidths || size <= 0)
            return;
        m_widths.insert(m_model->columnId(logical), size);
        m_saveTimer.start();
    });

    // Leaving the program saves the layout while the table is shown.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Any state other than active, such as inactive or suspended, saves while the table is on
        // screen.
        if (isVisible() && state != Qt::ApplicationActive)
            saveLayout();
    });

    // Single shot, so start() postpones rather than repeats the save.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &BalanceTableWindow::saveLayout);
    m_hintTimer.setSingleShot(true);
    m_hintTimer.setInterval(kHintDelayMs);
    connect(&m_hintTimer, &QTimer::timeout, this,
            [this] { atBoundary(m_ctx, "TfrmPhonesInfo.HintTimerTimer", [this] { hintTimeout(); }); });

    // A missing or non-positive stored width leaves no entry, so applyColumns fits that column to
    // its contents.
    const QString section = QString::fromLatin1(kSection);
    for (const BalanceColumn &c : BalanceColumns()) {
        const QString id = QString::fromLatin1(c.id);
        const int w = m_ctx.optionsIni.readInteger(section, columnWidthKey(id), 0);
        if (w > 0)
            m_widths.insert(id, w);
    }
    // A default size; restorePlace on show replaces it when a place is stored.
    resize(700, 300);
    // Called before the first show, so setting the flag here needs no re-show.
    applyCaption();
    m_model->CreateGreed();
}

// Returns early when the frame already matches; setWindowFlag hides a visible widget, so a shown
// window is shown again afterwards.
void BalanceTableWindow::applyCaption()
{
    const bool frameless = !m_ctx.options.ShowCaption;
    if (windowFlags().testFlag(Qt::FramelessWindowHint) == frameless)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, frameless);
    if (shown)
        show();
}

// The outline is created without a parent, so nothing else deletes it; the description window is
// deleted here when it still exists.
BalanceTableWindow::~BalanceTableWindow()
{
    delete m_outline.data();
    if (m_description)
        delete m_description.data();
}

void BalanceTableWindow::refreshAfterAccount(int n) { m_model->refreshAccount(n); }

void BalanceTableWindow::refreshAll()
{
    applyCaption();
    m_model->CreateGreed();
}

// Column 0 is the number column: hidden and skipped unless nnShown. Width order is the user's
// width, else 25 scaled for column 0, else the contents width clamped between the default section
// size and 300 scaled; at 96 dpi contents of 420 give 300 and contents of 40 give 64.
// m_applyingWidths keeps these changes out of m_widths.
void BalanceTableWindow::applyColumns()
{
    m_applyingWidths = true;
    QHeaderView *h = m_grid->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString id = m_model->columnId(c);
        if (c == 0) {
            m_grid->setColumnHidden(0, !m_model->nnShown());
            if (!m_model->nnShown())
                continue;
        }
        // Reached for column 0 only when it is shown.
        if (c == 0) {
            m_grid->setColumnWidth(c, m_widths.value(id, scaled(this, kNNWidth)));
        } else if (m_widths.contains(id)) {
            m_grid->setColumnWidth(c, m_widths.value(id));
        } else {
            // No width of the user's yet: wide enough for the header and what the rows hold,
            // within reason, instead of a fixed width that cuts names and numbers.
            m_grid->resizeColumnToContents(c);
            m_grid->setColumnWidth(c, qBound(h->defaultSectionSize(), m_grid->columnWidth(c), scaled(this, 300)));
        }
    }
    m_applyingWidths = false;
    // Refreshed here too, because a reset can change totals without totalsChanged.
    updateTotals();
}

// The background colour is read from the options on each call, so a new colour shows on the next
// update.
void BalanceTableWindow::updateTotals()
{
    m_totals->setVisible(m_model->totalsVisible());
    m_totals->setText(m_model->totalsText());
    QPalette p = m_totals->palette();
    p.setColor(QPalette::Window, toQColor(m_ctx.options.bgNormalColor));
    m_totals->setPalette(p);
}

// m_saving stops a nested call while writing; the pending timer is stopped because this save
// covers it.
void BalanceTableWindow::saveLayout()
{
    if (m_saving)
        return;
    m_saving = true;
    m_saveTimer.stop();
    const QString section = QString::fromLatin1(kSection);
    IniFile &ini = m_ctx.optionsIni;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // Hidden columns are skipped, so their stored widths stay as they were.
        if (m_grid->isColumnHidden(c))
            continue;
        const QString id = m_model->columnId(c);
        const int w = m_grid->columnWidth(c);
        if (w > 0)
            ini.writeInteger(section, columnWidthKey(id), w);
    }
    const TWindowState state
        = isMaximized() ? TWindowState::Maximized : (isMinimized() ? TWindowState::Minimized : TWindowState::Normal);
    SaveWindowPosition(ini, section, geometry(), state);
    // With no file name only the in-memory ini is written; a flush error goes to the context's
    // errors instead of propagating.
    if (!ini.fileName().isEmpty()) {
        try {
            ini.flush();
        } catch (const SdmError &e) {
            m_ctx.appendError(QStringLiteral("TfrmPhonesInfo.SaveLayout -- > ") + e.message());
        }
    }
    m_saving = false;
}

void BalanceTableWindow::restorePlace() { RestoreWindowPlace(this, m_ctx.optionsIni, QString::fromLatin1(kSection)); }

// Resets the find position and highlighted cell, restores the place, then refills cells and widths
// before the base class shows.
void BalanceTableWindow::showEvent(QShowEvent *event)
{
    m_lastFoundRow = -1;
    m_delegate->setFoundCell(QModelIndex());
    // A point far from usual cursor positions, so the first move after showing normally passes the
    // move limit.
    m_hintPoint = QPoint(-100, -100);
    restorePlace();
    m_model->FillCells();
    applyColumns();
    m_saveTimer.stop(); // the restore itself is no move by the user
    QWidget::showEvent(event);
}

// Closes the find window and any balloon, then saves at once rather than waiting for the timer.
void BalanceTableWindow::hideEvent(QHideEvent *event)
{
    if (m_find)
        m_find->close();
    m_hintTimer.stop();
    if (hideBalloon)
        hideBalloon();
    saveLayout();
    QWidget::hideEvent(event);
}

// Only while visible, so placement before the first show schedules no save.
void BalanceTableWindow::moveEvent(QMoveEvent *event)
{
    if (isVisible())
        m_saveTimer.start();
    QWidget::moveEvent(event);
}

void BalanceTableWindow::resizeEvent(QResizeEvent *event)
{
    if (isVisible())
        m_saveTimer.start();
    QWidget::resizeEvent(event);
}

// Ctrl+F needs exactly Control: with Shift also held it goes on to the base class.
void BalanceTableWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        openFind();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Escape and Ctrl+F on the grid are consumed and forwarded, or the view would handle them itself.
// Mouse moves on either viewport feed the hint and still pass through.
bool BalanceTableWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape || (k->key() == Qt::Key_F && k->modifiers() == Qt::ControlModifier)) {
            keyPressEvent(k);
            return true;
        }
    }
    // Dragging works only with the caption hidden; a consumed event stops the grid from seeing it.
    if (watched == m_grid->viewport() && !m_ctx.options.ShowCaption && dragByGrid(event))
        return true;
    if (event->type() == QEvent::MouseMove) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w == m_grid->viewport() || w == m_grid->horizontalHeader()->viewport())
            atBoundary(m_ctx, "TfrmPhonesInfo.grdInfoMouseMove",
                       [&] { prepareHint(w, static_cast<QMouseEvent *>(event)->position().toPoint()); });
    }
    return QWidget::eventFilter(watched, event);
}

// Press at (500,300) and release at (540,310) moves the window by (40,10). The press is not
// consumed, so clicks still select in the grid.
bool BalanceTableWindow::dragByGrid(QEvent *event)
{
    // Without a caption the grid is the handle: the outline follows the mouse, the
    // window moves on release.
    const auto *m = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (m->button() != Qt::LeftButton)
            return false;
        m_dragStart = m->globalPosition().toPoint();
        m_dragging = true;
        return false;
    case QEvent::MouseMove:
        if (!m_dragging || !(m->buttons() & Qt::LeftButton))
            return false;
        if (!m_outline) {
            // Parentless, so it is a top-level band that can follow the mouse outside the window.
            m_outline = new QRubberBand(QRubberBand::Rectangle);
            m_outline->setObjectName(QStringLiteral("dragOutline"));
        }
        m_outline->setGeometry(frameGeometry().translated(m->globalPosition().toPoint() - m_dragStart));
        m_outline->show();
        return true;
    case QEvent::MouseButtonRelease: {
        if (!m_dragging || m->button() != Qt::LeftButton)
            return false;
        m_dragging = false;
        const QPoint delta = m->globalPosition().toPoint() - m_dragStart;
        if (m_outline)
            m_outline->hide();
        // A zero delta is a plain click: the release is left to the grid.
        if (delta.isNull())
            return false;
        move(pos() + delta);
        return true;
    }
    default: return false;
    }
}

// Compares global positions so moves over the grid and header share one reference point. Each
// counted move hides the balloon and recomputes the hint; the timer starts only when the hint has
// a title.
void BalanceTableWindow::prepareHint(QWidget *source, const QPoint &pos)
{
    const QPoint global = source->mapToGlobal(pos);
    if ((global - m_hintPoint).manhattanLength() <= kHintMoveLimit)
        return;
    m_hintPoint = global;
    m_hintTimer.stop();
    if (hideBalloon)
        hideBalloon();
    m_hint = BalloonText();
    if (source == m_grid->horizontalHeader()->viewport()) {
        const int column = m_grid->horizontalHeader()->logicalIndexAt(pos);
        if (column >= 0)
            m_hint = headerBalloon(m_model->columnAt(column));
    } else {
        // An empty cell or invalid index yields 0, which shows no account hint.
        const int n = m_grid->indexAt(pos).data(AccountRole).toInt();
        if (n > 0)
            m_hint = accountBalloon(m_ctx.issas[n], m_ctx.phones.row(n).ExSetup);
    }
    if (!m_hint.title.isEmpty())
        m_hintTimer.start();
}

// The balloon shows only if no context menu is open and the cursor is still inside the grid, whose
// rect includes the header.
void BalanceTableWindow::hintTimeout()
{
    const bool menuOpen = m_menu && m_menu->isVisible();
    const QPoint cursor = QCursor::pos();
    const bool inside = m_grid->rect().contains(m_grid->mapFromGlobal(cursor));
    if (!menuOpen && inside && showBalloon)
        showBalloon(cursor, m_hint.title, m_hint.text, m_hint.isError);
}

// The delegate draws the account as selected; the repaint makes it show at once.
void BalanceTableWindow::setSelectedAccount(int n)
{
    m_delegate->setSelectedAccount(n);
    m_grid->viewport()->update();
}

// A click below the rows has no index and opens the tray menu. The hint is cancelled so the
// balloon cannot cover the menu.
void BalanceTableWindow::onContextMenu(const QPoint &pos)
{
    const QModelIndex index = m_grid->indexAt(pos);
    const QPoint global = m_grid->viewport()->mapToGlobal(pos);
    if (!index.isValid()) {
        if (showTrayMenu)
            showTrayMenu(global);
        return;
    }
    m_hintTimer.stop();
    if (hideBalloon)
        hideBalloon();
    QMenu *menu = prepareContextMenu(index.data(AccountRole).toInt());
    // popup does not block; the menu lives until the next prepareContextMenu replaces it.
    menu->popup(global);
}

// The row stays highlighted only until openHistory returns.
void BalanceTableWindow::onDoubleClick(const QModelIndex &index)
{
    const int n = index.data(AccountRole).toInt();
    if (n <= 0)
        return;
    setSelectedAccount(n);
    openHistory(n);
    setSelectedAccount(0);
}

void BalanceTableWindow::openHistory(int n)
{
    const std::function<void(int)> &f = m_openers.history;
    // An unbound opener is passed on as an empty function, with the caption.
    WindowOpeners::open(f ? std::function<void()>([f, n] { f(n); }) : std::function<void()>(),
                        QStringLiteral("История запросов по телефону"), this);
}

void BalanceTableWindow::inform(const QString &text, QWidget *parent)
{
    // Not modal in the event loop's sense: the table keeps refreshing behind it.
    ShowNotice(parent ? parent : this, QMessageBox::Information, m_ctx.programName, text,
               QStringLiteral("msgInformation"));
}

// Created once and reused; each call sets the text anew and brings it forward.
void BalanceTableWindow::showDescription(int n)
{
    if (!m_description)
        m_description = new PhoneDescriptionWindow(m_ctx.optionsIni, this);
    m_description->setDescription(descriptionText(m_ctx.phones.row(n).ExSetup.PhoneDescription));
    m_description->show();
    m_description->raise();
}

void BalanceTableWindow::onTriggered(QAction *action, std::function<void()> f)
{
    connect(action, &QAction::triggered, this,
            [this, f = std::move(f)] { atBoundary(m_ctx, "TfrmPhonesInfo.PopupMenuClick", f); });
}

// The submenu gets the name with a "Menu" suffix and its action the plain name, so "x" gives menu
// "xMenu" and action "x".
QMenu *BalanceTableWindow::addSubmenu(QMenu *menu, const char *objectName, const QString &caption)
{
    QMenu *sub = menu->addMenu(caption);
    sub->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Menu"));
    sub->menuAction()->setObjectName(QString::fromLatin1(objectName));
    return sub;
}

// The previous menu is freed with deleteLater, since it may still be closing. Account n stays
// highlighted until the menu hides. Facts from the account and catalogue decide which entries are
// visible.
QMenu *BalanceTableWindow::prepareContextMenu(int n)
{
    if (m_menu)
        m_menu->deleteLater();
    auto *menu = new QMenu(this);
    m_menu = menu;
    menu->setObjectName(QStringLiteral("ppmPhonesInfo"));
    setSelectedAccount(n);
    connect(menu, &QMenu::aboutToHide, this, [this] { setSelectedAccount(0); });

    const TIssa &issa = m_ctx.issas[n];
    const TPhoneSetting &setting = m_ctx.phones.row(n);
    TIssaUrlInfo entry;
    // On failure entry keeps its defaults, so the SMS and cabinet entries stay hidden.
    try {
        entry = m_ctx.catalogue.GetIssaUrlByPhoneID(m_ctx.phones, n);
    } catch (const SdmError &) {
        // An account of an unknown operator offers no operator pages.
    }
    // The query's phone number wins; the setting's number is used when it is empty, and services
    // are looked up by this login.
    const QString login = issa.PhoneNumber.isEmpty() ? setting.Number : issa.PhoneNumber;
    const QStringList copies = copyEntries(issa, setting.Alias);
    const QStringList sets = ParamSetNames(m_ctx.optionsIni);
    AccountMenuFacts f;
    f.busy = m_cycle && m_cycle->busy();
    f.smsPage = !entry.SMS_URL.isEmpty();
    f.description = !setting.ExSetup.PhoneDescription.isEmpty();
    f.copyEntries = !copies.isEmpty();
    f.cabinet = entry.GoToIssa.Enabled || !entry.LoginScript.isEmpty();
    f.errorText = !issa.ErrorMsg.isEmpty();
    f.pages = std::any_of(issa.Pages.begin(), issa.Pages.end(), [](const QString &p) { return !p.isEmpty(); });
    f.services = m_ctx.services && !login.isEmpty() && m_ctx.services->hasServices(login);
    f.paramSets = !sets.isEmpty();
    f.plugins = !m_plugins.isEmpty();

    const auto opener = [this](const std::function<void(int)> &g, int n, const QString &caption) {
        WindowOpeners::open(g ? std::function<void()>([g, n] { g(n); }) : std::function<void()>(), caption, this);
    };
    // Copy, Export, ParamSets and Plugins build submenus; the rest become plain actions. The
    // second switch connects actions that run something.
    for (const MenuEntryInfo &e : BalanceMenuEntries()) {
        const QString caption = QString::fromUtf8(e.caption);
        QAction *a = nullptr;
        switch (e.entry) {
        case MenuEntry::Copy: {
            QMenu *sub = addSubmenu(menu, e.objectName, caption);
            for (const QString &t : copies) {
                // A "-" entry becomes a separator, not a copyable text.
                if (t == QLatin1String("-"))
                    sub->addSeparator();
                else
                    onTriggered(sub->addAction(t), [t] { QGuiApplication::clipboard()->setText(t); });
            }
            a = sub->menuAction();
            break;
        }
        case MenuEntry::Export: {
            QMenu *sub = addSubmenu(menu, e.objectName, caption);
            QAction *all = sub->addAction(QStringLiteral("Экспорт всех телефонов"));
            all->setObjectName(QStringLiteral("miExportAll"));
            QAction *marked = sub->addAction(QStringLiteral("Только \"подсвеченные\" телефоны"));
            marked->setObjectName(QStringLiteral("miExportMarked"));
            // Both actions call the same export opener, differing only in onlyMarked.
            for (QAction *x : {all, marked}) {
                const bool onlyMarked = x == marked;
                onTriggered(x, [this, caption, onlyMarked] {
                    const auto &g = m_openers.export_;
                    WindowOpeners::open(g ? std::function<void()>([g, onlyMarked] { g(onlyMarked); })
                                          : std::function<void()>(),
                                        caption, this);
                });
            }
            a = sub->menuAction();
            break;
        }
        case MenuEntry::ParamSets: {
            QMenu *sub = addSubmenu(menu, e.objectName, caption);
            const QString current = m_ctx.optionsIni.readString(QStringLiteral("ParamSet"), QStringLiteral("Current"));
            for (const QString &name : sets) {
                QAction *x = sub->addAction(name);
                x->setCheckable(true);
                // The set stored as current is shown checked.
                x->setChecked(name == current);
                onTriggered(x, [this, name] { chooseParamSet(name); });
            }
            a = sub->menuAction();
            break;
        }
        case MenuEntry::Plugins: {
            QMenu *sub = addSubmenu(menu, e.objectName, caption);
            for (const InfoPlugin &p : m_plugins) {
                // run is copied so the action does not depend on m_plugins, which setInfoPlugins
                // can replace.
                const std::function<void(int)> run = p.run;
                onTriggered(sub->addAction(p.caption), [run, n] {
                    if (run)
                        run(n);
                });
            }
            a = sub->menuAction();
            break;
        }
        default:
            a = menu->addAction(caption);
            a->setObjectName(QString::fromLatin1(e.objectName));
            break;
        }
        // Hidden entries are still built, so the menu keeps its order and object names.
        a->setVisible(menuEntryShown(e.entry, f));
        switch (e.entry) {
        case MenuEntry::QueryOne:
            onTriggered(a, [this, n] {
                // m_cycle is checked when triggered, since setCycle may set or change it after the
                // menu was built.
                if (m_cycle)
                    m_cycle->RequestInformation(ModeOne, n);
            });
            break;
        case MenuEntry::QueryFromHere:
            onTriggered(a, [this, n] {
                if (m_cycle)
                    m_cycle->RequestInformation(ModeFromN, n);
            });
            break;
        case MenuEntry::Stop:
            onTriggered(a, [this] {
                if (m_cycle)
                    m_cycle->Stop();
            });
            break;
        case MenuEntry::History: onTriggered(a, [this, n] { openHistory(n); }); break;
        case MenuEntry::Sms: onTriggered(a, [=] { opener(m_openers.sms, n, caption); }); break;
        case MenuEntry::Description: onTriggered(a, [this, n] { showDescription(n); }); break;
        case MenuEntry::Cabinet: onTriggered(a, [=] { opener(m_openers.cabinet, n, caption); }); break;
        case MenuEntry::ErrorMessage:
            onTriggered(a, [this, n] { inform(queryErrorText(m_ctx.issas[n].ErrorMsg)); });
            break;
        case MenuEntry::LoadedPages: onTriggered(a, [=] { opener(m_openers.loadedPages, n, caption); }); break;
        case MenuEntry::Services: onTriggered(a, [=] { opener(m_openers.services, n, caption); }); break;
        case MenuEntry::OnlyMarked:
            // The check mirrors the option at build time; toggleOnlyMarked flips the option
            // itself.
            a->setCheckable(true);
            a->setChecked(m_ctx.options.columns.cbShowOnlySelectedPhones);
            onTriggered(a, [this] { toggleOnlyMarked(); });
            break;
        case MenuEntry::Find: onTriggered(a, [this] { openFind(); }); break;
        case MenuEntry::Copy:
        case MenuEntry::Export:
        case MenuEntry::ParamSets:
        case MenuEntry::Plugins: break;
        }
    }
    return menu;
}

// Turning the filter on needs some marked account, shown or not. The flag is saved and the grid
// rebuilt.
void BalanceTableWindow::toggleOnlyMarked()
{
    TColumnSet &cols = m_ctx.options.columns;
    // Turning the filter off is always allowed, or an emptied table could never come back.
    if (!cols.cbShowOnlySelectedPhones && !m_model->anyMarked()) {
        inform(QStringLiteral("\"Подсвеченных\" телефонов нет !"));
        return;
    }
    cols.cbShowOnlySelectedPhones = !cols.cbShowOnlySelectedPhones;
    m_ctx.optionsIni.writeBool(kHintSection, QStringLiteral("cbShowOnlySelectedPhones"), cols.cbShowOnlySelectedPhones);
    m_model->CreateGreed();
}

// Stores the chosen set as current, loads its columns, rebuilds, and brings the window forward.
void BalanceTableWindow::chooseParamSet(const QString &name)
{
    SetCurrentParamSet(m_ctx.optionsIni, name);
    m_ctx.options.ParamSetCurrent = name;
    m_ctx.options.columns = LoadParamSet(m_ctx.optionsIni, ParamSetSection(name));
    m_model->CreateGreed();
    show();
    raise();
}

// Created on first use, placed at the grid's top-left and starting from no previous match.
void BalanceTableWindow::openFind()
{
    if (!m_find) {
        m_find = new BalanceFindWindow(this);
        m_lastFoundRow = -1;
        m_find->move(m_grid->mapToGlobal(QPoint(0, 0)));
        connect(m_find, &BalanceFindWindow::findRequested, this,
                [this](const QString &t) { atBoundary(m_ctx, "TfrmPhonesInfo.FindInGrid", [&] { findNext(t); }); });
    }
    m_find->open();
}

// Searches the proxy, so it follows the sorted order shown, and passes the last match's row so the
// next call continues from there. A miss clears the highlight but keeps m_lastFoundRow.
bool BalanceTableWindow::findNext(const QString &text)
{
    const GridCell cell = findInTable(*m_proxy, text, m_lastFoundRow);
    if (!cell.found()) {
        m_delegate->setFoundCell(QModelIndex());
        m_grid->viewport()->update();
        // The notice is parented to the find window when it exists.
        inform(QStringLiteral("Не найдено!"), m_find ? static_cast<QWidget *>(m_find.data()) : this);
        return false;
    }
    m_lastFoundRow = cell.row;
    // Proxy coordinates, because the view and delegate work on the proxy.
    const QModelIndex index = m_proxy->index(cell.row, cell.column);
    m_delegate->setFoundCell(index);
    m_grid->scrollTo(index, QAbstractItemView::PositionAtTop);
    m_grid->viewport()->update();
    return true;
}

} // namespace sdm
