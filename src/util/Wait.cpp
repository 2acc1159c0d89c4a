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
        QEventLoop loop;
        QTimer done;
        done.setSingleShot(true);
        QObject::connect(&done, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Stop flags are polled every 10 ms, as the original loop did.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (shouldEnd())
                loop.quit();
        });
        done.start(ms);
        poll.start(10);
        loop.exec();
    });
}

} // namespace sdm
