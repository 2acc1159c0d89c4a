// The platform choice before the application object exists: off screen only when there is
// no display at all and nobody chose a platform.
#include "app/HeadlessPlatform.h"

#include <QtTest>

using namespace sdm;

class TstHeadlessPlatform : public QObject
{
    Q_OBJECT

    static void set(const char *name, const QByteArray &value)
    {
        // An empty value removes the variable rather than setting it to an empty string, so each
        // row starts from exactly the environment it names.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

private Q_SLOTS:
    // Columns: QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY before the call, then the expected
    // QT_QPA_PLATFORM after it; empty means unset.
    void choice_data()
    {
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("chosen");
        // Only with all three unset is offscreen chosen; a display of either kind, or a platform
        // chosen by the user, leaves the variable as it was.
        QTest::newRow("no display") << QByteArray() << QByteArray() << QByteArray() << QByteArray("offscreen");
        QTest::newRow("X display") << QByteArray() << QByteArray(":0") << QByteArray() << QByteArray();
        QTest::newRow("Wayland") << QByteArray() << QByteArray() << QByteArray("wayland-0") << QByteArray();
        QTest::newRow("chosen by the user") << QByteArray("xcb") << QByteArray() << QByteArray() << QByteArray("xcb");
    }

    void choice()
    {
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, chosen);
        set("QT_QPA_PLATFORM", platform);
        set("DISPLAY", display);
        set("WAYLAND_DISPLAY", wayland);
        // The choice is made through the environment, so the check reads QT_QPA_PLATFORM back.
        chooseHeadlessPlatformIfNeeded();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), chosen);
    }
};

QTEST_GUILESS_MAIN(TstHeadlessPlatform)
#include "tst_headlessplatform.moc"
