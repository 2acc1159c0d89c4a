// Sending the report: the server text, the sender, the message as built, and real sends to a
// local mail server (plain, STARTTLS with a self-signed certificate, AUTH LOGIN), including
// the refusal to send a password over a connection without TLS.
#include "share/MailReport.h"
#include "share/SmtpMail.h"
#include "support/FixedClock.h"
#include "support/SmtpSink.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace sdm;

namespace {

// The fixed time carries a +03:00 offset, so the Date header below is expected as "Tue, 05 Mar
// 2024 09:07:41 +0300" whatever zone the test machine is in.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7, 41), QTimeZone(3 * 3600));

// The recipient's display name and the first body line are Cyrillic, so each test also checks the
// Windows-1251 encoding; the second body line starts with a dot, which must reach the server
// unchanged.
SmtpMessage plainMessage(const QString &server)
{
    SmtpMessage m;
    m.server = server;
    m.from = QStringLiteral("robot@example.org");
    m.to = QStringLiteral("Получатель <owner@example.org>");
    m.subject = QStringLiteral("Balance 05-03-24 09-07");
    m.mailer = QStringLiteral("Saldomir");
    m.bodyLines = QStringList{QStringLiteral("Мой            : 12.5"), QStringLiteral(".dot line")};
    return m;
}

// headerBlock cuts at the blank line between headers and body and keeps 2 of its 4 bytes, so the
// last header still ends in CRLF and a contains("\r\nName: value\r\n") search also matches the
// last header; bodyOf skips all 4 separator bytes.
QByteArray headerBlock(const QByteArray &message) { return message.left(message.indexOf("\r\n\r\n") + 2); }
QByteArray bodyOf(const QByteArray &message) { return message.mid(message.indexOf("\r\n\r\n") + 4); }

} // namespace

class TestSmtpMail : public QObject
{
    Q_OBJECT
    QTemporaryDir m_certDir;
    // Paths inside m_certDir, filled by initTestCase and passed to every TLS sink as its
    // certificate and key, and to the client as caFile.
    QString m_cert;
    QString m_key;

private Q_SLOTS:
    void initTestCase()
    {
        m_cert = m_certDir.filePath(QStringLiteral("cert.pem"));
        m_key = m_certDir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), m_key,
                       QStringLiteral("-out"), m_cert, QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
        QVERIFY(openssl.waitForFinished());
        QCOMPARE(openssl.exitCode(), 0);
    }

    // A port is split off only where a colon is followed by digits that form a number: "a:b:2525"
    // gives host "a:b" and port 2525, "smtp.example.org:abc" stays whole with port 25, and
    // "h:99999999999" gives host "h" with port 25 because the digits do not fit.
    void serverText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("port") << "smtp.example.org:587"
                              << "smtp.example.org" << 587;
        QTest::newRow("no colon") << "smtp.example.org"
                                  << "smtp.example.org" << 25;
        QTest::newRow("colon, no digits") << "smtp.example.org:abc"
                                          << "smtp.example.org:abc" << 25;
        QTest::newRow("first colon with digits") << "a:b:2525"
                                                 << "a:b" << 2525;
        QTest::newRow("port too big for a number") << "h:99999999999"
                                                   << "h" << 25;
    }
    void serverText()
    {
        QFETCH(QString, text);
        const SmtpServerAddress a = ParseSmtpServer(text);
        QTEST(a.host, "host");
        QTEST(a.port, "port");
    }

    // SenderText adds the display name Saldomir only to a bare address; MailboxAddress takes the
    // part inside angle brackets, or else the trimmed text.
    void senderAndAddresses()
    {
        QCOMPARE(SenderText(QStringLiteral("me@example.org")), QStringLiteral("Saldomir <me@example.org>"));
        QCOMPARE(SenderText(QStringLiteral("Я <me@example.org>")), QStringLiteral("Я <me@example.org>"));
        QCOMPARE(MailboxAddress(QStringLiteral("Я <me@example.org>")), QStringLiteral("me@example.org"));
        QCOMPARE(MailboxAddress(QStringLiteral(" me@example.org ")), QStringLiteral("me@example.org"));
    }

    void messageAsBuilt()
    {
        SmtpMessage m = plainMessage(QStringLiteral("h"));
        // The subject tries to smuggle in a Bcc header through a CRLF.
        m.subject = QStringLiteral("Баланс\r\nBcc: x@example.org");
        const QByteArray plain = BuildMimeMessage(m, kNow);
        const QByteArray head = headerBlock(plain);
        QVERIFY(head.startsWith("Date: Tue, 05 Mar 2024 09:07:41 +0300\r\n"));
        QVERIFY(head.contains("\r\nFrom: Saldomir <robot@example.org>\r\n"));
        // Only the display name is encoded as a Base64 encoded-word in Windows-1251; the address
        // in angle brackets stays plain ASCII.
        QVERIFY(head.contains("\r\nTo: =?windows-1251?B?" + toCp1251(QStringLiteral("Получатель")).toBase64()
                              + "?= <owner@example.org>\r\n"));
        // A line break in a value cannot add a header of its own.
        QVERIFY(head.contains("\r\nSubject: =?windows-1251?B?"
                              + toCp1251(QStringLiteral("Баланс  Bcc: x@example.org")).toBase64() + "?=\r\n"));
        // The CR and LF come out as two spaces inside the single encoded subject, so no header
        // line begins with "Bcc:".
        QVERIFY(!head.contains("\r\nBcc:"));
        QVERIFY(head.contains("\r\nX-Mailer: Saldomir\r\n"));
        QVERIFY(head.contains("\r\nMIME-Version: 1.0\r\n"));
        // The headers are compared byte for byte: the plain-text type spells the charset
        // "Windows-1251" and the HTML type below spells it "windows-1251".
        QVERIFY(head.contains("\r\nContent-Type: text/plain; charset=Windows-1251\r\n"));
        QVERIFY(head.contains("\r\nContent-Transfer-Encoding: 8bit\r\n"));
        QCOMPARE(bodyOf(plain), toCp1251(QStringLiteral("Мой            : 12.5\r\n.dot line\r\n")));

        // In HTML mode the "\n" inside a body line also becomes CRLF. The expected body is plain
        // ASCII, so it is the same in Windows-1251.
        m.html = true;
        m.bodyLines = QStringList{QStringLiteral("<html>\n<p>"), QStringLiteral("</html>")};
        const QByteArray html = BuildMimeMessage(m, kNow);
        QVERIFY(headerBlock(html).contains("\r\nContent-Type: text/html; charset=windows-1251\r\n"));
        QCOMPARE(bodyOf(html), QByteArray("<html>\r\n<p>\r\n</html>\r\n"));
    }

    void sendsOverPlainSmtp()
    {
        // With no options the sink offers neither TLS nor AUTH, so the empty mechanism in the
        // envelope shows that no log-in was tried.
        sdmtest::SmtpSink sink({});
        QVERIFY(sink.port > 0);
        const QString error = SendSmtpMessage(plainMessage(sink.server()), kNow);
        QCOMPARE(error, QString());
        // QTRY_VERIFY polls, because the sink's files may appear only after SendSmtpMessage has
        // returned.
        QTRY_VERIFY(sink.received(1));
        const QJsonObject e = sink.envelope(1);
        QCOMPARE(e.value("from").toString(), QStringLiteral("robot@example.org"));
        QCOMPARE(e.value("to").toArray().at(0).toString(), QStringLiteral("owner@example.org"));
        QCOMPARE(e.value("mechanism").toString(), QString());
        const QByteArray msg = sink.message(1);
        QVERIFY(headerBlock(msg).contains("\r\nContent-Type: text/plain; charset=Windows-1251\r\n"));
        QVERIFY(headerBlock(msg).contains("\r\nX-Mailer: Saldomir\r\n"));
        // The body arrives as the Windows-1251 bytes, the leading dot intact.
        QCOMPARE(bodyOf(msg), toCp1251(QStringLiteral("Мой            : 12.5\r\n.dot line\r\n")));
    }

    void startTlsAndLogin()
    {
        // This sink offers STARTTLS with the test certificate and accepts only the login robot
        // with a Cyrillic password, which checks that the password survives encoding.
        sdmtest::SmtpSink sink({QStringLiteral("--tls"), m_cert, m_key, QStringLiteral("--auth"),
                                QStringLiteral("robot"), QStringLiteral("пароль-1")});
        QVERIFY(sink.port > 0);
        SmtpMessage m = plainMessage(sink.server());
        m.user = QStringLiteral("robot");
        m.password = QStringLiteral("пароль-1");

        // The certificate is checked: unknown, nothing goes out.
        QVERIFY(!SendSmtpMessage(m, kNow).isEmpty());
        // A send that fails leaves no message file behind.
        QVERIFY(!sink.received(1));

        m.caFile = m_cert;
        QCOMPARE(SendSmtpMessage(m, kNow), QString());
        QTRY_VERIFY(sink.received(1));
        const QJsonObject e = sink.envelope(1);
        QCOMPARE(e.value("tls").toBool(), true);
        // The envelope records what the sink decoded from AUTH LOGIN, so the login and password
        // are compared as plain text.
        QCOMPARE(e.value("mechanism").toString(), QStringLiteral("LOGIN"));
        QCOMPARE(e.value("login").toString(), QStringLiteral("robot"));
        QCOMPARE(e.value("password").toString(), QStringLiteral("пароль-1"));

        // A wrong password: the server's refusal is the error.
        m.password = QStringLiteral("другой");
        QVERIFY(!SendSmtpMessage(m, kNow).isEmpty());
        // The refused log-in leaves no second message.
        QVERIFY(!sink.received(2));
    }

    // No user is set, yet the STARTTLS offered by the server is still used.
    void startTlsWithoutPassword()
    {
        sdmtest::SmtpSink sink({QStringLiteral("--tls"), m_cert, m_key});
        QVERIFY(sink.port > 0);
        SmtpMessage m = plainMessage(sink.server());
        m.caFile = m_cert;
        QCOMPARE(SendSmtpMessage(m, kNow), QString());
        QTRY_VERIFY(sink.received(1));
        // Offered, so taken.
        QCOMPARE(sink.envelope(1).value("tls").toBool(), true);
    }

    // Port 465 is TLS from the first byte; the password goes over it.
    void implicitTlsOnPort465()
    {
        sdmtest::SmtpSink sink({QStringLiteral("--tls"), m_cert, m_key, QStringLiteral("--implicit-tls"),
                                QStringLiteral("--port"), QStringLiteral("465"), QStringLiteral("--auth"),
                                QStringLiteral("robot"), QStringLiteral("secret")});
        // A port below 1024 usually cannot be bound without privileges; the sink then reports
        // another port, and the test is skipped rather than failed.
        if (sink.port != 465)
            QSKIP("port 465 cannot be opened here");
        SmtpMessage m = plainMessage(sink.server());
        m.user = QStringLiteral("robot");
        m.password = QStringLiteral("secret");
        m.caFile = m_cert;
        QCOMPARE(SendSmtpMessage(m, kNow), QString());
        QTRY_VERIFY(sink.received(1));
        QCOMPARE(sink.envelope(1).value("tls").toBool(), true);
        QCOMPARE(sink.envelope(1).value("mechanism").toString(), QStringLiteral("LOGIN"));
    }

    void passwordNeverInTheClear()
    {
        // --auth-without-tls makes the sink offer AUTH on the unencrypted connection.
        sdmtest::SmtpSink sink({QStringLiteral("--auth"), QStringLiteral("robot"), QStringLiteral("secret"),
                                QStringLiteral("--auth-without-tls")});
        QVERIFY(sink.port > 0);
        SmtpMessage m = plainMessage(sink.server());
        m.user = QStringLiteral("robot");
        m.password = QStringLiteral("secret");
        // The client refuses with the fixed kPlainPasswordRefused text, and no message is sent.
        QCOMPARE(SendSmtpMessage(m, kNow), QString::fromUtf8(kPlainPasswordRefused));
        QVERIFY(!sink.received(1));

        // Only an explicit allowPlainPassword lets the login go over the plain connection, and the
        // envelope shows tls false.
        m.allowPlainPassword = true;
        QCOMPARE(SendSmtpMessage(m, kNow), QString());
        QTRY_VERIFY(sink.received(1));
        QCOMPARE(sink.envelope(1).value("tls").toBool(), false);
        QCOMPARE(sink.envelope(1).value("mechanism").toString(), QStringLiteral("LOGIN"));
    }

    // The settings window's test: the report by the edited options, sent in the background;
    // a failed send is logged with its prefix.
    void testMailFromTheSettings()
    {
        // The sink is held in a unique_ptr so that it can be destroyed halfway through the test,
        // which leaves its port closed.
        auto sink = std::make_unique<sdmtest::SmtpSink>(QStringList{});
        QVERIFY(sink->port > 0);
        sdmtest::TempWorkDir dir;
        // This time gives the subject "Balance 05-03-24 09-07" checked below.
        FixedClock clock(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 41)));
        AppContext ctx;
        ctx.clock = &clock;
        ctx.workDir = dir.path() + QLatin1Char('/');
        // The error log lives in the temporary work folder; its absence after the first send shows
        // that success writes nothing to it.
        ctx.errors = std::make_unique<TErrorLog>(ctx.path(QStringLiteral("Errors.txt")), &clock);
        ctx.phones.setPhoneCount(1);
        ctx.phones.editRow(1).Monitor = true;
        // One monitored account whose alias holds &, < and >, which the HTML report must escape as
        // &amp;, &lt; and &gt;.
        ctx.issas[1].Alias = QStringLiteral("Дом & <дача>");
        ctx.issas[1].Balance = Money::fromDouble(7);
        ctx.issas[1].Success = true;

        TOptions o;
        o.SmtpServer = sink->server();
        o.FromAddress = QStringLiteral("robot@example.org");
        o.MailAddress = QStringLiteral("owner@example.org");
        o.AsHtml = true;
        // Log-in asked for, but without a password nothing is tried (the server has no AUTH).
        o.MailAuth = true;
        o.SmtpLogin = QStringLiteral("robot");
        QObject context;
        QString result = QStringLiteral("pending");
        // SendTestMail works in the background: result starts as "pending" and the callback
        // replaces it, with an empty string on success, so QTRY_COMPARE waits for the event loop
        // to deliver it.
        SendTestMail(ctx, o, MailChannel{&context, {}, {}}, [&](const QString &error) { result = error; });
        QTRY_COMPARE(result, QString());
        QTRY_VERIFY(sink->received(1));
        const QByteArray msg = sink->message(1);
        QVERIFY(headerBlock(msg).contains("\r\nSubject: Balance 05-03-24 09-07\r\n"));
        QVERIFY(headerBlock(msg).contains("\r\nContent-Type: text/html; charset=windows-1251\r\n"));
        QVERIFY(bodyOf(msg).contains(toCp1251(QStringLiteral("<td>Дом &amp; &lt;дача&gt;</td>"))));
        QVERIFY(!QFile::exists(ctx.path(QStringLiteral("Errors.txt"))));

        // Nothing listens there any more.
        const int closedPort = sink->port;
        sink.reset();
        // The same port, now closed, so the connection is refused.
        o.SmtpServer = QStringLiteral("127.0.0.1:%1").arg(closedPort);
        result = QStringLiteral("pending");
        SendTestMail(ctx, o, MailChannel{&context, {}, {}}, [&](const QString &error) { result = error; });
        QTRY_VERIFY(result != QStringLiteral("pending"));
        QVERIFY(!result.isEmpty());
        // Errors.txt is written in Windows-1251; the logged line is the Russian prefix followed by
        // exactly the error passed to the callback.
        const QString log = fromCp1251(sdmtest::readBytes(ctx.path(QStringLiteral("Errors.txt"))));
        QVERIFY2(log.contains(QStringLiteral("Письмо с информацией о балансе не отправлено по причине: ") + result),
                 qPrintable(log));
    }
};

// No GUI application object is needed; the QTRY macros still run the event loop that the
// background send and its callback need.
QTEST_GUILESS_MAIN(TestSmtpMail)
#include "tst_smtpmail.moc"
