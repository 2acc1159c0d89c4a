/*
 * Builds three hidden settings pages, each a list above a row of buttons, and keeps their data in
 * m_lists. The widgets are redrawn from m_lists after each change. Removals and after-run check
 * boxes change m_lists directly. Adding an operator or info-window plug-in goes through
 * startAdding: it asks for a file, disables the add button, and merges the entry only if the
 * answer arrives before load() bumps m_generation. m_filling stops itemChanged from writing back
 * while the code itself sets after-run items, and dialogs are parented to whichever page is
 * visible.
 */
#include "face/settings/SetupPluginPages.h"

#include "face/Notice.h"
#include "face/settings/FormControls.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sdm {

namespace {

#ifdef Q_OS_WIN
// Space-separated wildcards spliced into the file-dialog filters below; on macOS both .dylib and
// .so are offered.
const QString kLibraryPattern = QStringLiteral("*.dll");
#elif defined(Q_OS_MACOS)
const QString kLibraryPattern = QStringLiteral("*.dylib *.so");
#else
const QString kLibraryPattern = QStringLiteral("*.so");
#endif

QString operatorFilter()
{
    // Operator plug-ins may also be .jssdm files; with the non-Windows, non-macOS pattern this
    // yields "Плагины (*.jssdm *.so);;Все файлы (*)", two filters split by ";;".
    return QStringLiteral("Плагины (*.jssdm ") + kLibraryPattern + QStringLiteral(");;Все файлы (*)");
}

QString infoWindowFilter()
{
    // Same shape without .jssdm, e.g. "Плагины (*.dll);;Все файлы (*)" on Windows.
    return QStringLiteral("Плагины (") + kLibraryPattern + QStringLiteral(");;Все файлы (*)");
}

QTreeWidget *namedTree(const QString &name, const QStringList &headers, QWidget *parent)
{
    // A flat single-selection tree used as a multi-column list; its object name lets it be found
    // by name, and the last column takes the spare width.
    auto *t = new QTreeWidget(parent);
    t->setObjectName(name);
    t->setRootIsDecorated(false);
    t->setHeaderLabels(headers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->header()->setStretchLastSection(true);
    return t;
}

// A page of a list above a row of buttons.
QWidget *listPage(const QString &name, QWidget *list, std::initializer_list<QPushButton *> buttons, QWidget *parent)
{
    // Reparents the list and buttons into the new page so they are destroyed with it; the list
    // gets all extra height (stretch 1) and the trailing stretch packs the buttons to the left.
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    page->hide();
    list->setParent(page);
    auto *v = new QVBoxLayout(page);
    v->addWidget(list, 1);
    auto *h = new QHBoxLayout;
    for (QPushButton *b : buttons) {
        b->setParent(page);
        h->addWidget(b);
    }
    h->addStretch();
    v->addLayout(h);
    return page;
}

int selectedRow(const QTreeWidget *tree)
{
    QTreeWidgetItem *item = tree->currentItem();
    // -1 when there is no current item or it is not selected, so a row that only holds focus is
    // never deleted.
    return item && item->isSelected() ? tree->indexOfTopLevelItem(item) : -1;
}

} // namespace

SetupPluginPages::SetupPluginPages(QString workDir, QString runner, QWidget *parent)
    : QObject(parent), m_workDir(std::move(workDir)), m_runner(std::move(runner))
{
    setObjectName(QStringLiteral("SetupPluginPages"));
    // The defaults open real dialogs and are set before the pages are built; callers may replace
    // them afterwards.
    chooseFile = [this](const QString &filter) {
        return QFileDialog::getOpenFileName(dialogParent(), QString(), m_workDir, filter);
    };
    ask = [this](const QString &question) {
        QWidget *owner = dialogParent();
        QMessageBox box(QMessageBox::Question, owner ? owner->window()->windowTitle() : QString(), question,
                        QMessageBox::Yes | QMessageBox::No, owner);
        box.setObjectName(QStringLiteral("questionBox"));
        return box.exec() == QMessageBox::Yes;
    };
    buildOperatorsPage();
    buildInfoWindowPage();
    buildAfterRunPage();
}

QWidget *SetupPluginPages::dialogParent() const
{
    // Dereferences every page pointer, so it may run only after the three build calls. When no
    // page is visible it falls back to the parent, which qobject_cast makes null if the parent is
    // not a widget.
    for (QWidget *page : {m_operatorsPage, m_infoWindowPage, m_afterRunPage})
        if (page->isVisible())
            return page;
    return qobject_cast<QWidget *>(parent());
}

void SetupPluginPages::message(const QString &text)
{
    m_lastMessage = text;
    QWidget *owner = dialogParent();
    ShowNotice(owner, QMessageBox::Warning, owner ? owner->window()->windowTitle() : QString(), text,
               QStringLiteral("messageBox"));
}

void SetupPluginPages::buildOperatorsPage()
{
    auto *parentWidget = qobject_cast<QWidget *>(parent());
    // Created without a parent; listPage reparents it into the page.
    m_operators = namedTree(QStringLiteral("lvOperatorPlugins"),
                            {QStringLiteral("Название"), QStringLiteral("Путь"), QStringLiteral("Код")}, nullptr);
    auto *add = NamedButton(QStringLiteral("bnAddOperatorPlugin"), QStringLiteral("Добавить"));
    auto *remove = NamedButton(QStringLiteral("bnDeleteOperatorPlugin"), QStringLiteral("Удалить"));
    auto *editor = NamedButton(QStringLiteral("bnCreateEditPlugin"), QStringLiteral("Создать / редактировать плагин"));
    m_operatorsPage = listPage(QStringLiteral("tsPluginsOperators"), m_operators, {add, remove, editor}, parentWidget);
    connect(add, &QPushButton::clicked, this, &SetupPluginPages::addOperator);
    // The selected row doubles as the vector index because fillOperators adds exactly one
    // top-level item per entry, in order.
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = selectedRow(m_operators);
        if (row < 0)
            return;
        m_lists.operators.erase(m_lists.operators.begin() + row);
        fillOperators();
    });
    connect(editor, &QPushButton::clicked, this, [this] {
        // An empty pluginEditor makes the button do nothing.
        if (pluginEditor)
            pluginEditor();
    });
}

void SetupPluginPages::buildInfoWindowPage()
{
    auto *parentWidget = qobject_cast<QWidget *>(parent());
    m_infoWindow = namedTree(QStringLiteral("lvInfoWindowPlugins"),
                             {QStringLiteral("Название"), QStringLiteral("Путь")}, nullptr);
    auto *add = NamedButton(QStringLiteral("bnAddInfoWindowPlugin"), QStringLiteral("Добавить"));
    auto *remove = NamedButton(QStringLiteral("bnDeleteInfoWindowPlugin"), QStringLiteral("Удалить"));
    m_infoWindowPage = listPage(QStringLiteral("tsPluginsInfoWindow"), m_infoWindow, {add, remove}, parentWidget);
    connect(add, &QPushButton::clicked, this, &SetupPluginPages::addInfoWindow);
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = selectedRow(m_infoWindow);
        if (row < 0)
            return;
        m_lists.infoWindow.erase(m_lists.infoWindow.begin() + row);
        fillInfoWindow();
    });
}

void SetupPluginPages::buildAfterRunPage()
{
    auto *parentWidget = qobject_cast<QWidget *>(parent());
    m_afterRun = new QListWidget;
    m_afterRun->setObjectName(QStringLiteral("clbAfterRunPlugins"));
    auto *add = NamedButton(QStringLiteral("bnAddAfterRunPlugin"), QStringLiteral("Добавить"));
    auto *edit = NamedButton(QStringLiteral("bnEditAfterRunPlugin"), QStringLiteral("Редактировать"));
    auto *remove = NamedButton(QStringLiteral("bnDeleteAfterRunPlugin"), QStringLiteral("Удалить"));
    m_afterRunPage = listPage(QStringLiteral("tsPluginsAfterRun"), m_afterRun, {add, edit, remove}, parentWidget);
    // Inserts relative to the current row (-1 when none) and refills the list, selecting the row
    // InsertAfterRunPlugin returns.
    connect(add, &QPushButton::clicked, this,
            [this] { fillAfterRun(InsertAfterRunPlugin(m_lists.afterRun, m_afterRun->currentRow())); });
    connect(remove, &QPushButton::clicked, this,
            [this] { fillAfterRun(RemoveAfterRunPlugin(m_lists.afterRun, m_afterRun->currentRow())); });
    connect(edit, &QPushButton::clicked, this, &SetupPluginPages::editSelectedAfterRun);
    connect(m_afterRun, &QListWidget::itemDoubleClicked, this, &SetupPluginPages::editSelectedAfterRun);
    connect(m_afterRun, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int row = m_afterRun->row(item);
        // Setting check states in fillAfterRun or editSelectedAfterRun also emits itemChanged.
        // m_filling skips those calls, so only user toggles write Active back. The bounds check
        // guards against an item with no matching entry.
        if (m_filling || row < 0 || row >= m_lists.afterRun.size())
            return;
        m_lists.afterRun[row].Active = item->checkState() == Qt::Checked;
    });
}

void SetupPluginPages::load(const PluginLists &lists)
{
    // An answer still on its way belongs to the lists shown before: it is dropped.
    ++m_generation;
    // A pending add would otherwise leave its button disabled for good, because its answer is now
    // dropped before it can re-enable the button.
    m_operatorsPage->findChild<QPushButton *>(QStringLiteral("bnAddOperatorPlugin"))->setEnabled(true);
    m_infoWindowPage->findChild<QPushButton *>(QStringLiteral("bnAddInfoWindowPlugin"))->setEnabled(true);
    m_lists = lists;
    fillOperators();
    fillInfoWindow();
    // -1 leaves no current row after a reload.
    fillAfterRun(-1);
}

void SetupPluginPages::fillOperators()
{
    // Rebuilt from scratch so each item's row keeps matching its vector index.
    m_operators->clear();
    for (const TPluginOperator &op : m_lists.operators)
        m_operators->addTopLevelItem(new QTreeWidgetItem(QStringList{op.Name, op.Path, op.ShortName}));
}

void SetupPluginPages::fillInfoWindow()
{
    m_infoWindow->clear();
    for (const TInfoWindowPlugin &p : m_lists.infoWindow)
        m_infoWindow->addTopLevelItem(new QTreeWidgetItem(QStringList{p.Name, p.Path}));
}

void SetupPluginPages::fillAfterRun(int select)
{
    // clear() and setCheckState emit itemChanged; the flag keeps those from rewriting m_lists.
    m_filling = true;
    m_afterRun->clear();
    for (const TPlugin &p : m_lists.afterRun) {
        auto *item = new QListWidgetItem(p.Name, m_afterRun);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(p.Active ? Qt::Checked : Qt::Unchecked);
    }
    m_afterRun->setCurrentRow(select);
    m_filling = false;
}

void SetupPluginPages::addOperator()
{
    // The entry is added to a copy first and joins the lists only when they are still the ones
    // it was asked for (and its removals since then stay).
    auto scratch = std::make_shared<std::vector<TPluginOperator>>();
    startAdding(
        m_operatorsPage, QStringLiteral("bnAddOperatorPlugin"), operatorFilter(),
        [this, scratch](const QString &file, const PluginQuestion &ask, PluginAddDone done) {
            *scratch = m_lists.operators;
            AddOperatorPlugin(this, *scratch, file, m_workDir, m_runner, ask, std::move(done));
        },
        [this, scratch] {
            // Appended to the live m_lists rather than replacing it with the copy, so removals
            // made while waiting are kept.
            m_lists.operators.push_back(scratch->back());
            fillOperators();
        });
}

void SetupPluginPages::addInfoWindow()
{
    // Same scheme as addOperator, for info-window entries.
    auto scratch = std::make_shared<std::vector<TInfoWindowPlugin>>();
    startAdding(
        m_infoWindowPage, QStringLiteral("bnAddInfoWindowPlugin"), infoWindowFilter(),
        [this, scratch](const QString &file, const PluginQuestion &ask, PluginAddDone done) {
            *scratch = m_lists.infoWindow;
            AddInfoWindowPlugin(this, *scratch, file, m_workDir, m_runner, ask, std::move(done));
        },
        [this, scratch] {
            m_lists.infoWindow.push_back(scratch->back());
            fillInfoWindow();
        });
}

void SetupPluginPages::startAdding(
    QWidget *page, const QString &buttonName, const QString &filter,
    const std::function<void(const QString &, const PluginQuestion &, PluginAddDone)> &add,
    const std::function<void()> &added)
{
    // An empty name means the dialog was cancelled: nothing is disabled and no signal is emitted.
    const QString file = chooseFile(filter);
    if (file.isEmpty())
        return;
    // A library answers in the background; the button waits for it.
    auto *button = page->findChild<QPushButton *>(buttonName);
    // Stays disabled until the done callback or load() re-enables it, which blocks a second add on
    // this page meanwhile.
    button->setEnabled(false);
    // Compared in the callback; a load() in between makes the two differ, and the answer is
    // dropped.
    const int generation = m_generation;
    add(
        file,
        [this](const QString &q) {
            // Recorded so lastMessage() reports the question too, then passed to the replaceable
            // ask.
            m_lastMessage = q;
            return ask(q);
        },
        [this, button, added, generation](const PluginAddOutcome &r) {
            // A stale answer returns before touching the lists or emitting pluginAdded; load() has
            // already re-enabled the button.
            if (generation != m_generation)
                return;
            button->setEnabled(true);
            if (r.added)
                added();
            if (!r.message.isEmpty())
                message(r.message);
            // Emitted for every answer of the current generation, whether the entry was added,
            // refused or declined.
            Q_EMIT pluginAdded();
        });
}

void SetupPluginPages::editSelectedAfterRun()
{
    const int row = m_afterRun->currentRow();
    // Editing is optional: with no editAfterRun set, the button and double-click do nothing.
    if (row < 0 || row >= m_lists.afterRun.size() || !editAfterRun)
        return;
    // The dialog edits the entry inside m_lists directly; false means nothing changed, so the item
    // is left as it is.
    if (!editAfterRun(m_lists.afterRun[row], m_afterRunPage))
        return;
    // In place: this may run inside the list's own double-click signal.
    m_filling = true;
    QListWidgetItem *item = m_afterRun->item(row);
    item->setText(m_lists.afterRun[row].Name);
    // setText and setCheckState both emit itemChanged; with m_filling set, the handler skips those
    // calls.
    item->setCheckState(m_lists.afterRun[row].Active ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

} // namespace sdm
