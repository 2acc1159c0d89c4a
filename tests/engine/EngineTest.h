#pragma once
// main() of the engine tests: Qt WebEngine needs a GUI application (offscreen is enough),
// shared OpenGL contexts, and no sandbox when the tests run as root. main() also owns the
// program's operator simulator: a test case starts it in initTestCase with
// SDM_START_SIMULATOR() and reaches it through sim(); it stops when main() returns.

#include "support/OperatorSimulator.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <unistd.h>

namespace sdmtest {

inline void prepareEngineEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (::geteuid() == 0 && !flags.contains("--no-sandbox"))
        flags += " --no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The one simulator of a test program, owned by main().
class SimulatorOwner
{
public:
    SimulatorOwner() { current() = this; }
    ~SimulatorOwner() { current() = nullptr; }
    SimulatorOwner(const SimulatorOwner &) = delete;
    SimulatorOwner &operator=(const SimulatorOwner &) = delete;

    static SimulatorOwner *&current()
    {
        static SimulatorOwner *owner = nullptr;
        return owner;
    }

    OperatorSimulator simulator;
    bool started = false;
};

// Starts the program's simulator once; false with the simulator's output when it fails.
inline bool startSimulator(QString *error)
{
    SimulatorOwner *owner = SimulatorOwner::current();
    if (!owner) {
        *error = QStringLiteral("no simulator owner: the test program's main() is not SDM_ENGINE_TEST_MAIN");
        return false;
    }
    if (!owner->started)
        owner->started = owner->simulator.start(error);
    return owner->started;
}

// The running simulator of the program.
inline OperatorSimulator &sim()
{
    SimulatorOwner *owner = SimulatorOwner::current();
    if (!owner || !owner->started)
        qFatal("the operator simulator was not started (SDM_START_SIMULATOR in initTestCase)");
    return owner->simulator;
}

} // namespace sdmtest

// In initTestCase: fails the test case with the simulator's output when it does not start.
#define SDM_START_SIMULATOR()                                                                                          \
    do {                                                                                                               \
        QString simError_;                                                                                             \
        QVERIFY2(sdmtest::startSimulator(&simError_), qPrintable(simError_));                                          \
    } while (false)

#define SDM_ENGINE_TEST_MAIN(TestObject)                                                                               \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        sdmtest::prepareEngineEnvironment();                                                                           \
        QGuiApplication app(argc, argv);                                                                               \
        sdmtest::SimulatorOwner simulatorOwner;                                                                        \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
