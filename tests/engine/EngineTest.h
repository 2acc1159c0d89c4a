#pragma once
// main() of the engine tests: Qt WebEngine needs a GUI application (offscreen is enough),
// shared OpenGL contexts, and no sandbox when the tests run as root.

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

} // namespace sdmtest

#define SDM_ENGINE_TEST_MAIN(TestObject)                                                                               \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        sdmtest::prepareEngineEnvironment();                                                                           \
        QGuiApplication app(argc, argv);                                                                               \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
