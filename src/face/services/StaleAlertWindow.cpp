/*
 * A non-modal alert listing accounts whose balance has not changed for their set number of days.
 * The accounts fill a read-only four-column table. A one-second timer counts `m_left` down from
 * `kCountdownSeconds` and closes the window at zero unless the "no auto-close" box is checked.
 * That box starts from the options file and is written back on every close, however the close
 * happens.
 */
#include "face/services/StaleAlertWindow.h"

#include "app/AppContext.h"
#include "util/SdmError.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sdm {

namespace {

const QString kSetupSection = QStringLiteral("Setup");
const QString kNoCloseKey = QStringLiteral("NoCloseMoreThenDaysWindow");

} // namespace

TfrmAlertMoreThenDays::TfrmAlertMoreThenDays(AppContext &ctx, const QVector<StaleAccount> &accounts, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmAlertMoreThenDays"));
    setWindowTitle(QStringLiteral("Баланс у телефонов долго не менялся"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Вы просили предупредить, если баланс у некоторых телефонов не менялся "
                                            "больше определенного количества дней. \r\nТакие телефоны появились:"),
                             this);
    intro->setWordWrap(true);
    v->addWidget(intro);

    // One row per account, four columns; `NoEditTriggers` makes the cells read-only.
    auto *grid = new QTableWidget(int(accounts.size()), 4, this);
    grid->setObjectName(QStringLiteral("sgPhones"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Телефон"), QStringLiteral("Псевдоним"), QStringLiteral("Порог"),
                                     QStringLiteral("Не менялся")});
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[] = {190, 150, 94, 100};
    for (int c = 0; c < 4; ++c)
        grid->setColumnWidth(c, widths[c]);
    for (int r = 0; r < accounts.size(); ++r) {
        const StaleAccount &a = accounts[r];
        // Cell order matches the header labels: formatted phone, alias, threshold days, days
        // unchanged.
        const QString cells[]
            = {FormatPhone(a.number), a.alias, QString::number(a.limitDays), QString::number(a.noChangeDays)};
        for (int c = 0; c < 4; ++c)
            grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    v->addWidget(grid, 1);

    m_countdown = new QLabel(this);
    m_countdown->setObjectName(QStringLiteral("lblCountdown"));
    v->addWidget(m_countdown);
    m_noClose = new QCheckBox(QStringLiteral("Не закрывать автоматически"), this);
    m_noClose->setObjectName(QStringLiteral("cbNoClose"));
    // The checkbox's last saved state, false when absent.
    m_noClose->setChecked(m_ctx.optionsIni.readBool(kSetupSection, kNoCloseKey, false));
    v->addWidget(m_noClose);
    resize(560, 260);

    // Called before the timer starts, so the label shows 60 at once rather than after the first
    // tick.
    showCountdown();
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TfrmAlertMoreThenDays::tick);
    m_timer.start();
}

void TfrmAlertMoreThenDays::showCountdown()
{
    m_countdown->setText(QStringLiteral("Окно автоматически закроется через %1 секунд").arg(m_left));
}

void TfrmAlertMoreThenDays::tick()
{
    // `m_left` never goes below 0, and extra calls at zero keep it there.
    if (m_left > 0)
        --m_left;
    showCountdown();
    if (m_left > 0)
        return;
    // At zero the timer stops. With the box checked, the window stays open showing 0.
    m_timer.stop();
    if (!m_noClose->isChecked())
        close();
}

void TfrmAlertMoreThenDays::closeEvent(QCloseEvent *event)
{
    try {
        // Saved on every close: timed, Escape or the title bar. A failed write is logged and the
        // close still goes ahead.
        m_ctx.optionsIni.writeBool(kSetupSection, kNoCloseKey, m_noClose->isChecked());
    } catch (...) {
        m_ctx.appendError(currentExceptionMessage());
    }
    QWidget::closeEvent(event);
}

void TfrmAlertMoreThenDays::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace sdm
