// The update check: the addresses, the answer, the decisions, the window and the fetch's
// refusals and time-out, without reaching any real server.
#include "app/AppContext.h"
#include "face/UpdateCheck.h"
#include "face/UpdateCheckWindow.h"
#include "support/FixedClock.h"

#include <QLabel>
#include <QTcpServer>
#include <QtTest>

using namespace sdm;

// Each slot ending in _data feeds its rows to the slot of the same name without the suffix, and
// QTest runs the test function once per row.
class TstUpdateCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hostFromTheOption_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("errorPart"); // empty: no error
        QTest::newRow("not set") << ""
                                 << ""
                                 << "";
        QTest::newRow("bare host") << "updates.example.org"
                                   << "updates.example.org"
                                   << "";
        QTest::newRow("https and slash dropped") << " https://updates.example.org/ "
                                                 << "updates.example.org"
                                                 << "";
        // The port stays part of the returned host, so later URLs built from it carry the port
        // too.
        QTest::newRow("with a port") << "127.0.0.1:8443"
                                     << "127.0.0.1:8443"
                                     << "";
        QTest::newRow("plain http refused") << "http://updates.example.org"
                                            << ""
                                            << "https";
        // The error is matched by a Russian fragment of the message, so rewording that message
        // breaks this row.
        QTest::newRow("query in the host") << "updates.example.org?x=1"
                                           << ""
                                           << "не распознан";
    }
    // The host comes back as the return value and the error through the pointer. The "not set" row
    // shows that an empty option yields an empty host and no error.
    void hostFromTheOption()
    {
        QFETCH(QString, option);
        QFETCH(QString, errorPart);
        QString error;
        QTEST(VersionHostFromOption(option, &error), "host");
        if (errorPart.isEmpty())
            QVERIFY2(error.isEmpty(), qPrintable(error));
        else
            QVERIFY2(error.contains(errorPart), qPrintable(error));
    }

    void addresses()
    {
        // The number passed last becomes the r query value (123456 gives ?r=123456), and the file
        // name is the program name plus .txt under /updates/.
        QCOMPARE(VersionFileUrl("updates.example.org", "Saldomir", 123456).toString(),
                 QString("https://updates.example.org/updates/Saldomir.txt?r=123456"));
        // The version goes into the raw query after update_, not as a key=value pair.
        QCOMPARE(DownloadPageUrl("updates.example.org", "18.03").toString(),
                 QString("https://updates.example.org/download/?update_18.03"));
        // The caption ends in 18.03 although no version is passed, so the version comes from the
        // program itself.
        QCOMPARE(UpdateCheckCaption("Saldomir"), QString("Проверка обновлений - Saldomir 18.03"));
    }

    // Each row is an answer body and the version expected from it. The body is read as name=value
    // lines, and other lines are ignored. An empty value, an HTML page or an empty body all give
    // an empty version.
    void versionFromTheAnswer_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("version");
        QTest::newRow("CR LF lines") << "Date=01.04.2018\r\nVersion=18.04\r\n"
                                     << "18.04";
        // The name matches in any letter case, and blanks around the name and the value are
        // trimmed.
        QTest::newRow("name in other case, blanks") << "version = 18.04 "
                                                    << "18.04";
        QTest::newRow("empty value") << "Version=\nDate=1"
                                     << "";
        QTest::newRow("a page, not the file") << "<html><body>Not found</body></html>"
                                              << "";
        QTest::newRow("nothing") << ""
                                 << "";
    }
    void versionFromTheAnswer()
    {
        QFETCH(QString, body);
        QTEST(VersionFromAnswer(body), "version");
    }

    // The installed version is 18.03 in every row, fixed by the call in decisions. A newer answer
    // links to the download page, but only a silent check records the new version. That record is
    // made only when the stored version differs ("first time" versus "told before"). An
    // unrecognised answer is shown only in an interactive check and never writes the last-request
    // time.
    void decisions_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("lastKnown");
        QTest::addColumn<bool>("show");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("lastRequest");
        QTest::addColumn<QString>("newLastKnown");
        const QString newer = "Обнаружена новая версия: 18.04";
        QTest::newRow("same version, interactive")
            << "Version=18.03" << false << "" << true << "У Вас установлена последняя версия!" << false << true << "";
        QTest::newRow("same version, silent") << "Version=18.03" << true << "" << false << "" << false << true << "";
        QTest::newRow("newer, interactive")
            << "Version=18.04" << false << "18.04" << true << newer << true << true << "";
        QTest::newRow("newer, silent, first time")
            << "Version=18.04" << true << "18.03" << true << newer << true << true << "18.04";
        QTest::newRow("newer, silent, told before")
            << "Version=18.04" << true << "18.04" << false << "" << false << true << "";
        QTest::newRow("unrecognised, interactive")
            << "garbage" << false << "" << true << "От сервера получен нераспознанный ответ" << false << false << "";
        QTest::newRow("unrecognised, silent") << "garbage" << true << "" << false << "" << false << false << "";
    }
    void decisions()
    {
        QFETCH(QString, body);
        QFETCH(bool, silent);
        QFETCH(QString, lastKnown);
        QFETCH(bool, link);
        // The expected link is the download page for the installed 18.03, not for the version the
        // server offers.
        const UpdateDecision d = DecideUpdate(body, silent, lastKnown, "u.example.org", "18.03");
        QTEST(d.show, "show");
        QTEST(d.message, "message");
        // The link column is a bool. When it is true the expected URL is built from the same host
        // and installed version; otherwise it is an empty QUrl.
        QCOMPARE(d.link, link ? QUrl("https://u.example.org/download/?update_18.03") : QUrl());
        QTEST(d.writeLastRequest, "lastRequest");
        QTEST(d.newLastKnownVer, "newLastKnown");
    }

    // A default AppContext has no VersionHost. An interactive check shows the problem in its
    // window, while a silent one ends without showing anything.
    void windowWithoutAHost()
    {
        AppContext ctx;
        {
            UpdateCheckWindow w(ctx, false);
            QSignalSpy finished(&w, &UpdateCheckWindow::finished);
            w.start();
            QVERIFY(w.isVisible());
            QVERIFY(w.messageText().contains("VersionHost"));
            QCOMPARE(w.windowTitle(), QString("Проверка обновлений - Saldomir 18.03"));
            // An interactive window emits finished only when it is closed, not when it shows the
            // message.
            QCOMPARE(finished.count(), 0);
            w.close();
            QCOMPARE(finished.count(), 1);
        }
        {
            UpdateCheckWindow w(ctx, true);
            QSignalSpy finished(&w, &UpdateCheckWindow::finished);
            w.start();
            QVERIFY(!w.isVisible());
            // The spy is read right after start() without waiting, so a silent check without a
            // host emits finished inside start().
            QCOMPARE(finished.count(), 1);
        }
        // A plain-http host is refused in the window as well, with a message that names https.
        ctx.options.VersionHost = "http://u.example.org";
        UpdateCheckWindow w(ctx, false);
        w.start();
        QVERIFY(w.messageText().contains("https"));
    }

    void windowAppliesTheAnswer()
    {
        // The fixed clock makes the LastRequest value predictable: 2026-12-13 15:30 is written as
        // 13.12.2026 15:30:00.
        FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(15, 30, 0)));
        AppContext ctx;
        ctx.clock = &clock;
        ctx.misc.LastKnownVer = "18.03";
        ctx.options.VersionHost = "127.0.0.1:1"; // nothing listens; the answer is handed in below

        UpdateCheckWindow silent(ctx, true);
        QSignalSpy finished(&silent, &UpdateCheckWindow::finished);
        // takeAnswer feeds the body straight to the window, so the fetch to the unreachable host
        // never matters. With LastKnownVer at 18.03 this is the "silent, first time" case, so the
        // window shows.
        silent.takeAnswer("Version=18.04\r\n");
        QVERIFY(silent.isVisible());
        QCOMPARE(ctx.misc.LastKnownVer, QString("18.04"));
        // The new version and the request time go both into the in-memory context and into the
        // options file under Updates.
        QCOMPARE(ctx.optionsIni.readString("Updates", "LastKnownVer"), QString("18.04"));
        QCOMPARE(ctx.optionsIni.readString("Updates", "LastRequest"), QString("13.12.2026 15:30:00"));
        QVERIFY(silent.messageText().contains("Обнаружена новая версия: 18.04"));
        QVERIFY(silent.messageText().contains("<a href=\""));
        // Bottom right of the screen.
        const QRect area = silent.screen()->availableGeometry();
        // A silent window that shows itself is placed at the bottom right of the available screen
        // area. One pixel of slack allows for rounding of the frame.
        QVERIFY(std::abs(silent.frameGeometry().right() - area.right()) <= 1);
        QVERIFY(std::abs(silent.frameGeometry().bottom() - area.bottom()) <= 1);
        silent.close();
        QCOMPARE(finished.count(), 1);

        // Told once: the next silent check with the same answer just closes.
        UpdateCheckWindow again(ctx, true);
        QSignalSpy finishedAgain(&again, &UpdateCheckWindow::finished);
        // LastKnownVer is now 18.04 from the step above, so this is the "told before" case: the
        // window stays hidden and finishes at once.
        again.takeAnswer("Version=18.04");
        QVERIFY(!again.isVisible());
        QCOMPARE(finishedAgain.count(), 1);

        // A value from the server reaches the page only escaped.
        UpdateCheckWindow interactive(ctx, false);
        interactive.takeAnswer("Version=<b>x</b>");
        QVERIFY(interactive.messageText().contains("&lt;b&gt;x&lt;/b&gt;"));
        QCOMPARE(ctx.misc.LastKnownVer, QString("18.04"));
    }

    // The http URL is refused before any connection is made: failed is counted right after start()
    // without waiting, and answered never fires.
    void fetchRefusesPlainHttp()
    {
        UpdateFetch fetch;
        QSignalSpy failed(&fetch, &UpdateFetch::failed);
        QSignalSpy answered(&fetch, &UpdateFetch::answered);
        fetch.start(QUrl("http://127.0.0.1:1/updates/Saldomir.txt?r=1"), "Saldomir");
        QCOMPARE(failed.count(), 1);
        QCOMPARE(answered.count(), 0);
    }

    void fetchGivesUpAfterTheTimeOut()
    {
        // A server that accepts the connection and never answers the handshake.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        UpdateFetch fetch;
        QSignalSpy failed(&fetch, &UpdateFetch::failed);
        // The third argument is the time-out in milliseconds. The server accepts the TCP
        // connection, but the https request never gets a reply, so only the 300 ms timer can end
        // the fetch.
        fetch.start(VersionFileUrl(QString("127.0.0.1:%1").arg(server.serverPort()), "Saldomir", 1), "Saldomir", 300);
        // The 5000 ms wait leaves a wide margin over the 300 ms time-out; a false result means
        // failed was never emitted.
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.count(), 1);
        // The first argument of the first failed emission is the user-facing message.
        QCOMPARE(failed.at(0).at(0).toString(), QString("Превышен интервал ожидания ответа !"));
    }
};

// QTEST_MAIN rather than the GUI-less variant, because the window tests need a QApplication and a
// screen.
QTEST_MAIN(TstUpdateCheck)
#include "tst_updatecheck.moc"
