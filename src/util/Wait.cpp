#include "util/Wait.h"

#include "util/SdmError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace sdm {

void Wait(int ms, const RunFlags *flags)
{
    guarded("common.Wait", [&] {
        auto shouldEnd = [flags] {
            return (flags && (flags->stopRequested || flags->terminating)) || QCoreApplication::closingDown();
        };
        if (ms <= 0 || shouldEnd())
            return;
        if (!QCoreApplication::instance()) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < ms && !shouldEnd())
                QThread::msleep(10);
            return;
        }
        QElapsedTimer elapsed;
        elapsed.start();
        QEventLoop loop;
        QTimer done;
        done.setSingleShot(true);
        done.setTimerType(Qt::PreciseTimer); // a coarse timer may end the wait 5% early
        QObject::connect(&done, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Stop flags are polled every 10 ms, as the original loop did.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (shouldEnd() || elapsed.elapsed() >= ms)
                loop.quit();
        });
        done.start(ms);
        poll.start(10);
        loop.exec();
        while (elapsed.elapsed() < ms && !shouldEnd()) // never return before the time is up
            QThread::msleep(1);
    });
}

} // namespace sdm
