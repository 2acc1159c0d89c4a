#include "engine/AnswerWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace sdm {

namespace {

// Flags that no event announces (stop, program end) are seen by this poll at the latest.
constexpr int kPollMs = 50;

} // namespace

WaitEnd waitForAnswer(const std::function<bool()> &done, int timeoutMs, const std::function<bool()> &abort)
{
    QElapsedTimer elapsed;
    elapsed.start();
    auto aborted = [&abort] { return QCoreApplication::closingDown() || (abort && abort()); };
    bool limitReached = false;
    auto timedOut = [&] { return limitReached || (timeoutMs >= 0 && elapsed.elapsed() >= timeoutMs); };
    auto ended = [&] { return done() || aborted() || timedOut(); };

    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!ended() && dispatcher) {
        QEventLoop loop;
        auto check = [&] {
            if (ended())
                loop.quit();
        };
        // Every turn of the loop ends with the dispatcher about to block: the answer that
        // the turn delivered is seen at once. A wait further down the stack quits its own
        // loop only, and this one ends when control comes back to it.
        const QMetaObject::Connection turn
            = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, check);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, check);
        poll.start(kPollMs);
        QTimer limit;
        if (timeoutMs >= 0) {
            limit.setSingleShot(true);
            limit.setTimerType(Qt::PreciseTimer);
            QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
                limitReached = true;
                loop.quit();
            });
            limit.start(timeoutMs);
        }
        loop.exec();
        QObject::disconnect(turn);
    }
    if (done())
        return WaitEnd::Answered;
    return aborted() || !timedOut() ? WaitEnd::Aborted : WaitEnd::TimedOut;
}

} // namespace sdm
