/*
 * Builds the balance-history window: an account list beside pages for the settings, the chosen
 * account's table, four charts and database upkeep. Choosing an account or changing a setting
 * marks the loaded rows and built charts stale (settingsChanged), and pageShown then reloads or
 * redraws only what the open page needs. Reads and the clean-up run off the GUI thread through
 * QFutureWatcher; the counters m_tableRead and m_periodRead let a late answer to an older request
 * be dropped, while m_reading and m_cleaning drive the busy bar and the locked controls.
 * ShowHistoryForPhone reuses a visible window and makes one only when none is open.
 */
#include "face/history/HistoryWindow.h"

#include "accounts/DisplayFormat.h"
#include "accounts/WindowPlacement.h"
#include "app/AppContext.h"
#include "app/RequestCycle.h"
#include "face/Notice.h"
#include "face/WindowPlace.h"
#include "face/history/ChartView.h"
#include "face/history/HistoryCharts.h"
#include "face/history/HistoryTableModel.h"
#include "report/BalanceExport.h"
#include "report/HistoryBackground.h"
#include "util/SdmError.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

namespace sdm {

namespace {

// The options section under which the window's place is restored and saved.
const QString kSection = QStringLiteral("History Form");

// A navy line along the top of each row that starts a new day.
class DayLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The line is drawn over the normal painting, so the selection colour does not cover it;
        // save and restore keep the pen from reaching the next cell.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.data(HistoryTableModel::DayStartRole).toBool()) {
            painter->save();
            painter->setPen(QColor(0, 0, 128));
            painter->drawLine(option.rect.topLeft(), option.rect.topRight());
            painter->restore();
        }
    }
};

QLineEdit *numberEdit(const QString &name, const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    // Only whole numbers from 0 to 999999 can be typed, but an empty field is still possible,
    // which numberOr answers with its fallback.
    e->setValidator(new QIntValidator(0, 999999, e));
    e->setMaximumWidth(60);
    return e;
}

QRadioButton *radio(const QString &name, const QString &caption, QWidget *parent)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    return r;
}

int numberOr(const QLineEdit *e, int fallback)
{
    bool ok = false;
    const int n = e->text().trimmed().toInt(&ok);
    // Any text that is not a whole number gives the fallback: an empty field with fallback 50
    // gives 50, while " 7 " gives 7.
    return ok ? n : fallback;
}

} // namespace

// Qt::Window makes this a top-level window even with a parent. The options are read in the member
// initialiser because every build function below takes its starting values from m_opts.
TfrmHistoryPhone::TfrmHistoryPhone(AppContext &ctx, QWidget *parent, RequestCycle *cycle)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_cycle(cycle), m_opts(LoadHistoryFormOptions(ctx.optionsIni))
{
    setObjectName(QStringLiteral("frmHistoryPhone"));
    setWindowTitle(QStringLiteral("История запросов"));
    // Closing deletes the window, and the destructor then writes its settings.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *outer = new QVBoxLayout(this);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("lblPhone"));
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    outer->addWidget(m_header);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    m_status->hide();
    outer->addWidget(m_status);
    m_busyBar = new QProgressBar(this);
    m_busyBar->setObjectName(QStringLiteral("pbBusy"));
    m_busyBar->setRange(0, 0); // how long the database takes is not known
    m_busyBar->setTextVisible(false);
    m_busyBar->hide();
    outer->addWidget(m_busyBar);

    auto *body = new QHBoxLayout;
    outer->addLayout(body, 1);
    m_phones = new QListWidget(this);
    m_phones->setObjectName(QStringLiteral("lbPhones"));
    m_phones->setMaximumWidth(260);
    // The list rows follow m_accounts in order; currentRowChanged finds the account by row index,
    // and the account number is also kept in UserRole.
    m_accounts = MonitoredHistoryAccounts(ctx.phones, ctx.issas);
    for (const HistoryAccountEntry &a : m_accounts) {
        auto *item = new QListWidgetItem(QStringLiteral("%1. %2").arg(a.n).arg(a.caption), m_phones);
        item->setData(Qt::UserRole, a.n);
    }
    // Wide enough for the accounts' names; the pages take the rest.
    m_phones->setMinimumWidth(qMin(260, m_phones->sizeHintForColumn(0) + 24));
    body->addWidget(m_phones);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcHistory"));
    body->addWidget(m_pages, 1);

    // The tabs are added in this order, and the page constants compared with tab indices rely on
    // it; pageShown, for instance, treats every index from DynamicsPage to PeriodPage as a chart
    // page.
    buildSettingsPage();
    buildTablePage();
    buildChartPages();
    buildManagementPage();

    connect(m_phones, &QListWidget::currentRowChanged, this, [this](int row) {
        // A cleared list reports -1, which is ignored.
        if (row < 0 || row >= int(m_accounts.size()))
            return;
        m_account = m_accounts[row].n;
        m_header->setText(QStringLiteral("Телефон ") + m_accounts[row].caption);
        // On the settings and management pages settingsChanged shows nothing, so pageShown is
        // called too; on the other pages this second call finds the page already loaded or built
        // and adds nothing.
        settingsChanged();
        pageShown(m_pages->currentIndex());
    });
    connect(m_pages, &QTabWidget::currentChanged, this, &TfrmHistoryPhone::pageShown);
    restorePlacement();
    m_pages->setCurrentIndex(SettingsPage);
}

// The settings are written while the controls still exist: child widgets are deleted only after
// this destructor body has run.
TfrmHistoryPhone::~TfrmHistoryPhone() { savePlacementAndSettings(); }

void TfrmHistoryPhone::buildSettingsPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    // The saved mode decides which radio starts checked; any mode other than All or LastDays
    // checks the last-requests radio.
    const HistoryPeriod p = HistoryPeriodFromOptions(m_opts);

    m_rbLastRequest = radio(QStringLiteral("rbShowLastRequest"), QStringLiteral("Последние запросы:"), page);
    m_edLastRequest = numberEdit(QStringLiteral("edLastRequest"), m_opts.edLastRequest, page);
    m_rbLastDays = radio(QStringLiteral("rbShowLastDays"), QStringLiteral("Запросы за"), page);
    m_edLastDays = numberEdit(QStringLiteral("edLastDays"), m_opts.edLastDays, page);
    m_rbAll = radio(QStringLiteral("rbShowAll"), QStringLiteral("Полная история"), page);
    auto *periodGroup = new QButtonGroup(page);
    for (QRadioButton *r : {m_rbLastRequest, m_rbLastDays, m_rbAll})
        periodGroup->addButton(r);
    (p.mode == HistoryRowsMode::All        ? m_rbAll
     : p.mode == HistoryRowsMode::LastDays ? m_rbLastDays
                                           : m_rbLastRequest)
        ->setChecked(true);

    auto row = [&](QWidget *a, QWidget *b, const QString &after) {
        auto *h = new QHBoxLayout;
        h->addWidget(a);
        if (b)
            h->addWidget(b);
        if (!after.isEmpty())
            h->addWidget(new QLabel(after, page));
        h->addStretch();
        v->addLayout(h);
    };
    row(m_rbLastRequest, m_edLastRequest, QString());
    row(m_rbLastDays, m_edLastDays, QStringLiteral("дней"));
    row(m_rbAll, nullptr, QString());
    m_onlyLastPerDay = new QCheckBox(QStringLiteral("Только последнее значение за день."), page);
    m_onlyLastPerDay->setObjectName(QStringLiteral("ShowOnlyLastPerDay"));
    m_onlyLastPerDay->setChecked(m_opts.ShowOnlyLastPerDay);
    v->addWidget(m_onlyLastPerDay);

    m_rbRecompute = radio(QStringLiteral("rbCalcRealAverage"), QStringLiteral("Расчитывать заново за"), page);
    m_averageDays = new QSpinBox(page);
    m_averageDays->setObjectName(QStringLiteral("RealAverageDays"));
    m_averageDays->setRange(1, 3650);
    m_averageDays->setValue(m_opts.RealAverageDays);
    m_rbFromBase = radio(QStringLiteral("rbAverageFromBase"), QStringLiteral("Из базы данных истории"), page);
    auto *averageGroup = new QButtonGroup(page);
    averageGroup->addButton(m_rbRecompute);
    averageGroup->addButton(m_rbFromBase);
    (m_opts.CalcRealAverage ? m_rbRecompute : m_rbFromBase)->setChecked(true);
    row(m_rbRecompute, m_averageDays, QStringLiteral("дней"));
    row(m_rbFromBase, nullptr, QString());
    v->addStretch();

    // Only the button turned on reacts, so switching between two radios refreshes once, not twice.
    for (QRadioButton *r : {m_rbLastRequest, m_rbLastDays, m_rbAll, m_rbRecompute, m_rbFromBase})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                settingsChanged();
        });
    // textEdited rather than textChanged: only the user's typing counts, not text set in code.
    for (QLineEdit *e : {m_edLastRequest, m_edLastDays})
        connect(e, &QLineEdit::textEdited, this, &TfrmHistoryPhone::settingsChanged);
    connect(m_onlyLastPerDay, &QCheckBox::toggled, this, &TfrmHistoryPhone::settingsChanged);
    // Each arrow step or typed digit counts as a settings change and marks everything stale.
    connect(m_averageDays, &QSpinBox::valueChanged, this, &TfrmHistoryPhone::settingsChanged);
    m_pages->addTab(page, QStringLiteral("Настройка"));
}

void TfrmHistoryPhone::buildTablePage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    m_model = new HistoryTableModel(this);
    m_view = new QTableView(page);
    m_view->setObjectName(QStringLiteral("sgHistory"));
    m_view->setModel(m_model);
    // The delegate is parented to the view and lives as long as it does; it reads DayStartRole to
    // draw the day lines.
    m_view->setItemDelegate(new DayLineDelegate(m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are one text line high plus a little room.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex at = m_view->indexAt(pos);
        if (!at.isValid())
            return;
        // A right click outside the selection selects that row alone, so the menu acts only on
        // rows shown as selected; a click inside keeps the selection.
        if (!m_view->selectionModel()->isRowSelected(at.row(), QModelIndex()))
            m_view->selectRow(at.row());
        const HistoryTableRow &r = table().rows[at.row()];
        QMenu menu(this);
        const int n = m_view->selectionModel()->selectedRows().size();
        // With several rows selected the caption carries their count; with one it names the row's
        // date and time.
        const QString caption = n > 1
                                    ? QStringLiteral("Удалить выбранные записи (%1)").arg(n)
                                    : QStringLiteral("Удалить запись: ") + r.when.toString(QStringLiteral("dd.MM.yyyy"))
                                          + QLatin1Char(' ') + r.when.toString(QStringLiteral("HH:mm:ss"));
        menu.addAction(caption, this, &TfrmHistoryPhone::deleteSelectedRows);
        menu.exec(m_view->viewport()->mapToGlobal(pos));
    });
    v->addWidget(m_view, 1);
    m_export = new QPushButton(QStringLiteral("Экспортировать историю в Excel или TXT"), page);
    m_export->setObjectName(QStringLiteral("btExport"));
    connect(m_export, &QPushButton::clicked, this, &TfrmHistoryPhone::exportTable);
    auto *h = new QHBoxLayout;
    h->addWidget(m_export);
    h->addStretch();
    v->addLayout(h);
    m_pages->addTab(page, QStringLiteral("Выбранный: таблица"));
}

void TfrmHistoryPhone::buildChartPages()
{
    // Builds one chart page and returns its view and layout. labels points at the m_opts field
    // that keeps this page's label setting, so toggling it both redraws and is saved on closing;
    // index is the page's tab index.
    auto chartPage = [this](const QString &name, const QString &caption, QWidget *extra, bool *labels, int index) {
        auto *page = new QWidget;
        auto *v = new QVBoxLayout(page);
        auto *view = new ChartView(page);
        view->setObjectName(name);
        auto *tools = new QHBoxLayout;
        // The left button zooms into a rectangle or pans the chart, one at a time.
        auto *zoom = new QPushButton(QStringLiteral("Масштаб"), page);
        zoom->setObjectName(name + QStringLiteral("Zoom"));
        auto *pan = new QPushButton(QStringLiteral("Сдвиг"), page);
        pan->setObjectName(name + QStringLiteral("Pan"));
        auto *drag = new QButtonGroup(page);
        for (QPushButton *b : {zoom, pan}) {
            b->setCheckable(true);
            drag->addButton(b);
        }
        zoom->setChecked(true);
        // Only the pan button's toggle is watched: in the exclusive group, checking zoom unchecks
        // pan, which arrives here as false.
        connect(pan, &QPushButton::toggled, view,
                [view](bool on) { view->setDrag(on ? ChartView::Drag::Pan : ChartView::Drag::Zoom); });
        auto *whole = new QPushButton(QStringLiteral("Показать всё"), page);
        connect(whole, &QPushButton::clicked, view, [view] {
            if (view->chart())
                view->chart()->zoomReset();
        });
        auto *copy = new QPushButton(QStringLiteral("Копировать"), page);
        // grab() copies the view as it looks now, with any zoom or pan applied.
        connect(copy, &QPushButton::clicked, view, [view] { QGuiApplication::clipboard()->setPixmap(view->grab()); });
        auto *save = new QPushButton(QStringLiteral("Сохранить..."), page);
        connect(save, &QPushButton::clicked, view, [view] {
            const QString file = QFileDialog::getSaveFileName(view, QString(), QString(), QStringLiteral("*.bmp"));
            // The file always ends in .bmp: "graph" becomes "graph.bmp", while "graph.BMP" stays
            // as typed.
            if (!file.isEmpty())
                view->grab().save(
                    file.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive) ? file : file + QStringLiteral(".bmp"),
                    "BMP");
        });
        auto *showLabels = new QPushButton(QStringLiteral("Подписи значений"), page);
        showLabels->setObjectName(name + QStringLiteral("Labels"));
        showLabels->setCheckable(true);
        showLabels->setChecked(*labels);
        connect(showLabels, &QPushButton::toggled, this, [this, labels, index](bool on) {
            *labels = on;
            // The open page is redrawn at once; any other page is only marked stale and redraws
            // when it is shown.
            if (m_pages->currentIndex() == index)
                buildChart(index);
            else
                m_chartBuilt[index] = false;
        });
        for (QPushButton *b : {zoom, pan, whole, showLabels, copy, save})
            tools->addWidget(b);
        if (extra)
            tools->addWidget(extra);
        tools->addStretch();
        v->addLayout(tools);
        v->addWidget(view, 1);
        m_pages->addTab(page, caption);
        return std::make_pair(view, v);
    };
    m_dynamics = chartPage(QStringLiteral("chDynamics"), QStringLiteral("Выбранный: динамика"), nullptr,
                           &m_opts.ShowLabels_One, DynamicsPage)
                     .first;

    auto *dayChoice = new QWidget;
    auto *dh = new QHBoxLayout(dayChoice);
    dh->setContentsMargins(0, 0, 0, 0);
    m_daysBalance = radio(QStringLiteral("Days_Balance"), QStringLiteral("Баланс"), dayChoice);
    m_daysMinutes = radio(QStringLiteral("Days_Minutes"), QStringLiteral("Минуты"), dayChoice);
    (m_opts.Days_Minutes && !m_opts.Days_Balance ? m_daysMinutes : m_daysBalance)->setChecked(true);
    dh->addWidget(m_daysBalance);
    dh->addWidget(m_daysMinutes);
    // One radio's signal is enough: any switch between the two toggles the minutes radio, and each
    // toggle redraws the days chart.
    connect(m_daysMinutes, &QRadioButton::toggled, this, [this] { buildChart(DaysPage); });
    m_days = chartPage(QStringLiteral("chDays"), QStringLiteral("Выбранный: расход по дням"), dayChoice,
                       &m_opts.ShowLabels_Days, DaysPage)
                 .first;

    m_current = chartPage(QStringLiteral("chCurrent"), QStringLiteral("Все: текущий баланс"), nullptr,
                          &m_opts.ShowLabels_Current, CurrentPage)
                    .first;

    auto *pieBar = new QPushButton(QStringLiteral("Столбчатая/круговая диаграмма"));
    pieBar->setObjectName(QStringLiteral("btPieBar"));
    connect(pieBar, &QPushButton::clicked, this, [this] {
        // Flips between bars and pie; buildChart redraws from m_spent when it is fresh and reads
        // the sums again otherwise.
        m_periodAsPie = !m_periodAsPie;
        buildChart(PeriodPage);
    });
    auto period = chartPage(QStringLiteral("chPeriod"), QStringLiteral("Все: расход за период"), pieBar,
                            &m_opts.ShowLabels_All, PeriodPage);
    m_period = period.first;
    m_pointed = new QLabel;
    m_pointed->setObjectName(QStringLiteral("lblPointed"));
    // The text for the account under the pointer sits below the period chart.
    period.second->addWidget(m_pointed);
}

void TfrmHistoryPhone::buildManagementPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    m_managementControls = new QWidget(page);
    auto *controls = m_managementControls;
    auto *cv = new QVBoxLayout(controls);
    cv->setContentsMargins(0, 0, 0, 0);
    m_rbDeleteAll = radio(QStringLiteral("rbDeleteAll"), QStringLiteral("Удалить всю историю"), controls);
    m_rbKeepDays = radio(QStringLiteral("rbKeepDays"), QStringLiteral("Оставить данные только за последние"), controls);
    // Keeping the last days is the starting choice, with 365 in the field.
    m_rbKeepDays->setChecked(true);
    m_edKeepDays = numberEdit(QStringLiteral("edKeepDays"), QStringLiteral("365"), controls);
    cv->addWidget(m_rbDeleteAll);
    auto *h = new QHBoxLayout;
    h->addWidget(m_rbKeepDays);
    h->addWidget(m_edKeepDays);
    h->addWidget(new QLabel(QStringLiteral("дней"), controls));
    h->addStretch();
    cv->addLayout(h);
    auto *clear = new QPushButton(QStringLiteral("Очистить базу данных с историей баланса"), controls);
    clear->setObjectName(QStringLiteral("btClearBase"));
    connect(clear, &QPushButton::clicked, this, &TfrmHistoryPhone::clearDatabase);
    auto *ch = new QHBoxLayout;
    ch->addWidget(clear);
    ch->addStretch();
    cv->addLayout(ch);
    v->addWidget(controls);
    m_info = new QLabel(page);
    m_info->setObjectName(QStringLiteral("lblInfo"));
    showProgramInfo();
    v->addWidget(m_info);
    v->addStretch();
    m_pages->addTab(page, QStringLiteral("Управление"));
}

void TfrmHistoryPhone::restorePlacement()
{
    // A default size, applied before the saved place is restored.
    resize(900, 600);
    RestoreWindowPlace(this, m_ctx.optionsIni, kSection);
}

void TfrmHistoryPhone::savePlacementAndSettings()
{
    // The period is saved by name: ShowLastDays, ShowAll, or ShowLastRequest when neither of those
    // is checked.
    m_opts.Period = m_rbLastDays->isChecked() ? QStringLiteral("ShowLastDays")
                    : m_rbAll->isChecked()    ? QStringLiteral("ShowAll")
                                              : QStringLiteral("ShowLastRequest");
    m_opts.edLastDays = m_edLastDays->text();
    m_opts.edLastRequest = m_edLastRequest->text();
    m_opts.ShowOnlyLastPerDay = m_onlyLastPerDay->isChecked();
    m_opts.CalcRealAverage = m_rbRecompute->isChecked();
    m_opts.RealAverageDays = m_averageDays->value();
    m_opts.Days_Balance = m_daysBalance->isChecked();
    m_opts.Days_Minutes = m_daysMinutes->isChecked();
    try {
        SaveHistoryFormOptions(m_ctx.optionsIni, m_opts, !m_rbAll->isChecked());
        const TWindowState state = isMaximized()   ? TWindowState::Maximized
                                   : isMinimized() ? TWindowState::Minimized
                                                   : TWindowState::Normal;
        SaveWindowPosition(m_ctx.optionsIni, kSection, geometry(), state);
    } catch (...) {
        m_ctx.log(QStringLiteral("Неожиданная ошибка: ") + currentExceptionMessage(), true);
    }
}

HistoryPeriod TfrmHistoryPhone::period() const
{
    HistoryPeriod p;
    p.onlyLastPerDay = m_onlyLastPerDay->isChecked();
    // The full history has no count; unreadable numbers fall back to 2 days or 50 requests.
    if (m_rbAll->isChecked()) {
        p.mode = HistoryRowsMode::All;
        p.count = 0;
    } else if (m_rbLastDays->isChecked()) {
        p.mode = HistoryRowsMode::LastDays;
        p.count = numberOr(m_edLastDays, 2);
    } else {
        p.mode = HistoryRowsMode::LastRequests;
        p.count = numberOr(m_edLastRequest, 50);
    }
    return p;
}

const HistoryTable &TfrmHistoryPhone::table() const { return m_model->table(); }

QString TfrmHistoryPhone::statusText() const { return m_status->isHidden() ? QString() : m_status->text(); }

void TfrmHistoryPhone::openFor(int n)
{
    // An n that no account has, 0 included, leaves row 0; the last match wins if numbers repeat.
    int row = 0;
    for (std::size_t i = 0; i < m_accounts.size(); ++i)
        if (m_accounts[i].n == n)
            row = int(i);
    // An account number above 0 opens its table; otherwise the current-balance chart of all
    // accounts opens.
    m_pages->setCurrentIndex(n > 0 ? TablePage : CurrentPage);
    // setCurrentRow emits nothing when the row is already current, so the page is refreshed by
    // hand then; an empty list goes the same way.
    if (row < m_phones->count()) {
        if (m_phones->currentRow() == row)
            pageShown(m_pages->currentIndex());
        m_phones->setCurrentRow(row);
    } else {
        pageShown(m_pages->currentIndex());
    }
}

void TfrmHistoryPhone::settingsChanged()
{
    // Marks the rows, the period sums and every chart stale; only a data page reloads at once,
    // while the settings and management pages wait until a data page is shown.
    m_loaded = false;
    m_spentFresh = false;
    std::fill(std::begin(m_chartBuilt), std::end(m_chartBuilt), false);
    if (m_pages->currentIndex() != SettingsPage && m_pages->currentIndex() != ManagementPage)
        pageShown(m_pages->currentIndex());
}

void TfrmHistoryPhone::showProgramInfo()
{
    m_info->setText(QStringLiteral("Программа запущена: %1\nЗагружено страниц с момента запуска: %2")
                        .arg(formatDateTimeRu(m_ctx.startTime), formatN(m_ctx.loadedPages, 0)));
}

void TfrmHistoryPhone::pageShown(int index)
{
    if (index == ManagementPage)
        showProgramInfo(); // rounds go on while the window is open
    // Only the table, dynamics and days pages use the chosen account's rows; the current and
    // period charts read other sources.
    if (index == TablePage || index == DynamicsPage || index == DaysPage)
        ensureLoaded();
    // The account's charts follow when its rows arrive.
    if (index >= DynamicsPage && index <= PeriodPage && !m_chartBuilt[index])
        buildChart(index);
}

void TfrmHistoryPhone::ensureLoaded()
{
    // No read during a clean-up, since its rows could be from before it; cleanEnded calls
    // settingsChanged, which reloads.
    if (!m_loaded && !m_cleaning)
        FillInfo();
}

void TfrmHistoryPhone::updateBusy()
{
    const bool on = busy();
    m_busyBar->setVisible(on);
    // The list, the settings page, the table, the export button and the upkeep controls are locked
    // while busy, so no settings change or new clean-up starts on top of a running one; the chart
    // pages stay usable.
    for (QWidget *w : {static_cast<QWidget *>(m_phones), m_pages->widget(SettingsPage), static_cast<QWidget *>(m_view),
                       static_cast<QWidget *>(m_export), m_managementControls})
        w->setEnabled(!on);
}

void TfrmHistoryPhone::showStatus(const QString &text, bool error)
{
    m_status->setText(text);
    m_status->setStyleSheet(error ? QStringLiteral("color: #b00000") : QString());
    // An empty text hides the label, and statusText then reports nothing.
    m_status->setVisible(!text.isEmpty());
}

void TfrmHistoryPhone::showError(const QString &text)
{
    showStatus(text, true);
    ShowNotice(this, QMessageBox::Critical, windowTitle(), text);
}

void TfrmHistoryPhone::askThen(const QString &text, const std::function<void()> &onYes)
{
    // The box deletes itself after closing; No is the default, so pressing Enter does not confirm.
    auto *box = new QMessageBox(QMessageBox::Question, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("confirmBox"));
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not exec(): the window keeps reacting to the program while the question is open.
    connect(box, &QMessageBox::finished, this, [box, onYes] {
        // Only a click on Yes runs the action; Escape or closing the box counts as No.
        if (box->clickedButton() == box->button(QMessageBox::Yes))
            onYes();
    });
    box->open();
}

void TfrmHistoryPhone::FillInfo()
{
    // m_loaded is set first, so a failed or empty read is not retried until settingsChanged clears
    // it.
    m_loaded = true;
    m_spentFresh = false; // rows may have gone
    std::fill(std::begin(m_chartBuilt), std::end(m_chartBuilt), false);
    const HistoryPeriod p = period();
    m_header->setText(m_account > 0
                          ? QStringLiteral("Телефон ") + HistoryDisplayName(m_ctx.phones, m_ctx.issas, m_account)
                                + HistoryPeriodCaption(p)
                          : QString());
    // Each read gets a new number, and an answer whose number no longer matches m_tableRead is
    // dropped: with reads 4 and 5 started, only the answer to 5 is shown.
    const int read = ++m_tableRead;
    m_reading = false;
    if (!m_ctx.history) {
        // Without the history store the table is emptied and the reason stays in the status line.
        m_model->setTable({}, p.onlyLastPerDay);
        updateBusy();
        showStatus(QStringLiteral("История баланса не ведётся: база данных истории не открыта."), true);
        return;
    }
    // No account chosen yet, so there is nothing to read.
    if (m_account <= 0) {
        updateBusy();
        return;
    }
    m_reading = true;
    updateBusy();
    showStatus(QStringLiteral("Загрузка истории..."), false);
    auto *watcher = new QFutureWatcher<HistoryTableAnswer>(this);
    // p is captured so the answer is shown with the per-day setting it was read for, even if the
    // check box changed since.
    connect(watcher, &QFutureWatcher<HistoryTableAnswer>::finished, this, [this, watcher, read, p] {
        watcher->deleteLater();
        if (read != m_tableRead)
            return; // the account or the period changed meanwhile
        m_reading = false;
        // takeResult moves the table out of the future, which is not read again.
        HistoryTableAnswer answer = watcher->future().takeResult();
        if (!answer.error.isEmpty()) {
            m_model->setTable({}, p.onlyLastPerDay);
            updateBusy();
            showError(QStringLiteral("TfrmHistoryPhone.FillInfo -- > ") + answer.error);
            return;
        }
        showTable(std::move(answer.table), p.onlyLastPerDay);
    });
    watcher->setFuture(ReadHistoryTable(m_ctx.history->config(), m_ctx.phones.row(m_account).Number, p,
                                        {m_rbRecompute->isChecked(), m_averageDays->value()}, m_ctx.now()));
}

void TfrmHistoryPhone::showTable(HistoryTable t, bool onlyLastPerDay)
{
    m_model->setTable(std::move(t), onlyLastPerDay);
    // Columns the table marks invisible are hidden; widths are fitted to the contents, then two
    // columns get fixed widths.
    for (int c = 0; c < kHistoryColumnCount; ++c)
        m_view->setColumnHidden(c, !table().columnVisible[c]);
    m_view->resizeColumnsToContents();
    m_view->setColumnWidth(int(HistoryTableColumn::UslugiOn), 80);
    m_view->setColumnWidth(int(HistoryTableColumn::TarifPlan), 120);
    // After a deletion the scroll position saved in m_keepTop is applied once; -1 marks it as
    // used.
    if (m_keepTop >= 0)
        m_view->verticalScrollBar()->setValue(std::exchange(m_keepTop, -1));
    updateBusy();
    if (table().rows.empty())
        showStatus(QStringLiteral("История по выбранному телефону не найдена!"), true);
    else
        showStatus(QString(), false);
    // The open chart page is drawn now that the rows are here, since buildChart skipped it while
    // m_reading was set.
    pageShown(m_pages->currentIndex());
}

void TfrmHistoryPhone::setChart(QChartView *view, QChart *chart)
{
    QChart *old = view->chart();
    view->setChart(chart);
    // QChartView keeps an empty chart of its own until the first one is set.
    if (old && old != chart)
        delete old;
}

void TfrmHistoryPhone::buildChart(int page)
{
    if ((page == DynamicsPage || page == DaysPage) && m_reading)
        return; // drawn when the rows arrive
    // Marked built before drawing; the period page clears the mark again when its read fails.
    m_chartBuilt[page] = true;
    switch (page) {
    case DynamicsPage:
        setChart(m_dynamics, DynamicsChart(BuildDynamics(table(), numberOr(m_edLastDays, 2)), m_opts.ShowLabels_One));
        break;
    case DaysPage: {
        const bool minutes = m_daysMinutes->isChecked();
        const DailyBars bars
            = BuildDailyBars(table(), minutes ? HistoryTableColumn::Minutes : HistoryTableColumn::Balance);
        setChart(m_days, DailyChart(bars, minutes, m_opts.ShowLabels_Days));
        break;
    }
    case CurrentPage:
        setChart(m_current,
                 CurrentBalanceChart(CurrentBalanceBars(m_ctx.phones, m_ctx.issas), m_opts.ShowLabels_Current));
        break;
    case PeriodPage:
        // The period sums are read only when stale; bar/pie switches and label toggles redraw from
        // m_spent.
        if (m_spentFresh)
            drawPeriodChart();
        else
            readPeriodSpending();
        break;
    default: break;
    }
}

void TfrmHistoryPhone::readPeriodSpending()
{
    m_pointed->clear();
    // Without the history store the period page stays empty.
    if (!m_ctx.history)
        return;
    QStringList numbers;
    for (const HistoryAccountEntry &a : m_accounts)
        numbers << a.number;
    // Only the last-days mode limits the period, with 30 days when the field is unreadable; every
    // other mode passes 0.
    const int days = m_rbLastDays->isChecked() ? numberOr(m_edLastDays, 30) : 0;
    const int read = ++m_periodRead;
    m_pointed->setStyleSheet(QString());
    m_pointed->setText(QStringLiteral("Подсчёт расхода за период..."));
    auto *watcher = new QFutureWatcher<PeriodSpendingAnswer>(this);
    connect(watcher, &QFutureWatcher<PeriodSpendingAnswer>::finished, this, [this, watcher, read] {
        watcher->deleteLater();
        if (read != m_periodRead)
            return; // the period changed meanwhile; a newer read is under way
        m_pointed->clear();
        const PeriodSpendingAnswer answer = watcher->result();
        if (!answer.error.isEmpty()) {
            // The page is left unbuilt, so showing it again retries the read.
            m_chartBuilt[PeriodPage] = false;
            showError(QStringLiteral("TfrmHistoryPhone.ShowAll -- > ") + answer.error);
            return;
        }
        m_spent = PeriodSpending(m_accounts, answer.spent);
        m_spentFresh = true;
        drawPeriodChart();
    });
    watcher->setFuture(ReadPeriodSpending(m_ctx.history->config(), numbers, days, m_ctx.now()));
}

void TfrmHistoryPhone::drawPeriodChart()
{
    m_pointed->clear();
    // Hovering a slice pulls it out and shows that account's text; i indexes m_spent, which the
    // slices were built from in the same order.
    if (m_periodAsPie) {
        QChart *chart = PeriodPieChart(m_spent, m_opts.ShowLabels_All);
        auto *pie = qobject_cast<QPieSeries *>(chart->series().constFirst());
        const QList<QPieSlice *> slices = pie->slices();
        for (int i = 0; i < slices.size(); ++i)
            connect(slices[i], &QPieSlice::hovered, this, [this, i, s = slices[i]](bool on) {
                s->setExploded(on);
                m_pointed->setText(on ? PeriodPointedText(m_spent[i]) : QString());
            });
        setChart(m_period, chart);
    } else {
        QChart *chart = PeriodBarChart(m_spent, m_opts.ShowLabels_All);
        auto *bars = qobject_cast<QBarSeries *>(chart->series().constFirst());
        QBarSet *set = bars->barSets().constFirst();
        // Hover reports the bar's index; leaving the bar or an index outside m_spent clears the
        // text, which otherwise takes the set's colour.
        connect(set, &QBarSet::hovered, this, [this, set](bool on, int i) {
            if (!on || i < 0 || i >= int(m_spent.size())) {
                m_pointed->clear();
                return;
            }
            m_pointed->setStyleSheet(QStringLiteral("color: %1").arg(set->color().name()));
            m_pointed->setText(PeriodPointedText(m_spent[i]));
        });
        setChart(m_period, chart);
    }
}

void TfrmHistoryPhone::deleteSelectedRows()
{
    QList<qint64> keys;
    QString when;
    // Collects the keys of every selected row; when ends as the time of the last one and is shown
    // only when a single row is selected.
    for (const QModelIndex &i : m_view->selectionModel()->selectedRows()) {
        keys << i.data(HistoryTableModel::NNRole).toLongLong();
        when = table().rows[i.row()].when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    if (keys.isEmpty() || !m_ctx.history)
        return;
    const QString question = keys.size() == 1
                                 ? QStringLiteral("Удалить из истории запись от %1?").arg(when)
                                 : QStringLiteral("Удалить из истории выбранные записи (%1)?").arg(keys.size());
    askThen(question, [this, keys] {
        // Checked again on Yes: a clean-up may have started, or the store may have closed, while
        // the question was open.
        if (m_cleaning || !m_ctx.history)
            return;
        // The table is reloaded after an error too, so it shows what the store holds now.
        try {
            for (qint64 nn : keys)
                m_ctx.history->DeleteRow(nn);
        } catch (...) {
            showError(QStringLiteral("TfrmHistoryPhone.DeleteRow -- > ") + currentExceptionMessage());
        }
        // The scroll position is kept so the reloaded table stays where the user was.
        m_keepTop = m_view->verticalScrollBar()->value();
        FillInfo();
    });
}

void TfrmHistoryPhone::clearDatabase()
{
    if (!m_ctx.history)
        return;
    int days = 0;
    QString question;
    if (m_rbDeleteAll->isChecked()) {
        question = QStringLiteral("Будут удалены ВСЕ данные из истории баланса. Продолжить?");
    } else {
        // A result of 0 or below is refused with a warning, and the focus returns to the field
        // once the warning closes.
        days = KeepDaysFromText(m_edKeepDays->text());
        if (days <= 0) {
            QMessageBox *box
                = ShowNotice(this, QMessageBox::Warning, windowTitle(), QStringLiteral("Неверное значение \"дней\"!"));
            connect(box, &QMessageBox::finished, m_edKeepDays, [this] { m_edKeepDays->setFocus(); });
            showStatus(box->text(), true);
            return;
        }
        question = QStringLiteral("В истории баланса будут оставлены данные только за последние %1 дней. Продолжить?")
                       .arg(days);
    }
    // days stays 0 when everything is to be deleted.
    askThen(question, [this, days] { startClean(days); });
}

void TfrmHistoryPhone::startClean(int days)
{
    if (m_cleaning || !m_ctx.history)
        return;
    m_cleaning = true;
    ++m_tableRead; // rows read now would be from before the clean-up
    m_reading = false;
    updateBusy();
    // While a round runs, RunExclusive holds the work back, so the status says the clean-up will
    // start afterwards.
    const bool waits = m_cycle && m_cycle->busy();
    showStatus(waits ? QStringLiteral("Очистка базы данных начнётся после окончания запроса баланса...")
                     : QStringLiteral("Очистка базы данных..."),
               false);
    // The work may outlive the window (closed meanwhile) and must tell the cycle its end in
    // any case, so it holds nothing of the window but a guarded pointer.
    const QPointer<TfrmHistoryPhone> self(this);
    AppContext &ctx = m_ctx;
    // Each path through the work calls finished once, whether the store is gone, the clean-up
    // succeeds or it fails.
    auto work = [self, &ctx, days](const std::function<void()> &finished) {
        if (!ctx.history) { // the store was closed meanwhile (a restored backup)
            finished();
            if (self)
                self->cleanEnded({0, QStringLiteral("база данных истории не открыта")});
            return;
        }
        if (self)
            self->showStatus(QStringLiteral("Очистка базы данных..."), false);
        // The watcher belongs to the application object, not the window, so it outlives a closed
        // window and still calls finished.
        auto *watcher = new QFutureWatcher<HistoryCleanAnswer>(QCoreApplication::instance());
        QObject::connect(watcher, &QFutureWatcher<HistoryCleanAnswer>::finished, watcher, [watcher, self, finished] {
            watcher->deleteLater();
            // The cycle is told first, so it carries on even when the window is gone.
            finished();
            if (self)
                self->cleanEnded(watcher->result());
        });
        watcher->setFuture(CleanHistory(ctx.history->config(), days, ctx.now()));
    };
    // Rounds write the history on the store's own connection: the clean-up waits for a
    // running round, and rounds asked for meanwhile wait for its end.
    if (m_cycle)
        m_cycle->RunExclusive(work);
    else
        work([] {});
}

void TfrmHistoryPhone::cleanEnded(const HistoryCleanAnswer &answer)
{
    // Clears the clean-up mark and reloads through settingsChanged, since FillInfo was held back
    // while cleaning.
    m_cleaning = false;
    updateBusy();
    if (answer.error.isEmpty()) {
        const QString done
            = QStringLiteral("База данных очищена. Освобождено %1 байт").arg(formatN(double(answer.freedBytes), 0));
        showStatus(done, false);
        ShowNotice(this, QMessageBox::Information, windowTitle(), done);
    } else {
        showError(QStringLiteral("При очистке базы произошла ошибка: ") + answer.error);
    }
    settingsChanged();
}

bool TfrmHistoryPhone::exportTableTo(const QString &path, QString *error)
{
    // The kind of file follows the extension: .xlsx in any letter case goes to WriteXlsx, anything
    // else is written as UTF-8 text.
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        try {
            WriteXlsx(HistoryTableSheet(table()), path, QStringLiteral("История"));
        } catch (...) {
            if (error)
                *error = currentExceptionMessage();
            return false;
        }
        return true;
    }
    const QString text = HistoryTableText(table());
    // QSaveFile writes beside the target and renames, so a failed export leaves the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("Файл \"%1\" не может быть перезаписан.\r\n%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

void TfrmHistoryPhone::exportTable()
{
    // Nothing to export from an empty table.
    if (table().rows.empty())
        return;
    const QString proposed
        = HistoryExportFileName(HistoryDisplayName(m_ctx.phones, m_ctx.issas, m_account), QStringLiteral(".xlsx"));
    const QString xlsx = QStringLiteral("*.xlsx");
    const QString txt = QStringLiteral("*.txt");
    QString filter = xlsx;
    // Disabled while the dialog is open, then enabled again only if the window is not busy.
    m_export->setEnabled(false);
    QString path = QFileDialog::getSaveFileName(this, QString(), m_ctx.path(proposed),
                                                xlsx + QStringLiteral(";;") + txt, &filter);
    m_export->setEnabled(!busy());
    if (path.isEmpty())
        return;
    // The filter chosen decides the kind of file, whatever extension was typed.
    const QString extension = filter == txt ? QStringLiteral(".txt") : QStringLiteral(".xlsx");
    // A wrong or missing extension is replaced in the same folder: "report.txt" saved under the
    // xlsx filter becomes "report.xlsx", and "report" becomes "report.xlsx".
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path = QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + extension);
    QString error;
    if (!exportTableTo(path, &error)) {
        showError(error);
        return;
    }
    // Offered only after the file was written.
    askThen(QStringLiteral("История успешно сохранена. Открыть файл?"),
            [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
}

void TfrmHistoryPhone::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Delete removes rows only on the table page; elsewhere the key goes to the base class.
    if (event->key() == Qt::Key_Delete && m_pages->currentIndex() == TablePage) {
        deleteSelectedRows();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShowHistoryForPhone(AppContext &ctx, int n, QWidget *parent, RequestCycle *cycle)
{
    TfrmHistoryPhone *w = nullptr;
    // A closed window is hidden and waits for its deletion: it is not reused.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *h = qobject_cast<TfrmHistoryPhone *>(top); h && h->isVisible())
            w = h;
    if (!w)
        w = new TfrmHistoryPhone(ctx, parent, cycle);
    // openFor runs before show, so the account and page are set when the window appears.
    w->openFor(n);
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace sdm
