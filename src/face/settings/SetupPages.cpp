// The pages of the settings window: which control edits which option, and the rules that
// enable one control by another.
#include "accounts/AccountList.h"
#include "accounts/BalanceColumns.h"
#include "accounts/Options.h"
#include "app/AppContext.h"
#include "face/settings/PasswordDelegate.h"
#include "face/settings/PhoneRowsModel.h"
#include "face/settings/SetupTexts.h"
#include "face/settings/SetupWindow.h"
#include "face/table/BalanceCells.h"
#include "face/table/ButtonCellDelegate.h"
#include "util/SdmError.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace sdm {

namespace {

const BalanceColumn *columnOfBox(const QString &key)
{
    for (const BalanceColumn &c : BalanceColumns())
        if (c.checkBox && key == QLatin1String(c.checkBox))
            return &c;
    return nullptr;
}

// The column boxes in the order the page stacks them ("cbBalance" has no key in the file).
const QStringList &ColumnBoxOrder()
{
    static const QStringList order{
        "cbNN",         "cbIndication",   "cbAlias",         "cbPhoneDescr",   "cbUserName",      "cbPhoneNum",
        "cbBalance",    "cbBalance2",     "cbBalance3",      "cbSpendBalance", "cbKreditLimit",   "cbUslugiOn",
        "cbObPlat",     "cbAverage",      "cbRealAverage",   "cbBalDelta",     "cbBalDeltaQuery", "cbNoChangeDays",
        "cbTurnOff",    "cbCalcTurnOff",  "cbRecomend",      "cbBalExpired",   "cbSMS",           "cbMin",
        "cbMinAverage", "cbMinDelta",     "cbMinDeltaQuery", "cbSpendMin",     "cbMinSonet",      "cbMinLocal",
        "cbInternet",   "cbLicSchet",     "cbTarifPlan",     "cbBlockStatus",  "cbAnyString",     "cbUSDRate",
        "cbCurrency",   "cbLastQueryTime"};
    return order;
}

bool twoStateBox(const QString &key)
{
    return key == QLatin1String("cbNN") || key == QLatin1String("cbPhoneNum")
           || key == QLatin1String("cbLastQueryTime");
}

bool hiddenBox(const QString &key) { return key == QLatin1String("cbMinSonet") || key == QLatin1String("cbMinLocal"); }

QWidget *row(std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget *x : widgets)
        h->addWidget(x);
    h->addStretch();
    return w;
}

QLabel *label(const QString &text) { return new QLabel(text); }

// Keeps the balance box on and spreads a box's state to every visible box when Shift is
// held or the right button is used.
class ColumnBoxFilter : public QObject
{
public:
    ColumnBoxFilter(std::vector<std::pair<QString, QCheckBox *>> *boxes, QObject *parent)
        : QObject(parent), m_boxes(boxes)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QCheckBox *>(watched);
        if (!box || event->type() != QEvent::MouseButtonRelease)
            return false;
        auto *me = static_cast<QMouseEvent *>(event);
        const bool right = me->button() == Qt::RightButton;
        if (!right && !(me->modifiers() & Qt::ShiftModifier))
            return false;
        box->click(); // the right click, or the click Shift rode on
        for (auto &entry : *m_boxes)
            if (entry.second != box && entry.second->isVisible() && entry.second->isEnabled())
                entry.second->setCheckState(entry.second->isTristate() || box->checkState() != Qt::PartiallyChecked
                                                ? box->checkState()
                                                : Qt::Checked);
        return true;
    }

private:
    std::vector<std::pair<QString, QCheckBox *>> *m_boxes;
};

} // namespace

// ---- Телефоны ----

QWidget *TfrmSetup::buildPhonesPage()
{
    // Builds the account table over m_rows, the tray choice that rows share with two page radios,
    // the tray content radios, and the import and export buttons.
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->addWidget(label(QStringLiteral("Телефоны для мониторинга")));
    // The model edits m_rows in place, so table edits change the window's working rows and nothing
    // else.
    m_rowsModel = new PhoneRowsModel(m_rows, this);
    m_rowsView = new QTableView(page);
    m_rowsView->setObjectName(QStringLiteral("sgPhones"));
    m_rowsView->setModel(m_rowsModel);
    m_rowsView->verticalHeader()->hide();
    m_rowsView->verticalHeader()->setDefaultSectionSize(21);
    // Single-cell selection together with every edit trigger lets one click on a cell start
    // editing it at once.
    m_rowsView->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_rowsView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rowsView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Drags inside the view move rows; the model's drop handling performs the reorder.
    m_rowsView->setDragEnabled(true);
    m_rowsView->setAcceptDrops(true);
    m_rowsView->setDropIndicatorShown(true);
    m_rowsView->setDragDropMode(QAbstractItemView::DragDrop);
    m_rowsView->setDefaultDropAction(Qt::MoveAction);
    // Passwords get their own delegate, while the operator and extended columns are drawn as
    // buttons whose clicks reach cellClicked.
    m_rowsView->setItemDelegateForColumn(PhoneRowsModel::Password, new PasswordDelegate(m_rowsView));
    m_rowsView->setItemDelegateForColumn(PhoneRowsModel::Operator, new ButtonCellDelegate(m_rowsView));
    m_rowsView->setItemDelegateForColumn(PhoneRowsModel::Extended, new ButtonCellDelegate(m_rowsView));
    // One width per Column value, in enum order (Number through Extended, 8 in all); the array
    // must grow whenever the enum gains a column.
    const int widths[] = {30, 36, 36, 110, 80, 120, 70, 34};
    for (int c = 0; c < PhoneRowsModel::ColumnCount; ++c)
        m_rowsView->setColumnWidth(c, widths[c]);
    // No stretch on the last section, so every column keeps the width set above.
    m_rowsView->horizontalHeader()->setStretchLastSection(false);
    connect(m_rowsView, &QTableView::clicked, this, &TfrmSetup::cellClicked);
    v->addWidget(m_rowsView, 1);

    m_trayMinimal = NamedRadio(QStringLiteral("rbTrayShowMinimal"),
                               QStringLiteral("  Показывать минимальный баланс (минуты) в трее"), page);
    m_trayNothing = NamedRadio(QStringLiteral("rbTrayShowNothing"),
                               QStringLiteral("  Не показывать значение баланса (минут) в трее"), page);
    // The two and the rows' tray marks are one choice.
    auto clearRowsTray = [this](bool on) {
        if (!on || m_loading)
            return;
        for (int n = 1; n <= m_rows.PhoneCount(); ++n)
            if (m_rows.row(n).TrayShow) {
                m_rows.editRow(n).TrayShow = false;
                m_rowsModel->accountChanged(n);
            }
    };
    connect(m_trayMinimal, &QRadioButton::toggled, this, clearRowsTray);
    connect(m_trayNothing, &QRadioButton::toggled, this, clearRowsTray);
    // A row took the tray, so both page radios go off. A value of 0 or below (no row has the tray)
    // leaves them as they are.
    connect(m_rowsModel, &PhoneRowsModel::trayAccountChosen, this, [this](int n) {
        if (n <= 0)
            return;
        setTrayChoices(false, false);
    });
    // On load, "minimal" comes from the options, and "nothing" is checked only when minimal is off
    // and no row holds the tray. Example: with minimal false and row 3 marked, both radios stay
    // off. The loop stops at the first marked row. The save side writes nothing back here.
    m_bind.custom(
        [this](const TOptions &o) {
            bool anyRow = false;
            for (int n = 1; n <= m_rows.PhoneCount() && !anyRow; ++n)
                anyRow = m_rows.row(n).TrayShow;
            setTrayChoices(o.rbTrayShowMinimal, !o.rbTrayShowMinimal && !anyRow);
        },
        [](TOptions &) {});
    v->addWidget(m_trayMinimal);
    v->addWidget(m_trayNothing);

    auto *what = new QGroupBox(QStringLiteral("Показывать в трее"), page);
    auto *wh = new QHBoxLayout(what);
    QRadioButton *balance = NamedRadio(QStringLiteral("rbTrayShowBalance"), QStringLiteral("Баланс"), what);
    QRadioButton *spend = NamedRadio(QStringLiteral("rbTrayShowSpendBalance"), QStringLiteral("Израсходовано"), what);
    QRadioButton *minutes = NamedRadio(QStringLiteral("rbTrayShowMinutes"), QStringLiteral("Минуты"), what);
    QRadioButton *internet = NamedRadio(QStringLiteral("rbTrayShowInternet"), QStringLiteral("Интернет"), what);
    // Only the on side triggers the preview, so switching from one content radio to another sends
    // the trayPreview hook the current unsaved options once. Nothing is sent while loading or when
    // no hook is set.
    for (QRadioButton *b : {balance, spend, minutes, internet}) {
        wh->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_loading && m_hooks.trayPreview)
                m_hooks.trayPreview(editedOptions());
        });
    }
    // Balance has no field of its own; it counts as chosen when none of the other three flags is
    // set.
    m_bind.radio(spend, &TOptions::rbTrayShowSpendBalance);
    m_bind.radio(minutes, &TOptions::rbTrayShowMinutes);
    m_bind.radio(internet, &TOptions::rbTrayShowInternet);
    m_bind.custom(
        [balance](const TOptions &o) {
            balance->setChecked(!o.rbTrayShowSpendBalance && !o.rbTrayShowMinutes && !o.rbTrayShowInternet);
        },
        [](TOptions &) {});
    v->addWidget(what);

    // The account list to and from a file.
    QPushButton *fromExcel = NamedButton(QStringLiteral("bnLoadPhonesFromExcel"), QStringLiteral("Excel"), page);
    QPushButton *fromCsv = NamedButton(QStringLiteral("bnLoadPhonesFromCSV"), QStringLiteral("CSV"), page);
    QPushButton *toExcel = NamedButton(QStringLiteral("bnSavePhonesToExcel"), QStringLiteral("Excel"), page);
    QPushButton *toCsv = NamedButton(QStringLiteral("bnSavePhonesToCsv"), QStringLiteral("CSV"), page);
    // Only the CSV buttons carry the text-format hint.
    for (QPushButton *b : {fromCsv, toCsv})
        b->setToolTip(TextButtonHint());
    connect(fromExcel, &QPushButton::clicked, this, [this] { importAccounts(ListFormat::Workbook); });
    connect(fromCsv, &QPushButton::clicked, this, [this] { importAccounts(ListFormat::Text); });
    connect(toExcel, &QPushButton::clicked, this, [this] { exportAccounts(ListFormat::Workbook); });
    connect(toCsv, &QPushButton::clicked, this, [this] { exportAccounts(ListFormat::Text); });
    // The counter label starts empty here.
    m_listCounter = label(QString());
    m_listCounter->setObjectName(QStringLiteral("lblListCounter"));
    v->addWidget(row({label(ImportButtonsCaption()), fromExcel, fromCsv, label(ExportButtonsCaption()), toExcel, toCsv,
                      m_listCounter}));
    return page;
}

// ---- Информационное окно ----

QWidget *TfrmSetup::buildColumnsPage()
{
    // Builds a scrolling stack of column checkboxes, with the balance box pinned on, followed by
    // the controls that save and delete named parameter sets.
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *v = new QVBoxLayout(inner);
    v->setSpacing(2);
    // The filter keeps a pointer to m_columnBoxes rather than a copy, so it sees every box that
    // addBox appends after this point.
    auto *filter = new ColumnBoxFilter(&m_columnBoxes, this);
    // Each box is tristate unless it is one of the two-state keys. It takes its column's header
    // color, stays hidden for the two hidden keys, gets the filter, and is appended to
    // m_columnBoxes in page order.
    auto addBox = [&](const QString &key, const QString &caption, TColor color) {
        QCheckBox *box = NamedCheck(key, caption, inner);
        box->setTristate(!twoStateBox(key));
        box->setStyleSheet(QStringLiteral("color: %1").arg(toQColor(color).name()));
        box->setVisible(!hiddenBox(key));
        box->installEventFilter(filter);
        // Uses clicked rather than toggled, so only a user click clears the parameter-set
        // selection (index -1). Programmatic state changes from loadColumns or the filter's spread
        // leave it alone, as do clicks while loading or while the combo is being refilled.
        connect(box, &QCheckBox::clicked, this, [this] {
            if (!m_loading && !m_paramSetBusy)
                m_paramSet->setCurrentIndex(-1);
        });
        m_columnBoxes.emplace_back(key, box);
        v->addWidget(box);
        return box;
    };
    for (const QString &key : ColumnBoxOrder()) {
        // The balance box is created with the others but kept out of loadColumns and columns, so
        // it is never stored.
        if (key == QLatin1String("cbBalance")) {
            // The balance is always shown: a click that clears it sets it again.
            const BalanceColumn &b = balanceColumn(Col::Balance);
            QCheckBox *balance = addBox(key, QString::fromUtf8(b.caption), b.headerColor);
            balance->setTristate(false);
            balance->setChecked(true);
            // This handler fires on any uncheck, including one spread by the filter's
            // setCheckState, and turns the box straight back on.
            connect(balance, &QCheckBox::toggled, balance, [balance](bool on) {
                if (!on)
                    balance->setChecked(true);
            });
            continue;
        }
        const BalanceColumn *c = columnOfBox(key);
        // A key with no matching column uses the key itself as caption and color 0.
        addBox(key, c ? QString::fromUtf8(c->caption) : key, c ? c->headerColor : 0);
    }
    m_summarBalance
        = NamedCheck(QStringLiteral("cbSummarBalance"), QStringLiteral("Суммарный баланс и израсходовано"), inner);
    m_onlySelected = NamedCheck(QStringLiteral("cbShowOnlySelectedPhones"),
                                QStringLiteral("Показывать только \"подсвеченные\" телефоны"), inner);
    // The only-selected choice reaches its hook at once, before the window is saved.
    connect(m_onlySelected, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading && m_hooks.onlyMarkedChanged)
            m_hooks.onlyMarkedChanged(on);
    });
    v->addWidget(m_summarBalance);
    v->addWidget(m_onlySelected);
    v->addStretch();
    scroll->setWidget(inner);
    outer->addWidget(scroll, 1);

    auto *sets = new QGroupBox(QStringLiteral("Сохранить набор параметров для быстрого выбора из инф.окна"), page);
    auto *sh = new QHBoxLayout(sets);
    m_paramSet = new QComboBox(sets);
    m_paramSet->setObjectName(QStringLiteral("cbParamSet"));
    m_paramSet->setEditable(true);
    m_paramSet->setMinimumWidth(220);
    // activated fires only on a user choice. It rebuilds the list with that name selected and
    // loads the columns from its section.
    connect(m_paramSet, &QComboBox::activated, this, [this](int i) {
        if (i >= 0)
            refreshParamSets(m_paramSet->itemText(i));
    });
    QPushButton *save = NamedButton(QStringLiteral("bnSaveParamSet"), QStringLiteral("Сохранить"), sets);
    QPushButton *remove = NamedButton(QStringLiteral("bnDeleteParamSet"), QStringLiteral("Удалить"), sets);
    connect(save, &QPushButton::clicked, this, &TfrmSetup::saveParamSet);
    connect(remove, &QPushButton::clicked, this, &TfrmSetup::deleteParamSet);
    sh->addWidget(m_paramSet, 1);
    sh->addWidget(save);
    sh->addWidget(remove);
    outer->addWidget(sets);
    return page;
}

void TfrmSetup::loadColumns(const TColumnSet &set)
{
    // The flag is saved and restored rather than reset to false, so a call made inside another
    // load keeps the outer load's guard on.
    const bool was = m_loading;
    m_loading = true;
    for (auto &[key, box] : m_columnBoxes) {
        if (key == QLatin1String("cbBalance"))
            continue;
        const int v = set.value(key);
        // Stored values map as 2 to partially checked, 1 to checked and anything else to
        // unchecked.
        box->setCheckState(v == 2 ? Qt::PartiallyChecked : v == 1 ? Qt::Checked : Qt::Unchecked);
    }
    m_summarBalance->setChecked(set.cbSummarBalance);
    m_onlySelected->setChecked(set.cbShowOnlySelectedPhones);
    m_loading = was;
}

TColumnSet TfrmSetup::columns() const
{
    TColumnSet set;
    for (const auto &[key, box] : m_columnBoxes) {
        if (key == QLatin1String("cbBalance"))
            continue;
        // The reverse of loadColumns: partially checked becomes 2, checked 1, unchecked 0. Hidden
        // boxes are written too, so their values survive a save.
        set.setValue(key, box->checkState() == Qt::PartiallyChecked ? 2 : box->checkState() == Qt::Checked ? 1 : 0);
    }
    set.cbSummarBalance = m_summarBalance->isChecked();
    set.cbShowOnlySelectedPhones = m_onlySelected->isChecked();
    return set;
}

void TfrmSetup::refreshParamSets(const QString &select)
{
    // The busy flag marks the refill so that box clicks do not clear the selection meanwhile. An
    // empty select falls back to the current set's name; a name not in the list gives index -1.
    // Columns are loaded only when that set's section exists; otherwise the boxes keep their
    // states.
    guarded("TfrmSetup.UpdateSavedParamSet", [&] {
        m_paramSetBusy = true;
        m_paramSet->clear();
        m_paramSet->addItems(ParamSetNames(m_ctx.optionsIni));
        const QString name = select.isEmpty() ? m_ctx.options.ParamSetCurrent : select;
        m_paramSet->setCurrentIndex(m_paramSet->findText(name));
        if (!name.isEmpty() && m_ctx.optionsIni.sectionExists(ParamSetSection(name)))
            loadColumns(LoadParamSet(m_ctx.optionsIni, ParamSetSection(name)));
        m_paramSetBusy = false;
    });
}

void TfrmSetup::saveParamSet()
{
    // The name is trimmed; an empty one puts the focus back on the combo and shows a message
    // instead of saving.
    const QString name = m_paramSet->currentText().trimmed();
    if (name.isEmpty()) {
        m_paramSet->setFocus();
        message(QStringLiteral("Введите название набора параметров"), false);
        return;
    }
    const QString section = ParamSetSection(name);
    // Replacing an existing set needs confirmation, and its section is erased first so that keys
    // from the old set cannot mix with the new one.
    if (m_ctx.optionsIni.sectionExists(section)) {
        if (!ask(QStringLiteral("Набор параметров \"%1\" уже существует. Заменить?").arg(name)))
            return;
        m_ctx.optionsIni.eraseSection(section);
    }
    try {
        // The new set is written and made current in the file, in the context options and in
        // m_loaded alike. On a throw, the message is shown and the list is not refreshed.
        guarded("TfrmSetup.SaveParamSet", [&] {
            SaveParamSet(m_ctx.optionsIni, section, columns());
            SetCurrentParamSet(m_ctx.optionsIni, name);
            m_ctx.options.ParamSetCurrent = name;
            m_loaded.ParamSetCurrent = name;
        });
    } catch (...) {
        message(currentExceptionMessage(), true);
        return;
    }
    // Refreshing with the name selects the new entry and reloads the columns from the section just
    // written.
    refreshParamSets(name);
    message(QStringLiteral("Набор параметров \"%1\" сохранен").arg(name), false);
}

void TfrmSetup::deleteParamSet()
{
    const QString name = m_paramSet->currentText().trimmed();
    // An empty name or a refusal leaves everything untouched.
    if (name.isEmpty() || !ask(QStringLiteral("Удалить набор параметров \"%1\"?").arg(name)))
        return;
    m_ctx.optionsIni.eraseSection(ParamSetSection(name));
    SetCurrentParamSet(m_ctx.optionsIni, QString());
    m_ctx.options.ParamSetCurrent.clear();
    m_loaded.ParamSetCurrent.clear();
    // With the current name now cleared, the refresh selects nothing and loads no columns, so the
    // boxes keep their states.
    refreshParamSets(QString());
}

// ---- Соединение ----

QWidget *TfrmSetup::buildConnectionPage()
{
    // Builds the update-mode radios with their period and schedule controls, the request options,
    // and the button that opens the proxy dialog.
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *update = new QGroupBox(QStringLiteral("Обновление информации"), page);
    auto *u = new QVBoxLayout(update);
    m_periodical = NamedRadio(QStringLiteral("Periodical"), QStringLiteral("Периодический запрос"), update);
    m_refreshTime = new QComboBox(update);
    m_refreshTime->setObjectName(QStringLiteral("cbRefreshTime"));
    m_refreshTime->addItems(RefreshPeriods());
    m_periodBefore = label(QString());
    m_periodUnit = label(QString());
    m_periodBefore->setObjectName(QStringLiteral("lblPeriodBefore"));
    m_periodUnit->setObjectName(QStringLiteral("lblPeriodUnit"));
    // The words around the period combo follow its selection.
    connect(m_refreshTime, &QComboBox::currentIndexChanged, this, &TfrmSetup::updatePeriodWords);
    u->addWidget(row({m_periodical, m_periodBefore, m_refreshTime, m_periodUnit}));
    m_task = NamedRadio(QStringLiteral("Task"), QStringLiteral("По расписанию"), update);
    u->addWidget(m_task);
    auto *grid = new QGridLayout;
    // Eight box-and-time pairs laid out four per row. For example, i = 5 goes to grid row 1, with
    // the box in column 2 and the time in column 3.
    for (int i = 0; i < 8; ++i) {
        QCheckBox *on = NamedCheck(QStringLiteral("cbTask%1").arg(i + 1), QString(), update);
        auto *time = new QTimeEdit(update);
        time->setObjectName(QStringLiteral("dtTask%1").arg(i + 1));
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        // Each task box re-runs the enabling, so its time field follows it.
        connect(on, &QCheckBox::toggled, this, &TfrmSetup::updateEnabled);
        m_tasks.emplace_back(on, time);
        grid->addWidget(on, i / 4, (i % 4) * 2);
        grid->addWidget(time, i / 4, (i % 4) * 2 + 1);
    }
    u->addLayout(grid);
    m_manual = NamedRadio(QStringLiteral("Manual"), QStringLiteral("Производить запросы только вручную"), update);
    u->addWidget(m_manual);
    for (QRadioButton *b : {m_periodical, m_task, m_manual})
        connect(b, &QRadioButton::toggled, this, &TfrmSetup::updateEnabled);
    m_bind.radio(m_periodical, &TOptions::Periodical);
    m_bind.radio(m_task, &TOptions::Task);
    m_bind.radio(m_manual, &TOptions::Manual);
    m_bind.combo(m_refreshTime, &TOptions::cbRefreshTime);
    // Copies the eight flags and times between the controls and the option arrays. This relies on
    // m_tasks holding exactly eight pairs whose second member is the QTimeEdit created above,
    // which is what makes the static_cast valid.
    m_bind.custom(
        [this](const TOptions &o) {
            for (int i = 0; i < 8; ++i) {
                m_tasks[size_t(i)].first->setChecked(o.cbTask[size_t(i)]);
                static_cast<QTimeEdit *>(m_tasks[size_t(i)].second)->setTime(o.dtTask[size_t(i)]);
            }
        },
        [this](TOptions &o) {
            for (int i = 0; i < 8; ++i) {
                o.cbTask[size_t(i)] = m_tasks[size_t(i)].first->isChecked();
                o.dtTask[size_t(i)] = static_cast<QTimeEdit *>(m_tasks[size_t(i)].second)->time();
            }
        });
    v->addWidget(update);

    QCheckBox *reRequest
        = NamedCheck(QStringLiteral("cbAutoReRquest"),
                     QStringLiteral("Автоматически повторить запрос по \"неудачным\" попыткам (2 раза)"), page);
    // The autostart box is kept as a member and is not bound through m_bind here.
    m_autoStart
        = NamedCheck(QStringLiteral("cbAutoRun"), QStringLiteral("Запускать программу при запуске Windows"), page);
    QCheckBox *afterRun
        = NamedCheck(QStringLiteral("cbExecAfterRun"), QStringLiteral("Запрашивать баланс сразу после запуска"), page);
    auto *timeout = new QSpinBox(page);
    timeout->setObjectName(QStringLiteral("TimeOutMinutes"));
    // The spin box clamps the timeout to between 1 and 999 minutes.
    timeout->setRange(1, 999);
    QCheckBox *browser
        = NamedCheck(QStringLiteral("cbShowInnerBrowser"),
                     QStringLiteral("При выполнении запроса показывать внутренний браузер (для отладки)"), page);
    m_bind.check(reRequest, &TOptions::cbAutoReRquest);
    m_bind.check(afterRun, &TOptions::cbExecAfterRun);
    m_bind.spin(timeout, &TOptions::TimeOutMinutes);
    m_bind.check(browser, &TOptions::cbShowInnerBrowser);
    v->addWidget(reRequest);
    v->addWidget(m_autoStart);
    v->addWidget(afterRun);
    v->addWidget(row({label(QStringLiteral("Завершить запрос по телефону, если баланс не получен в течении ")), timeout,
                      label(QStringLiteral("минут."))}));
    v->addWidget(browser);
    QPushButton *proxy = NamedButton(QStringLiteral("bnProxyServer"), QStringLiteral("Proxy Server"), page);
    connect(proxy, &QPushButton::clicked, this, &TfrmSetup::openProxyDialog);
    v->addWidget(row({proxy}));
    v->addStretch();
    return page;
}

void TfrmSetup::updatePeriodWords()
{
    // An index of -1 (empty combo) gives 0 hours. Otherwise the item's text is read as an integer,
    // so an item reading 3 gives 3, and a text that is not a number gives 0.
    const int i = m_refreshTime->currentIndex();
    const int hours = i >= 0 ? RefreshPeriods().value(i).toInt() : 0;
    const PeriodWords w = RefreshPeriodWords(hours);
    m_periodBefore->setText(w.before);
    m_periodUnit->setText(w.unit);
}

// ---- Цвета и подсветка ----

QWidget *TfrmSetup::buildColorsPage()
{
    // Builds the marking thresholds, the tray font and color controls with a live preview, and the
    // three background colors of the information window.
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *mark = new QGroupBox(QStringLiteral("Подсвечивать информацию если:"), page);
    auto *m = new QVBoxLayout(mark);
    m_markBalance = NamedCheck(QStringLiteral("cbMarkIfBalance"), QStringLiteral("Баланс меньше ($)"), mark);
    m_markBalanceEdit = NamedEdit(QStringLiteral("edBalanceLessThen"), mark);
    m_markBalanceEdit->setMaximumWidth(90);
    FilterAmountInput(m_markBalanceEdit);
    m_markTurnOff
        = NamedCheck(QStringLiteral("cbMarkIfTurnOff"), QStringLiteral("Отключение менее чем через (дней)"), mark);
    m_markTurnOffEdit = NamedNumberEdit(QStringLiteral("edTurnOffLessThen"), mark);
    m->addWidget(row({m_markBalance, m_markBalanceEdit}));
    m->addWidget(row({m_markTurnOff, m_markTurnOffEdit}));
    m_bind.check(m_markBalance, &TOptions::cbMarkIfBalance);
    m_bind.text(m_markBalanceEdit, &TOptions::edBalanceLessThen);
    m_bind.check(m_markTurnOff, &TOptions::cbMarkIfTurnOff);
    m_bind.text(m_markTurnOffEdit, &TOptions::edTurnOffLessThen);
    v->addWidget(mark);

    auto *tray = new QGroupBox(QStringLiteral("Шрифт, цвет и размер иконки в трее"), page);
    auto *t = new QVBoxLayout(tray);
    auto *font = new QFontComboBox(tray);
    font->setObjectName(QStringLiteral("cbFontName"));
    auto *normal = new ColorButton(QStringLiteral("bnNormalColor"), QStringLiteral("Цвет"), tray);
    auto *alarm = new ColorButton(QStringLiteral("bnSelectColor"), QStringLiteral("Цвет (подсветка)"), tray);
    QCheckBox *bold = NamedCheck(QStringLiteral("cbFontBold"), QStringLiteral("Жирный шрифт"), tray);
    m_fontAutoSize
        = NamedCheck(QStringLiteral("cbFontAutoSize"), QStringLiteral("Автоматически подбирать размер шрифта"), tray);
    auto *size = new QComboBox(tray);
    size->setObjectName(QStringLiteral("cbFontSize"));
    // Sizes 1 to 18 as text. The binding finds FontSize by its text, so a stored size outside this
    // list selects index -1, and saving then writes the empty current text.
    for (int i = 1; i <= 18; ++i)
        size->addItem(QString::number(i));
    m_fontSize = size;
    m_fontSizeLabel = label(QStringLiteral("Размер"));
    t->addWidget(row({font, normal, alarm}));
    t->addWidget(row({bold, m_fontAutoSize, m_fontSizeLabel, size}));
    // Only the font family is stored; the style and size come from the other controls.
    m_bind.custom([font](const TOptions &o) { font->setCurrentFont(QFont(o.FontName)); },
                  [font](TOptions &o) { o.FontName = font->currentFont().family(); });
    m_bind.color(normal, &TOptions::NormalColor);
    m_bind.color(alarm, &TOptions::SelectColor);
    m_bind.check(bold, &TOptions::FontBold);
    m_bind.check(m_fontAutoSize, &TOptions::FontAutoSize);
    m_bind.custom([size](const TOptions &o) { size->setCurrentIndex(size->findText(o.FontSize)); },
                  [size](TOptions &o) { o.FontSize = size->currentText(); });
    v->addWidget(tray);
    // The tray icon follows these at once.
    auto preview = [this] {
        updateEnabled();
        if (!m_loading && m_hooks.trayPreview)
            m_hooks.trayPreview(editedOptions());
    };
    connect(font, &QFontComboBox::currentFontChanged, this, preview);
    connect(normal, &ColorButton::colorChanged, this, preview);
    connect(alarm, &ColorButton::colorChanged, this, preview);
    connect(size, &QComboBox::currentIndexChanged, this, preview);
    for (QCheckBox *b : {bold, m_fontAutoSize, m_markBalance, m_markTurnOff})
        connect(b, &QCheckBox::toggled, this, preview);
    connect(m_markBalanceEdit, &QLineEdit::textChanged, this, preview);

    auto *rows = new QGroupBox(QStringLiteral("Информационное окно (цвет фона)"), page);
    auto *r = new QHBoxLayout(rows);
    const struct
    {
        const char *name;
        const char *caption;
        TColor TOptions::*field;
    } fields[] = {{"bgNormalColor", "Обычный", &TOptions::bgNormalColor},
                  {"bgRequestColor", "Идет запрос", &TOptions::bgRequestColor},
                  {"bgErrorColor", "Запрос неудачный", &TOptions::bgErrorColor}};
    // Each background color button is drawn filled and bound to its TColor member.
    for (const auto &f : fields) {
        auto *b = new ColorButton(QLatin1String(f.name), QString::fromUtf8(f.caption), rows);
        b->setFilled(true);
        m_bind.color(b, f.field);
        r->addWidget(b);
    }
    r->addStretch();
    v->addWidget(rows);
    v->addStretch();
    return page;
}

// ---- Дополнительно ----

QWidget *TfrmSetup::buildAdditionalPage()
{
    // Builds the average-spend choice, backup and restore, caption and update options, digit
    // format and the remaining boolean switches.
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *average = new QGroupBox(QStringLiteral("Расчитывать средний расход в день (расчетный)"), page);
    auto *a = new QVBoxLayout(average);
    m_averageDays = NamedRadio(QStringLiteral("CalcAverageDays"), QStringLiteral("За последние"), average);
    QRadioButton *begin
        = NamedRadio(QStringLiteral("CalcAverageBegin"), QStringLiteral("За период, начиная с "), average);
    m_averageDaysEdit = NamedNumberEdit(QStringLiteral("AverageDays"), average);
    m_averageBeginEdit = NamedNumberEdit(QStringLiteral("AverageBegin"), average);
    a->addWidget(row({m_averageDays, m_averageDaysEdit, label(QStringLiteral("дней"))}));
    a->addWidget(row({begin, m_averageBeginEdit, label(QStringLiteral("числа каждого месяца"))}));
    // Only the days radio is connected. Because the two radios are exclusive, its toggled signal
    // fires on either change, and the begin edit is enabled as its opposite.
    connect(m_averageDays, &QRadioButton::toggled, this, &TfrmSetup::updateEnabled);
    m_bind.radio(m_averageDays, &TOptions::CalcAverageDays);
    m_bind.radio(begin, &TOptions::CalcAverageBegin);
    m_bind.number(m_averageDaysEdit, &TOptions::AverageDays);
    m_bind.number(m_averageBeginEdit, &TOptions::AverageBegin);
    v->addWidget(average);

    QPushButton *backup = NamedButton(QStringLiteral("bnBackup"), QStringLiteral("Создать резервную копию"), page);
    QPushButton *restore
        = NamedButton(QStringLiteral("bnRestore"), QStringLiteral("Восстановить из резервной копии"), page);
    connect(backup, &QPushButton::clicked, this, &TfrmSetup::backup);
    connect(restore, &QPushButton::clicked, this, &TfrmSetup::restore);
    v->addWidget(row({backup, restore}));

    QCheckBox *caption = NamedCheck(QStringLiteral("ShowCaption"),
                                    QStringLiteral("Показывать заголовок (Caption) информационного окна"), page);
    // The caption choice reaches its hook at once, outside loading.
    connect(caption, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading && m_hooks.showCaptionChanged)
            m_hooks.showCaptionChanged(on);
    });
    m_bind.check(caption, &TOptions::ShowCaption);
    v->addWidget(caption);
    m_autoUpdate = NamedCheck(QStringLiteral("AutoUpdate"),
                              QStringLiteral("Автоматически проверять обновления программы каждые"), page);
    m_autoUpdateDays = NamedNumberEdit(QStringLiteral("AutoUpdateDays"), page);
    connect(m_autoUpdate, &QCheckBox::toggled, this, &TfrmSetup::updateEnabled);
    m_bind.check(m_autoUpdate, &TOptions::AutoUpdate);
    m_bind.number(m_autoUpdateDays, &TOptions::AutoUpdateDays);
    v->addWidget(row({m_autoUpdate, m_autoUpdateDays, label(QStringLiteral("дней"))}));
    QLineEdit *hint = NamedNumberEdit(QStringLiteral("TrayHintPhones"), page);
    m_bind.number(hint, &TOptions::TrayHintPhones);
    v->addWidget(row({label(QStringLiteral("При наведении мышки на иконку программы показывать ")), hint,
                      label(QStringLiteral("телефонов"))}));
    auto *digits = new QComboBox(page);
    digits->setObjectName(QStringLiteral("Digits"));
    digits->addItems({QStringLiteral("Автоматически"), QStringLiteral("0 знаков после запятой"),
                      QStringLiteral("2 знака после запятой"), QStringLiteral("4 знака после запятой")});
    m_bind.combo(digits, &TOptions::Digits);
    v->addWidget(row({digits}));
    const struct
    {
        const char *name;
        const char *caption;
        bool TOptions::*field;
    } boxes[] = {
        {"NullIsError", "Воспринимать нулевые значения баланса как ошибку и не заносить в БД", &TOptions::NullIsError},
        {"MtsGetBalanceFromFirstPage", "МТС: получать только баланс (без захода на дополнительные страницы)",
         &TOptions::MtsGetBalanceFromFirstPage},
        {"BeeLineGetOnlyBalance", "БиЛайн: получать только баланс (без захода на доп. страницы)",
         &TOptions::BeeLineGetOnlyBalance},
        {"BanUseDataBase", "Запретить использование базы данных (история запросов)", &TOptions::BanUseDataBase},
    };
    // Each entry becomes a checkbox bound to its bool member of TOptions.
    for (const auto &b : boxes) {
        QCheckBox *box = NamedCheck(QLatin1String(b.name), QString::fromUtf8(b.caption), page);
        m_bind.check(box, b.field);
        v->addWidget(box);
    }
    v->addStretch();
    return page;
}

// ---- E-Mail ----

QWidget *TfrmSetup::buildMailPage()
{
    // Builds the mail page, with every control after SendMail placed on m_mailPage so the enabling
    // can switch them all together.
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    m_sendMail = NamedCheck(QStringLiteral("SendMail"), QStringLiteral("Пересылать баланс на e-mail"), page);
    connect(m_sendMail, &QCheckBox::toggled, this, &TfrmSetup::updateEnabled);
    m_bind.check(m_sendMail, &TOptions::SendMail);
    v->addWidget(m_sendMail);
    m_mailPage = new QWidget(page);
    auto *form = new QFormLayout(m_mailPage);
    const struct
    {
        const char *name;
        const char *caption;
        QString TOptions::*field;
    } edits[] = {{"MailAddress", "Кому:", &TOptions::MailAddress},
                 {"FromAddress", "От кого:", &TOptions::FromAddress},
                 {"SmtpServer", "SMTP-сервер", &TOptions::SmtpServer}};
    for (const auto &e : edits) {
        QLineEdit *edit = NamedEdit(QLatin1String(e.name), m_mailPage);
        m_bind.text(edit, e.field);
        form->addRow(QString::fromUtf8(e.caption), edit);
    }
    m_mailAuth = NamedCheck(QStringLiteral("MailAuth"), QStringLiteral("Авторизироваться на SMTP-сервере"), m_mailPage);
    connect(m_mailAuth, &QCheckBox::toggled, this, &TfrmSetup::updateEnabled);
    m_bind.check(m_mailAuth, &TOptions::MailAuth);
    form->addRow(m_mailAuth);
    m_smtpLogin = NamedEdit(QStringLiteral("SmtpLogin"), m_mailPage);
    m_smtpPassword = NamedEdit(kFieldSmtpPassword, m_mailPage);
    m_smtpPassword->setEchoMode(QLineEdit::Password);
    m_bind.text(m_smtpLogin, &TOptions::SmtpLogin);
    m_bind.text(m_smtpPassword, &TOptions::SmtpPassword);
    form->addRow(QStringLiteral("Логин"), m_smtpLogin);
    form->addRow(QStringLiteral("Пароль"), m_smtpPassword);
    auto *format = new QGroupBox(m_mailPage);
    auto *fh = new QHBoxLayout(format);
    const struct
    {
        const char *name;
        const char *caption;
        bool TOptions::*field;
    } formats[] = {{"AsPlainText", "Текст (баланс)", &TOptions::AsPlainText},
                   {"AsHtml", "HTML (баланс)", &TOptions::AsHtml},
                   {"AsHtmlFull", "HTML (как в инф.окне)", &TOptions::AsHtmlFull}};
    // The three format radios share the format group box, so exactly one of them can be checked at
    // a time.
    for (const auto &f : formats) {
        QRadioButton *b = NamedRadio(QLatin1String(f.name), QString::fromUtf8(f.caption), format);
        m_bind.radio(b, f.field);
        fh->addWidget(b);
    }
    form->addRow(format);
    auto *when = new QGroupBox(m_mailPage);
    auto *wh = new QHBoxLayout(when);
    QRadioButton *every = NamedRadio(QStringLiteral("EveryRequest"), QStringLiteral("после каждого запроса"), when);
    m_oneDay = NamedRadio(QStringLiteral("rbOneDay"), QStringLiteral("один раз в сутки в"), when);
    auto *time = new QTimeEdit(when);
    time->setObjectName(QStringLiteral("dtOneDay"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_oneDayTime = time;
    connect(m_oneDay, &QRadioButton::toggled, this, &TfrmSetup::updateEnabled);
    m_bind.radio(every, &TOptions::EveryRequest);
    m_bind.radio(m_oneDay, &TOptions::rbOneDay);
    m_bind.time(time, &TOptions::dtOneDay);
    wh->addWidget(every);
    wh->addWidget(m_oneDay);
    wh->addWidget(time);
    wh->addStretch();
    form->addRow(when);
    QCheckBox *onlyRed = NamedCheck(QStringLiteral("SendOnlyRed"),
                                    QStringLiteral("Отсылать только \"подсвеченные\" телефоны"), m_mailPage);
    m_bind.check(onlyRed, &TOptions::SendOnlyRed);
    form->addRow(onlyRed);
    QPushButton *test
        = NamedButton(QStringLiteral("bnSendTestMail"), QStringLiteral("Отправить тестовое письмо !"), m_mailPage);
    // Without a hook, a message explains that mail is not available. Otherwise the current unsaved
    // edits are sent, and any exception's message is shown instead of propagating.
    connect(test, &QPushButton::clicked, this, [this] {
        if (!m_hooks.sendTestMail) {
            message(QStringLiteral("Отправка писем в этой версии программы ещё не доступна."), false);
            return;
        }
        try {
            guarded("TfrmSetup.bnSendTestMailClick", [&] { m_hooks.sendTestMail(editedOptions()); });
        } catch (...) {
            message(currentExceptionMessage(), true);
        }
    });
    form->addRow(test);
    v->addWidget(m_mailPage);
    v->addStretch();
    return page;
}

// ---- WWW ----

QWidget *TfrmSetup::buildWWWPage()
{
    // Builds the web server switch and its port, password, sum row and address label, all on
    // m_wwwPage so they can be enabled together.
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    m_wwwEnabled = NamedCheck(QStringLiteral("WWWEnabled"), QStringLiteral("Запустить встроенный WEB-сервер"), page);
    connect(m_wwwEnabled, &QCheckBox::toggled, this, &TfrmSetup::updateEnabled);
    m_bind.check(m_wwwEnabled, &TOptions::WWWEnabled);
    v->addWidget(m_wwwEnabled);
    m_wwwPage = new QWidget(page);
    auto *form = new QFormLayout(m_wwwPage);
    m_wwwPort = NamedNumberEdit(kFieldWWWPort, m_wwwPage);
    QLineEdit *password = NamedEdit(kFieldWWWPassword, m_wwwPage);
    password->setEchoMode(QLineEdit::Password);
    QCheckBox *summ = NamedCheck(QStringLiteral("WWWShowSumm"),
                                 QStringLiteral("Показывать строку \"Сумма по всем телефонам\""), m_wwwPage);
    m_bind.number(m_wwwPort, &TOptions::WWWPort);
    m_bind.text(password, &TOptions::WWWPassword);
    m_bind.check(summ, &TOptions::WWWShowSumm);
    form->addRow(QStringLiteral("Порт:"), m_wwwPort);
    form->addRow(QStringLiteral("Пароль [a-z, 0-9]:"), password);
    form->addRow(summ);
    m_wwwAddress = label(QString());
    m_wwwAddress->setObjectName(QStringLiteral("lblWWWAddress"));
    m_wwwAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(m_wwwAddress);
    // Every change to the port text rewrites the address; a port that is not a number is read as
    // 0.
    connect(m_wwwPort, &QLineEdit::textChanged, this, &TfrmSetup::updateWebAddress);
    v->addWidget(m_wwwPage);
    v->addStretch();
    return page;
}

void TfrmSetup::lookUpWebHost()
{
    m_webHost = QStringLiteral("127.0.0.1");
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            m_webHost = a.toString();
            break;
        }
}

void TfrmSetup::updateWebAddress()
{
    // Uses the cached m_webHost, so lookUpWebHost must have run first to show a real address.
    m_wwwAddress->setText(QStringLiteral("IP-адрес этого компьютера: %1\n%2")
                              .arg(m_webHost, WebServerAddress(m_webHost, m_wwwPort->text().toInt())));
}

// ---- Плагины ----

QWidget *TfrmSetup::buildPluginsOverviewPage()
{
    // Builds a single word-wrapped label that points to the three plugin pages.
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *text = label(
        QStringLiteral("Плагины добавляют программе операторов (\"Плагины: операторы\"), команды информационного окна "
                       "(\"Плагины: инф. окно\") и программы, которые запускаются по расписанию или после запросов "
                       "(\"Плагины: После запуска\")."));
    text->setWordWrap(true);
    v->addWidget(text);
    v->addStretch();
    return page;
}

// ---- Enabling ----

void TfrmSetup::updateEnabled()
{
    // Reads only check states and can run at any time, but it reaches controls on every page, so
    // all pages must be built before the first call.
    m_refreshTime->setEnabled(m_periodical->isChecked());
    m_periodBefore->setEnabled(m_periodical->isChecked());
    m_periodUnit->setEnabled(m_periodical->isChecked());
    for (auto &[on, time] : m_tasks) {
        on->setEnabled(m_task->isChecked());
        // A task's time is editable only in schedule mode and only while that task's box is
        // ticked.
        time->setEnabled(m_task->isChecked() && on->isChecked());
    }
    m_markBalanceEdit->setEnabled(m_markBalance->isChecked());
    m_markTurnOffEdit->setEnabled(m_markTurnOff->isChecked());
    m_fontSize->setEnabled(!m_fontAutoSize->isChecked());
    m_fontSizeLabel->setEnabled(!m_fontAutoSize->isChecked());
    m_averageDaysEdit->setEnabled(m_averageDays->isChecked());
    // The two average edits are opposites: exactly one of them is enabled at a time.
    m_averageBeginEdit->setEnabled(!m_averageDays->isChecked());
    m_autoUpdateDays->setEnabled(m_autoUpdate->isChecked());
    m_mailPage->setEnabled(m_sendMail->isChecked());
    m_smtpLogin->setEnabled(m_mailAuth->isChecked());
    m_smtpPassword->setEnabled(m_mailAuth->isChecked());
    m_oneDayTime->setEnabled(m_oneDay->isChecked());
    m_wwwPage->setEnabled(m_wwwEnabled->isChecked());
}

void TfrmSetup::setTrayChoices(bool minimal, bool nothing)
{
    // Both off needs the group's exclusivity off while they are set.
    m_trayMinimal->setAutoExclusive(false);
    m_trayNothing->setAutoExclusive(false);
    // setChecked emits toggled. A true here outside loading runs clearRowsTray and clears every
    // row's tray mark, while a false is ignored there.
    m_trayMinimal->setChecked(minimal);
    m_trayNothing->setChecked(nothing);
    // Turning exclusivity back on does not tick either radio, so both can stay off until the user
    // picks one.
    m_trayMinimal->setAutoExclusive(true);
    m_trayNothing->setAutoExclusive(true);
}

} // namespace sdm
