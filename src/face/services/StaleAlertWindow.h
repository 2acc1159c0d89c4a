#pragma once
// "Баланс у телефонов долго не менялся": after a full round, the accounts whose balance has
// not changed for as many days as their extended settings ask to be told about. Not modal;
// closes itself after a minute unless "Не закрывать автоматически" is checked.

#include "app/RequestCycle.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;

namespace sdm {

struct AppContext;

class TfrmAlertMoreThenDays : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCountdownSeconds = 60;

    TfrmAlertMoreThenDays(AppContext &ctx, const QVector<StaleAccount> &accounts, QWidget *parent = nullptr);

    int secondsLeft() const { return m_left; }
    // One second of the countdown (the window's timer calls it).
    void tick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showCountdown();

    AppContext &m_ctx;
    QTimer m_timer;
    int m_left = kCountdownSeconds;
    QLabel *m_countdown = nullptr;
    QCheckBox *m_noClose = nullptr;
};

} // namespace sdm
