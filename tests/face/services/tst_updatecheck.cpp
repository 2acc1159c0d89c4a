// The update check: the addresses, the answer, the decisions, the window and the fetch's
// refusals and time-out, without reaching any real server.
#include "app/AppContext.h"
#include "face/services/UpdateCheck.h"
#include "face/services/UpdateCheckWindow.h"
#include "support/FixedClock.h"

#include <QLabel>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>

using namespace sdm;

namespace {

// A one-page HTTPS server on the loopback with the simulator's test certificate, which the
// test process trusts. It keeps the last request's head and answers it with `answer`.
class VersionServer : public QObject
{
public:
    // Holds the head of the most recent complete request, so a test can check the request line and
    // headers the fetch sent.
    QByteArray lastRequest;
    // Builds the whole raw reply from a request head; it is called once per connection after the
    // head is complete, and a test may swap it between fetches, as the redirect case does.
    std::function<QByteArray(const QByteArray &request)> answer;

    bool listen()
    {
        // The certificate and key are read from the source tree, so the test needs no installed
        // files.
        const QString certs = QStringLiteral(SALDOMIR_SOURCE_DIR "/tools/simulator/certs/");
        QFile certFile(certs + "test-cert.pem");
        QFile keyFile(certs + "test-key.pem");
        // If either file cannot be opened, listen returns false before anything is configured, and
        // the calling test fails at its QVERIFY rather than later at a handshake.
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return false;
        const QSslCertificate cert(&certFile, QSsl::Pem);
        // The server side starts from the default configuration and only adds its identity, so
        // protocol and cipher settings stay the library defaults.
        QSslConfiguration server = QSslConfiguration::defaultConfiguration();
        server.setLocalCertificate(cert);
        server.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
        m_server.setSslConfiguration(server);
        // Replacing the process-wide default with one that also trusts this certificate lets
        // UpdateFetch, which is given only a URL, accept the loopback server. This has to happen
        // before the fetch starts.
        QSslConfiguration client = QSslConfiguration::defaultConfiguration();
        client.addCaCertificate(cert);
        QSslConfiguration::setDefaultConfiguration(client);
        // Each signal may stand for several queued connections, so the loop drains all of them and
        // gives each socket its own reader.
        connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // A head can arrive in pieces, so bytes collect per socket until the blank
                    // line that ends an HTTP head is seen; the fetch sends a GET, which has no
                    // body to wait for.
                    m_buffer[s] += s->readAll();
                    if (!m_buffer[s].contains("\r\n\r\n"))
                        return;
                    // take removes the buffer, so the hash does not keep an entry for each
                    // finished connection.
                    lastRequest = m_buffer.take(s);
                    s->write(answer(lastRequest));
                    // The reply is sent with Connection: close and the socket is closed, so every
                    // request uses a fresh connection.
                    s->disconnectFromHost();
                });
            }
        });
        // With no port given, the system picks a free one, and host() reports it.
        return m_server.listen(QHostAddress::LocalHost);
    }
    // Host and port in the form VersionFileUrl takes as its host argument, without a scheme.
    QString host() const { return QString("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QSslServer m_server;
    // Partial request heads keyed by socket; an entry exists only until its head is complete.
    QHash<QTcpSocket *, QByteArray> m_buffer;
};

// Builds a minimal HTTP/1.1 reply whose Content-Length is the body's byte count; for the empty
// body of the redirect reply it is 0. Each extra header must end in CR LF, because the blank line
// that ends the head follows it directly.
QByteArray httpAnswer(const QByteArray &status, const QByteArray &extraHeaders, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

} // namespace

class TstUpdateCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the option text, the host it should yield, and a piece the error message must
    // contain.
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
        // Surrounding blanks, an https scheme and a trailing slash are all stripped, leaving the
        // bare host.
        QTest::newRow("https and slash dropped") << " https://updates.example.org/ "
                                                 << "updates.example.org"
                                                 << "";
        // A port after the host is kept as part of it.
        QTest::newRow("with a port") << "127.0.0.1:8443"
                                     << "127.0.0.1:8443"
                                     << "";
        // A plain http scheme yields no host, and the error names https.
        QTest::newRow("plain http refused") << "http://updates.example.org"
                                            << ""
                                            << "https";
        // Anything after the host, such as a query, makes the option unrecognised and yields no
        // host.
        QTest::newRow("query in the host") << "updates.example.org?x=1"
                                           << ""
                                           << "не распознан";
    }
    // Errors are matched by containment, so the wording around the key part may change without
    // breaking the test.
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

    // The version file address uses the program name as the file name and the number as the r
    // query value. The download page puts the current version into its query.
    void addresses()
    {
        QCOMPARE(VersionFileUrl("updates.example.org", "Saldomir", 123456).toString(),
                 QString("https://updates.example.org/updates/Saldomir.txt?r=123456"));
        QCOMPARE(DownloadPageUrl("updates.example.org", "18.03").toString(),
                 QString("https://updates.example.org/download/?update_18.03"));
        // The caption takes its version from the running program rather than from an argument.
        QCOMPARE(UpdateCheckCaption("Saldomir"), QString("Проверка обновлений - Saldomir 18.03"));
    }

    void versionFromTheAnswer_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("version");
        // CR LF line ends do not leak into the value, and the Version line need not come first.
        QTest::newRow("CR LF lines") << "Date=01.04.2018\r\nVersion=18.04\r\n"
                                     << "18.04";
        // The name is matched without regard to case, and blanks around the name and the value are
        // dropped.
        QTest::newRow("name in other case, blanks") << "version = 18.04 "
                                                    << "18.04";
        // A Version line with an empty value gives the same empty result as no Version line at
        // all.
        QTest::newRow("empty value") << "Version=\nDate=1"
                                     << "";
        // A body with no Version line, such as an error page, gives an empty version.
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

    // The first three columns are the decision's inputs: the answer body, silent mode and the last
    // version already reported. The rest are the expected fields of the decision.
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
        // A silent check with nothing new shows nothing, yet the request time is still recorded.
        QTest::newRow("same version, silent") << "Version=18.03" << true << "" << false << "" << false << true << "";
        // An interactive check always shows a differing version with its download link, and it
        // leaves the stored last known version alone (empty newLastKnown).
        QTest::newRow("newer, interactive")
            << "Version=18.04" << false << "18.04" << true << newer << true << true << "";
        // A silent check shows a version only if it differs from lastKnown, and then asks for it
        // to be stored as the new last known.
        QTest::newRow("newer, silent, first time")
            << "Version=18.04" << true << "18.03" << true << newer << true << true << "18.04";
        // Once lastKnown equals the answer, a silent check stays quiet.
        QTest::newRow("newer, silent, told before")
            << "Version=18.04" << true << "18.04" << false << "" << false << true << "";
        // An unrecognised answer does not count as a finished request, so the request time is not
        // written. Only an interactive check reports it.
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
        // The host and the running version are passed in directly, so the expected link below is
        // built from them.
        const UpdateDecision d = DecideUpdate(body, silent, lastKnown, "u.example.org", "18.03");
        QTEST(d.show, "show");
        QTEST(d.message, "message");
        // The link is set only when a differing version is offered; otherwise it is an empty QUrl.
        QCOMPARE(d.link, link ? QUrl("https://u.example.org/download/?update_18.03") : QUrl());
        QTEST(d.writeLastRequest, "lastRequest");
        QTEST(d.newLastKnownVer, "newLastKnown");
    }

    // With no VersionHost, an interactive window shows a message that names the option, while a
    // silent one is never shown.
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
            // finished is emitted when the window closes, not when the message appears.
            QCOMPARE(finished.count(), 0);
            w.close();
            QCOMPARE(finished.count(), 1);
        }
        {
            UpdateCheckWindow w(ctx, true);
            QSignalSpy finished(&w, &UpdateCheckWindow::finished);
            w.start();
            QVERIFY(!w.isVisible());
            // The silent window finishes inside start without ever being shown.
            QCOMPARE(finished.count(), 1);
        }
        // A host with an http scheme is refused before any fetch, and the refusal is shown.
        ctx.options.VersionHost = "http://u.example.org";
        UpdateCheckWindow w(ctx, false);
        w.start();
        QVERIFY(w.messageText().contains("https"));
    }

    void windowAppliesTheAnswer()
    {
        // A fixed clock makes the stored request time predictable; it is written as day.month.year
        // followed by the time to the second.
        FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(15, 30, 0)));
        AppContext ctx;
        ctx.clock = &clock;
        ctx.misc.LastKnownVer = "18.03";
        ctx.options.VersionHost = "127.0.0.1:1"; // nothing listens; the answer is handed in below

        UpdateCheckWindow silent(ctx, true);
        QSignalSpy finished(&silent, &UpdateCheckWindow::finished);
        // takeAnswer feeds a body as if the fetch had returned it, so the decision and its side
        // effects run without a server.
        silent.takeAnswer("Version=18.04\r\n");
        // A silent check still shows the window when the version is one the user has not been told
        // about.
        QVERIFY(silent.isVisible());
        QCOMPARE(ctx.misc.LastKnownVer, QString("18.04"));
        // The new version is stored both in memory and in the options file under Updates.
        QCOMPARE(ctx.optionsIni.readString("Updates", "LastKnownVer"), QString("18.04"));
        QCOMPARE(ctx.optionsIni.readString("Updates", "LastRequest"), QString("13.12.2026 15:30:00"));
        QVERIFY(silent.messageText().contains("Обнаружена новая версия: 18.04"));
        // The message carries an anchor to the download page.
        QVERIFY(silent.messageText().contains("<a href=\""));
        // Bottom right of the screen.
        const QRect area = silent.screen()->availableGeometry();
        // A one-pixel slack allows for rounding in the frame geometry.
        QVERIFY(std::abs(silent.frameGeometry().right() - area.right()) <= 1);
        QVERIFY(std::abs(silent.frameGeometry().bottom() - area.bottom()) <= 1);
        silent.close();
        QCOMPARE(finished.count(), 1);

        // Told once: the next silent check with the same answer just closes.
        UpdateCheckWindow again(ctx, true);
        QSignalSpy finishedAgain(&again, &UpdateCheckWindow::finished);
        again.takeAnswer("Version=18.04");
        QVERIFY(!again.isVisible());
        // The stored version now equals the answer, so the silent window stays hidden and finishes
        // inside takeAnswer.
        QCOMPARE(finishedAgain.count(), 1);

        // A value from the server reaches the page only escaped.
        UpdateCheckWindow interactive(ctx, false);
        interactive.takeAnswer("Version=<b>x</b>");
        QVERIFY(interactive.messageText().contains("&lt;b&gt;x&lt;/b&gt;"));
        // An interactive check leaves the stored last known version unchanged, even when the
        // answer differs.
        QCOMPARE(ctx.misc.LastKnownVer, QString("18.04"));
    }

    // An http address fails at once: failed is counted right after start, with no event loop run.
    void fetchRefusesPlainHttp()
    {
        UpdateFetch fetch;
        QSignalSpy failed(&fetch, &UpdateFetch::failed);
        QSignalSpy answered(&fetch, &UpdateFetch::answered);
        fetch.start(QUrl("http://127.0.0.1:1/updates/Saldomir.txt?r=1"), "Saldomir");
        QCOMPARE(failed.count(), 1);
        QCOMPARE(answered.count(), 0);
    }

    void fetchOverHttps()
    {
        // Without a TLS backend the test is skipped rather than failed.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        VersionServer server;
        // listen also installs trust for the test certificate; the answer is set before the fetch
        // connects.
        QVERIFY(server.listen());
        server.answer
            = [](const QByteArray &) { return httpAnswer("200 OK", "", "Version=18.04\r\nDate=01.04.2018\r\n"); };
        UpdateFetch fetch;
        QSignalSpy answered(&fetch, &UpdateFetch::answered);
        QSignalSpy failed(&fetch, &UpdateFetch::failed);
        // The number 42 is passed here so that it can be checked in the request line below.
        fetch.start(VersionFileUrl(server.host(), "Saldomir", 42), "Saldomir");
        // Waits up to ten seconds; the signal's first argument is the body text.
        QVERIFY(answered.wait(10000));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(answered.at(0).at(0).toString(), QString("Version=18.04\r\nDate=01.04.2018\r\n"));
        QVERIFY(server.lastRequest.startsWith("GET /updates/Saldomir.txt?r=42 HTTP/1.1\r\n"));
        // The fetch sends the program name in an Application header.
        QVERIFY(server.lastRequest.contains("\r\nApplication: Saldomir\r\n"));

        // A redirect to plain http is not followed, though a server answers there.
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        int plainRequests = 0;
        // Counts every connection the plain server receives; the test expects none.
        connect(&plain, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *s = plain.nextPendingConnection();
            ++plainRequests;
            s->write(httpAnswer("200 OK", "", "Version=99.99\r\n"));
            s->disconnectFromHost();
        });
        // The header ends in CR LF because httpAnswer puts the blank line right after the extra
        // headers.
        const QByteArray location
            = "Location: http://127.0.0.1:" + QByteArray::number(plain.serverPort()) + "/updates/Saldomir.txt\r\n";
        server.answer = [location](const QByteArray &) { return httpAnswer("302 Found", location, ""); };
        // The same fetch and spies are reused, so answered still holds the single answer from the
        // first request.
        fetch.start(VersionFileUrl(server.host(), "Saldomir", 43), "Saldomir");
        QVERIFY(failed.wait(10000));
        QCOMPARE(answered.count(), 1);
        QCOMPARE(plainRequests, 0);
    }

    void fetchGivesUpAfterTheTimeOut()
    {
        // A server that accepts the connection and never answers the handshake.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        UpdateFetch fetch;
        QSignalSpy failed(&fetch, &UpdateFetch::failed);
        // The last argument is the time-out; 300 is short enough that the failure comes well
        // inside the spy's 5000 ms wait.
        fetch.start(VersionFileUrl(QString("127.0.0.1:%1").arg(server.serverPort()), "Saldomir", 1), "Saldomir", 300);
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.count(), 1);
        // The failure carries the time-out message as its first argument.
        QCOMPARE(failed.at(0).at(0).toString(), QString("Превышен интервал ожидания ответа !"));
    }
};

// QTEST_MAIN creates a full application object, because the window tests need widgets.
QTEST_MAIN(TstUpdateCheck)
#include "tst_updatecheck.moc"
