// Qt's own messages: into the activity log once it exists, the browser's graphics dump
// left out, and the previous handler back when the routing ends.
#include "accounts/Logger.h"
#include "app/QtMessageRouting.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QLoggingCategory>
#include <QtTest>

using namespace sdm;

namespace {

QString logText(const QString &file) { return QFile::exists(file) ? fromCp1251(sdmtest::readBytes(file)) : QString(); }

QStringList received;
void recordingHandler(QtMsgType, const QMessageLogContext &, const QString &msg) { received << msg; }

} // namespace

class TstQtMessageRouting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void messagesReachTheLog()
    {
        sdmtest::TempWorkDir dir;
        TLogger log(dir.file("Saldomir.log.txt"), true);
        received.clear();
        const QtMessageHandler outer = qInstallMessageHandler(recordingHandler);
        {
            QtMessageRouting routing;
            qWarning("before the log");
            routing.attach(&log);
            qWarning("a warning");
            qCritical("a critical one");
            qDebug("a debug line");
            qInfo("an info line");
            QLoggingCategory webEngine("qt.webenginecontext");
            qCWarning(webEngine, "GL Type: disabled");
        }
        qWarning("after the routing");
        qInstallMessageHandler(outer);

        const QString text = logText(log.FileName());
        QVERIFY(!text.contains("before the log"));
        QVERIFY(text.contains("\tLOG\tQt: a warning"));
        QVERIFY(text.contains("\tERR\tQt: a critical one"));
        QVERIFY(text.contains("\tLOG\tQt: a debug line"));
        // QtInfoMsg sorts after QtFatalMsg in the enum; it is no error.
        QVERIFY(text.contains("\tLOG\tQt: an info line"));
        QVERIFY(!text.contains("GL Type"));
        QVERIFY(!text.contains("after the routing"));
        // Nothing went past the routing while it was in place.
        QCOMPARE(received, QStringList{"after the routing"});
    }
};

QTEST_GUILESS_MAIN(TstQtMessageRouting)
#include "tst_qtmessagerouting.moc"
