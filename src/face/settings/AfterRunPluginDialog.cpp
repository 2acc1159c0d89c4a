/*
 * Edits one after-run plug-in record in a modal dialog. The constructor builds the controls, loads
 * them from the given plug-in and lets periodChanged show only the fields of the chosen period.
 * result copies the original record and overwrites just what the controls hold, so the settings of
 * periods not chosen survive. Times travel as seconds since midnight, converted by secondsOf and
 * timeOf. EditAfterRunPlugin runs the dialog and writes back only when it is accepted.
 */
#include "face/settings/AfterRunPluginDialog.h"

#include "face/settings/FormControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace sdm {

namespace {

// The period list in its order, with the RunPeriod each entry stands for.
const struct
{
    // The array order is the combo box order; each item's data holds the period value, so lookups
    // go by data, not by index.
    const char *caption;
    PluginRunPeriod period;
} kPeriods[] = {{"После каждого запроса баланса", RunEveryRequest},
                {"Перед запросом баланса", RunBeforeEveryRequest},
                {"Ежедневно", RunEveryDay},
                {"Еженедельно", RunEveryWeek},
                {"Ежемесячно", RunEveryMonth}};

// Seconds are dropped because the editor shows HH:mm: 13:45 gives 13*3600 + 45*60 = 49500.
qint32 secondsOf(const QTime &t) { return t.hour() * 3600 + t.minute() * 60; }

// Stored values are clamped into one day first: 90000 becomes 86399 (shown as 23:59), and a
// negative value becomes 00:00.
QTime timeOf(qint32 seconds) { return QTime(0, 0).addSecs(qBound(0, seconds, 86399)); }

} // namespace

TfrmPluginSetup::TfrmPluginSetup(const TPlugin &plugin, std::function<void(const TPlugin &)> runNow, QWidget *parent)
    : QDialog(parent), m_original(plugin)
{
    setObjectName(QStringLiteral("frmPluginSetup"));
    setWindowTitle(QStringLiteral("Настройка надстройки"));
    auto *form = new QFormLayout;
    m_name = NamedEdit(QStringLiteral("edName"), this);
    m_application = NamedEdit(QStringLiteral("edApplication"), this);
    QPushButton *browse = NamedButton(QStringLiteral("bnChooseApplication"), QStringLiteral("..."), this);
    auto *app = new QHBoxLayout;
    app->addWidget(m_application, 1);
    app->addWidget(browse);
    m_active = NamedCheck(QStringLiteral("cbActive"), QStringLiteral("Запускать надстройку"), this);
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("cbRunPeriod"));
    for (const auto &p : kPeriods)
        m_period->addItem(QString::fromUtf8(p.caption), int(p.period));
    form->addRow(QStringLiteral("Название надстройки"), m_name);
    form->addRow(QStringLiteral("Исполняемый файл"), app);
    form->addRow(m_active);
    form->addRow(m_period);

    m_everyRequest = new QLabel(this);
    m_everyRequest->setObjectName(QStringLiteral("lblEveryRequest"));
    m_time = new QTimeEdit(this);
    m_time->setObjectName(QStringLiteral("dtTime"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_weekDayLabel = new QLabel(QStringLiteral("День недели"), this);
    m_weekDay = new QComboBox(this);
    m_weekDay->setObjectName(QStringLiteral("cbWeekDay"));
    m_weekDay->addItems({QStringLiteral("Понедельнк"), QStringLiteral("Вторник"), QStringLiteral("Среда"),
                         QStringLiteral("Четверг"), QStringLiteral("Пятница"), QStringLiteral("Суббота"),
                         QStringLiteral("Воскресение")});
    m_monthDayLabel = new QLabel(QStringLiteral("День месяца"), this);
    m_monthDay = new QComboBox(this);
    m_monthDay->setObjectName(QStringLiteral("cbMonthDay"));
    for (int d = 1; d <= 31; ++d)
        m_monthDay->addItem(QString::number(d));
    form->addRow(m_everyRequest);
    form->addRow(QStringLiteral("Время запуска"), m_time);
    form->addRow(m_weekDayLabel, m_weekDay);
    form->addRow(m_monthDayLabel, m_monthDay);

    QPushButton *save = NamedButton(QStringLiteral("bnSave"), QStringLiteral("Сохранить"), this);
    QPushButton *cancel = NamedButton(QStringLiteral("bnCancel"), QStringLiteral("Отмена"), this);
    QPushButton *run = NamedButton(QStringLiteral("bnRun"), QStringLiteral("Запустить"), this);
    run->setToolTip(QStringLiteral("Запустить плагин для теста"));
    // Without a runNow callback the test button is hidden, and its handler checks the callback as
    // well.
    run->setVisible(bool(runNow));
    save->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(run);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addStretch();
    v->addLayout(buttons);

    // A member, so it can be swapped before the button is clicked; a cancelled file dialog returns
    // an empty name, which leaves the field as it was.
    chooseProgram = [this] {
        return QFileDialog::getOpenFileName(
            this, QString(), QString(), QStringLiteral("Программы (*.sh *.py *.exe *.com *.cmd *.bat);;Все файлы (*)"));
    };
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = chooseProgram();
        if (!file.isEmpty())
            m_application->setText(file);
    });
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // runNow gets result(), the controls' current values rather than the saved record, and nothing
    // is written back.
    connect(run, &QPushButton::clicked, this, [this, runNow] {
        if (runNow)
            runNow(result());
    });
    // Connected before the stored period is selected, so that selection already updates the
    // fields.
    connect(m_period, &QComboBox::currentIndexChanged, this, &TfrmPluginSetup::periodChanged);

    m_name->setText(plugin.Name);
    m_application->setText(plugin.Application);
    m_active->setChecked(plugin.Active);
    // findData maps the stored period to its entry; an unknown period gives -1, which qMax turns
    // into the first entry.
    m_period->setCurrentIndex(qMax(0, m_period->findData(int(plugin.RunPeriod))));
    // Days are clamped into the list and made zero-based: weekday 0 selects the first entry and 9
    // the last; month day 40 selects 31.
    m_weekDay->setCurrentIndex(qBound(1, int(plugin.EveryWeekDay), 7) - 1);
    m_monthDay->setCurrentIndex(qBound(1, int(plugin.EveryMonthDay), 31) - 1);
    // Needed when the stored period is the first entry: the box already sat at index 0, so
    // setCurrentIndex emitted no change.
    periodChanged();
}

void TfrmPluginSetup::periodChanged()
{
    const auto period = PluginRunPeriod(m_period->currentData().toInt());
    // The two per-request periods show an explanatory text instead of the time and day fields.
    const bool timed = period == RunEveryDay || period == RunEveryWeek || period == RunEveryMonth;
    m_everyRequest->setVisible(!timed);
    m_everyRequest->setText(period == RunBeforeEveryRequest
                                ? QStringLiteral("Плагин будет выполняться перед каждым запросом информации")
                                : QStringLiteral("Плагин будет выполняться после каждого запроса информации"));
    m_time->setVisible(timed);
    m_weekDayLabel->setVisible(period == RunEveryWeek);
    m_weekDay->setVisible(period == RunEveryWeek);
    m_monthDayLabel->setVisible(period == RunEveryMonth);
    m_monthDay->setVisible(period == RunEveryMonth);
    // The time field shows the time of the chosen period.
    const qint32 seconds = period == RunEveryWeek    ? m_original.EveryWeekTime
                           : period == RunEveryMonth ? m_original.EveryMonthTime
                                                     : m_original.EveryDayTime;
    // Each period has its own stored time, and switching loads that period's original value, so a
    // time typed under another period is not carried over.
    m_time->setTime(timeOf(seconds));
}

TPlugin TfrmPluginSetup::result() const
{
    // Starting from the original keeps every field the dialog does not edit, as well as the times
    // and days of the periods not chosen.
    TPlugin p = m_original;
    p.Name = m_name->text().trimmed();
    p.Application = m_application->text().trimmed();
    p.Active = m_active->isChecked();
    // RunPeriod is read back from the item data, so the switch below sees the same values kPeriods
    // holds.
    p.RunPeriod = quint8(m_period->currentData().toInt());
    const qint32 seconds = secondsOf(m_time->time());
    switch (p.RunPeriod) {
    case RunEveryDay: p.EveryDayTime = seconds; break;
    case RunEveryWeek:
        p.EveryWeekTime = seconds;
        // List indexes are zero-based, so the first weekday entry is stored as 1 and index 30 of
        // the month list as 31.
        p.EveryWeekDay = m_weekDay->currentIndex() + 1;
        break;
    case RunEveryMonth:
        p.EveryMonthTime = seconds;
        p.EveryMonthDay = m_monthDay->currentIndex() + 1;
        break;
    // Per-request periods have no time or day, so those fields keep the original values.
    default: break;
    }
    return p;
}

bool EditAfterRunPlugin(TPlugin &plugin, std::function<void(const TPlugin &)> runNow, QWidget *parent)
{
    TfrmPluginSetup dialog(plugin, std::move(runNow), parent);
    // Cancel, Escape or closing the window returns false and leaves plugin untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    plugin = dialog.result();
    return true;
}

} // namespace sdm
