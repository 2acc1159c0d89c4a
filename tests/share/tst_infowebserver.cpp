// The built-in web server over real HTTP on a loopback port: the log-in form, the password
// in the address and in the form, the content types, keep-alive, many clients, the rule
// for an empty password, and the page as a real browser shows it.
#include "share/InfoWebServer.h"

#include "app/AppContext.h"
#include "app/QtMessageRouting.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <algorithm>
#include <memory>

using namespace sdm;

namespace {

// One parsed HTTP response: the status from the status line, each header under its lower-cased
// name, and a body cut to exactly Content-Length bytes.
struct Reply
{
    // Stays 0 when the status line has no second token; ask sets -1 when no complete reply arrives
    // within the five seconds.
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// Reads one response; the server runs on this thread, so the wait keeps the loop going.
bool readReply(QTcpSocket &s, Reply *r, QByteArray &buffer)
{
    // The five-second limit bounds the whole reply, so a silent server makes the caller's check
    // fail instead of hanging the test run.
    QDeadlineTimer deadline(5000);
    int headerEnd = -1;
    qsizetype length = -1;
    while (!deadline.hasExpired()) {
        buffer += s.readAll();
        // The header block is looked up only while headerEnd is still negative, so headers are
        // parsed once even when the body arrives over several passes of the loop.
        if (headerEnd < 0 && (headerEnd = int(buffer.indexOf("\r\n\r\n"))) >= 0) {
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            // The status is the second space-separated token of the first line: "HTTP/1.1 200 OK"
            // gives 200. Lines were split on '\n' only, so each keeps its '\r' until trimmed.
            r->status = lines.value(0).split(' ').value(1).toInt();
            for (const QByteArray &l : lines.mid(1)) {
                const int colon = int(l.indexOf(':'));
                r->headers[l.left(colon).trimmed().toLower()] = l.mid(colon + 1).trimmed();
            }
            // Without Content-Length the body counts as empty, so such a reply is complete as soon
            // as the blank line after the headers has arrived.
            length = r->headers.value("content-length", "0").toLongLong();
        }
        // Complete only when the headers, the four bytes of "\r\n\r\n" and all announced body
        // bytes are in the buffer.
        if (headerEnd >= 0 && buffer.size() >= headerEnd + 4 + length) {
            r->body = buffer.mid(headerEnd + 4, length);
            // Only this reply's bytes are removed, so bytes of a following reply on the same
            // connection stay for the next call. This is why oneKeptAliveConnection passes one
            // buffer to every read.
            buffer.remove(0, headerEnd + 4 + length);
            return true;
        }
        // qWait runs the event loop, and the in-process server needs that loop to accept and
        // answer. A blocking sleep here would stall the server as well.
        QTest::qWait(1);
    }
    return false;
}

// The Host names a foreign site, so pages that are served anyway show that the password, not the
// name, decides. The login page must not echo this name back.
QByteArray getRequest(const QByteArray &path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: evil.example\r\nConnection: keep-alive\r\n\r\n";
}

QByteArray hostRequest(const QByteArray &path, const QByteArray &host)
{
    // A null host leaves out the Host line entirely. An empty but non-null QByteArray("") sends
    // "Host: " with no value, which keeps the "no host" and "empty host" rows apart.
    return "GET " + path + " HTTP/1.1\r\n" + (host.isNull() ? QByteArray() : "Host: " + host + "\r\n") + "\r\n";
}

QByteArray postRequest(const QByteArray &form)
{
    // Content-Length is taken from the form's size, so the server reads exactly the form and
    // nothing after it.
    return "POST / HTTP/1.1\r\nHost: h\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
           + QByteArray::number(form.size()) + "\r\n\r\n" + form;
}

// Descriptors this process has open: sockets on both sides of the test's connections.
int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).count()) - 2; }

// The memory this process holds.
qint64 residentBytes()
{
    // Linux only: VmRSS in /proc/self/status. When the file cannot be read the result is 0, and
    // any growth check then compares against 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // VmRSS is given in kB, hence the factor of 1024: "VmRSS:   20480 kB" becomes 20971520
        // bytes.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

QHostAddress nonLoopbackAddress()
{
    // Returns the first IPv4 address that is not loopback, or a null address when there is none.
    // Callers use the null address to skip a test or a row.
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a;
    }
    return QHostAddress();
}

} // namespace

// init gives each test a new context and a server listening on a free port with password pw7.
// cleanup removes the server, so no listener is carried into the next test.
class TstInfoWebServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<InfoWebServer> server;
    // Collects every text passed to the logger's redirect, so settingsStartAndStopIt can count the
    // lines the server logged.
    QStringList logLines;

    // Sends one request on a new connection and reads one reply. The socket is destroyed on
    // return, which closes the connection. A status of -1 marks a reply that did not arrive in
    // time.
    Reply ask(const QByteArray &request, const QHostAddress &to = QHostAddress::LocalHost)
    {
        QTcpSocket s;
        // connectToHost returns before the connection is made; QTcpSocket keeps the written bytes
        // and sends them once it connects, so no wait is needed in between.
        s.connectToHost(to, server->port());
        s.write(request);
        Reply r;
        QByteArray buffer;
        if (!readReply(s, &r, buffer))
            r.status = -1;
        return r;
    }

private Q_SLOTS:
    void init()
    {
        ctx = std::make_unique<AppContext>();
        logLines.clear();
        // The redirect appends each logged text to logLines, so tests can see what the server
        // logged.
        ctx->logger = std::make_unique<TLogger>(QString(), false, ctx->clock);
        ctx->logger->redirect = [this](const QString &text, bool) { logLines << text; };
        ctx->phones.setPhoneCount(2);
        for (int n = 1; n <= 2; ++n)
            ctx->phones.editRow(n).Monitor = true;
        // Markup in the alias checks that page cells escape it. The Cyrillic alias in row 2 checks
        // the cp1251 text that fromCp1251 decodes.
        ctx->phones.editRow(1).Alias = QStringLiteral("<script>alert(1)</script>");
        ctx->phones.editRow(2).Alias = QStringLiteral("Дача");
        ctx->issas[1].Success = true;
        ctx->issas[1].LastQueryTime = 46000.5;
        ctx->issas[1].Balance = Money::fromDouble(12.5);
        // Turns the alias column on, so pages contain the id="Alias" cells that the checks look
        // for.
        ctx->options.columns.setValue(QStringLiteral("cbAlias"), 1);
        ctx->options.WWWEnabled = true;
        // Port 0 lets the system choose a free port. port() then reports the chosen one, which
        // must not be 0.
        ctx->options.WWWPort = 0;
        ctx->options.WWWPassword = QStringLiteral("pw7");
        server = std::make_unique<InfoWebServer>(*ctx);
        QVERIFY(server->apply());
        QVERIFY(server->port() != 0);
    }
    void cleanup() { server.reset(); }

    // Cases for decideInfoRequest alone, with no sockets: the password, GET or POST, the path, the
    // form, whether the client is on loopback, the expected kind, the message and the MIME type.
    void decisions_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("isGet");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<bool>("loopback");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("mime");
        // The kinds are stored as ints in the table and compared as ints after QFETCH.
        const int page = int(InfoAnswer::Kind::InfoPage);
        const int login = int(InfoAnswer::Kind::LoginPage);
        const int refused = int(InfoAnswer::Kind::Refused);
        const QString badPass = QStringLiteral("Неправильный пароль!");
        const QString badPath = QStringLiteral("Неправильный адрес!");
        QTest::newRow("root") << "pw" << true << "/" << QByteArray() << true << login << QString()
                              << QByteArray("text/html");
        QTest::newRow("post right") << "pw" << false << "/" << QByteArray("passw=pw") << true << page << QString()
                                    << QByteArray("text/html");
        // "PW" against "pw" falls back to the login page, so the password comparison is
        // case-sensitive.
        QTest::newRow("post wrong case") << "pw" << false << "/" << QByteArray("passw=PW") << true << login << badPass
                                         << QByteArray("text/html");
        QTest::newRow("post without field")
            << "pw" << false << "/" << QByteArray("x=pw") << true << login << badPass << QByteArray("text/html");
        QTest::newRow("path") << "pw" << true << "/pw/" << QByteArray() << true << page << QString()
                              << QByteArray("text/html");
        // "/pw" without the closing slash is not taken as the password segment. Like "/pwx/", it
        // gives the "bad address" message.
        QTest::newRow("path without slash")
            << "pw" << true << "/pw" << QByteArray() << true << login << badPath << QByteArray("text/html");
        QTest::newRow("longer segment") << "pw" << true << "/pwx/" << QByteArray() << true << login << badPath
                                        << QByteArray("text/html");
        // Under the password segment a name ending in ".XML", in any letter case, gives the page
        // as text/xml.
        QTest::newRow("xml") << "pw" << true << "/pw/a.XML" << QByteArray() << true << page << QString()
                             << QByteArray("text/xml");
        // With an empty password, "//" is the path whose password segment is empty.
        QTest::newRow("empty password, //")
            << "" << true << "//" << QByteArray() << true << page << QString() << QByteArray("text/html");
        QTest::newRow("empty password, empty field")
            << "" << false << "/" << QByteArray("passw=") << true << page << QString() << QByteArray("text/html");
        // An empty password with a client that is not on loopback is refused. The same request
        // with a password is served (next row).
        QTest::newRow("empty password from the network")
            << "" << true << "//" << QByteArray() << false << refused << QString() << QByteArray("text/html");
        QTest::newRow("password from the network")
            << "pw" << true << "/pw/" << QByteArray() << false << page << QString() << QByteArray("text/html");
    }
    void decisions()
    {
        QFETCH(QString, password);
        QFETCH(bool, isGet);
        QFETCH(QString, path);
        QFETCH(QByteArray, form);
        QFETCH(bool, loopback);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QByteArray, mime);
        // The host is fixed at "localhost" so that only the password, path and form decide. The
        // last argument false leaves the network without a password refused.
        const InfoAnswer a = decideInfoRequest({isGet, path, form, loopback, "localhost"}, password, false);
        QCOMPARE(int(a.kind), kind);
        QCOMPARE(a.message, message);
        QCOMPARE(a.mimeType, mime);
        // For each non-loopback row, passing true as the last argument gives the info page,
        // including for the row that false refuses.
        if (!loopback)
            QCOMPARE(decideInfoRequest({isGet, path, form, loopback, "localhost"}, password, true).kind,
                     InfoAnswer::Kind::InfoPage);
    }

    // Five requests go over one socket and share one buffer. This checks that the server keeps the
    // connection open across replies, including replies that are errors.
    void oneKeptAliveConnection()
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server->port());
        QByteArray buffer;
        Reply r;

        s.write(getRequest("/"));
        QVERIFY(readReply(s, &r, buffer));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.headers.value("server"), QByteArray("Saldomir 18.03"));
        QCOMPARE(r.headers.value("content-type"), QByteArray("text/html"));
        const QString login = fromCp1251(r.body);
        QVERIFY(login.contains(QLatin1String("<form action=\"/\" method=\"POST\">")));
        // The login page must not contain the request's Host name, here the foreign name sent by
        // getRequest.
        QVERIFY(!login.contains(QLatin1String("evil.example")));

        s.write(postRequest("passw=pw8"));
        QVERIFY(readReply(s, &r, buffer));
        QVERIFY(fromCp1251(r.body).contains(QStringLiteral("Неправильный пароль!")));

        s.write(postRequest("passw=pw7"));
        QVERIFY(readReply(s, &r, buffer));
        const QString page = fromCp1251(r.body);
        // Markup in the alias arrives as entities inside the cell. The check at 236 then makes
        // sure no raw <script> appears anywhere in the page.
        QVERIFY(page.contains(QLatin1String("      <td id=\"Alias\">&lt;script&gt;alert(1)&lt;/script&gt;</td>")));
        QVERIFY(page.contains(QStringLiteral("      <td id=\"Alias\">Дача</td>")));
        QVERIFY(page.contains(QLatin1String("      <td id=\"Balance\">12.5</td>")));
        QVERIFY(!page.contains(QLatin1String("<script>")));

        // The .xml name under the password segment returns the same text as the HTML page, with
        // only the content type changed.
        s.write(getRequest("/pw7/info.xml"));
        QVERIFY(readReply(s, &r, buffer));
        QCOMPARE(r.headers.value("content-type"), QByteArray("text/xml"));
        QCOMPARE(fromCp1251(r.body), page);

        s.write(getRequest("/pw7"));
        QVERIFY(readReply(s, &r, buffer));
        QVERIFY(fromCp1251(r.body).contains(QStringLiteral("Неправильный адрес!")));
        // The "bad address" answer still leaves the connection open.
        QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
    }

    // The first request builds the page. A later balance change does not show until recordsChanged
    // is called, even on new connections, so the page is kept across clients.
    void pageIsKeptUntilTheRecordsChange()
    {
        QVERIFY(fromCp1251(ask(getRequest("/pw7/")).body).contains(QLatin1String(">12.5</td>")));
        ctx->issas[1].Balance = Money::fromDouble(99);
        QVERIFY(fromCp1251(ask(getRequest("/pw7/")).body).contains(QLatin1String(">12.5</td>")));
        server->recordsChanged();
        QVERIFY(fromCp1251(ask(getRequest("/pw7/")).body).contains(QLatin1String(">99</td>")));
    }

    void manyClientsAtOnce()
    {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // All 40 requests are written before any reply is read, so the server must hold 40
        // connections at once.
        for (int i = 0; i < 40; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, server->port());
            sockets.back()->write(getRequest("/pw7/"));
        }
        for (auto &s : sockets) {
            Reply r;
            QByteArray buffer;
            QVERIFY(readReply(*s, &r, buffer));
            // A body that ends with "</html>\r\n" means each client got the whole page, not a cut
            // one.
            QVERIFY(r.body.endsWith("</html>\r\n"));
        }
    }

    void emptyPasswordAnswersOnlyThisComputer()
    {
        const QHostAddress outside = nonLoopbackAddress();
        // The test needs an address that reaches this machine from outside loopback; without one
        // it is skipped.
        if (outside.isNull())
            QSKIP("no network address besides loopback");
        const QByteArray host = "127.0.0.1";
        ctx->options.WWWPassword.clear();
        QVERIFY(server->apply());
        // Listening on loopback only: the network cannot even connect.
        QTcpSocket probe;
        probe.connectToHost(outside, server->port());
        // With an empty password and no network permission, connecting to the outside address must
        // fail within two seconds.
        QVERIFY(!probe.waitForConnected(2000));
        QCOMPARE(ask(hostRequest("//", host), QHostAddress::LocalHost).status, 200);
        // The loopback listening covers IPv6 as well as IPv4: "::1" is answered too.
        QCOMPARE(ask(hostRequest("//", host), QHostAddress::LocalHostIPv6).status, 200);
        ctx->options.WWWAllowNetworkWithoutPassword = true;
        QVERIFY(server->apply());
        // After apply with network permission, the outside address is served. The Host is that
        // address's literal, which the host check accepts.
        QCOMPARE(ask(hostRequest("//", outside.toString().toLatin1()), outside).status, 200);
        ctx->options.WWWPassword = QStringLiteral("pw7");
        ctx->options.WWWAllowNetworkWithoutPassword = false;
        QVERIFY(server->apply());
        // With the password set and the permission dropped, the outside address is still served,
        // because the password guards the page.
        QCOMPARE(ask(getRequest("/pw7/"), outside).status, 200);
        // Answers already given by loopback while the password was set: the password clears,
        // the listening stays until the settings are applied; the network is refused.
        ctx->options.WWWPassword.clear();
        // 403, not 421: the Host names this computer, so the refusal comes from the empty
        // password. The password is read per request, while the listening set up by the last apply
        // stays.
        QCOMPARE(ask(hostRequest("//", outside.toString().toLatin1()), outside).status, 403);
    }

    // A page of another site that rebinds its name to 127.0.0.1 reaches the server with its
    // own name in Host: without a password only names of this computer are answered.
    void hostMustNameThisComputerWithoutPassword_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("allowNetwork");
        QTest::addColumn<int>("status");
        // The machine's own name must count as this computer.
        const QByteArray local = QHostInfo::localHostName().toLatin1();
        // This is empty when the machine has no non-loopback address, and the row at 318 is then
        // left out.
        const QByteArray own = nonLoopbackAddress().toString().toLatin1();
        QTest::newRow("localhost") << QByteArray("localhost") << false << 200;
        // A port suffix and a different letter case still name this computer.
        QTest::newRow("localhost with port") << QByteArray("LocalHost:19778") << false << 200;
        QTest::newRow("loopback address") << QByteArray("127.0.0.1:19778") << false << 200;
        QTest::newRow("other loopback address") << QByteArray("127.8.9.10") << false << 200;
        QTest::newRow("ipv6 loopback") << QByteArray("[::1]:19778") << false << 200;
        QTest::newRow("ipv6 loopback without port") << QByteArray("[::1]") << false << 200;
        QTest::newRow("this computer's name") << local << false << 200;
        QTest::newRow("this computer's name with port") << local + ":19778" << false << 200;
        if (!own.isEmpty())
            QTest::newRow("this computer's address") << own << false << 200;
        QTest::newRow("other site") << QByteArray("evil.example") << false << 421;
        QTest::newRow("other site with port") << QByteArray("evil.example:19778") << false << 421;
        QTest::newRow("localhost as a prefix") << QByteArray("localhost.evil.example") << false << 421;
        QTest::newRow("address as a prefix") << QByteArray("127.0.0.1.evil.example") << false << 421;
        // A null QByteArray makes hostRequest leave out the Host line.
        QTest::newRow("no host") << QByteArray() << false << 421;
        QTest::newRow("empty host") << QByteArray("") << false << 421;
        QTest::newRow("another computer's address") << QByteArray("192.0.2.7") << false << 421;
        // Network access wanted: any address, still no other site's name.
        QTest::newRow("network, another address") << QByteArray("192.0.2.7:19778") << true << 200;
        QTest::newRow("network, ipv6 address") << QByteArray("[2001:db8::1]") << true << 200;
        QTest::newRow("network, localhost") << QByteArray("localhost") << true << 200;
        QTest::newRow("network, other site") << QByteArray("evil.example") << true << 421;
    }
    void hostMustNameThisComputerWithoutPassword()
    {
        QFETCH(QByteArray, host);
        QFETCH(bool, allowNetwork);
        QFETCH(int, status);
        ctx->options.WWWPassword.clear();
        ctx->options.WWWAllowNetworkWithoutPassword = allowNetwork;
        QVERIFY(server->apply());
        // Only a 200 reply carries the page with InfoTable. A 421 reply must not contain it.
        const Reply r = ask(hostRequest("//", host));
        QCOMPARE(r.status, status);
        QCOMPARE(r.body.contains("InfoTable"), status == 200);
        // With a password set the password guards the page, whatever the name.
        ctx->options.WWWPassword = QStringLiteral("pw7");
        // The password is set without apply; the request still sees it, and the same Host is then
        // served.
        QCOMPARE(ask(hostRequest("/pw7/", host)).status, 200);
    }

    // Clients that never finish a request: the server holds no more than its cap of them (the
    // others wait in the system's queue, not among the program's descriptors), closes each after
    // the idle time-out, and serves new clients when the flood is over.
    void floodOfUnfinishedRequests()
    {
        InfoServerLimits limits;
        // A cap of 16 and 500 ms idle keep the flood small and the closing fast.
        limits.maxConnections = 16;
        limits.idleTimeoutMs = 500;
        server->setLimits(limits);
        QVERIFY(server->apply());
        const int descriptorsBefore = openDescriptors();
        // 16 + 50 = 66 clients, all above the cap.
        const int flood = limits.maxConnections + 50;
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < flood; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QHostAddress::LocalHost, server->port());
            // The request has no blank line after the headers, so it never completes and the
            // server can only drop it on the idle time-out.
            sockets.back()->write("GET /pw7/ HTTP/1.1\r\nHost: localhost\r\n");
        }
        // 300 ms is less than the 500 ms idle time, so the held connections are still open when
        // the descriptors are counted.
        QTest::qWait(300);
        // The flood's own sockets are this process's too; the server's side adds at most its cap.
        const int serverSide = openDescriptors() - descriptorsBefore - flood;
        QVERIFY2(serverSide <= limits.maxConnections + 2, qPrintable(QString::number(serverSide)));
        // Every client must end up disconnected, including the ones that waited beyond the cap. At
        // 500 ms per round of 16, 66 clients need a few seconds, well inside 20.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(sockets.begin(), sockets.end(),
                                             [](const std::unique_ptr<QTcpSocket> &s) {
                                                 return s->state() == QAbstractSocket::UnconnectedState;
                                             }),
                                 20000);
        // After the flood a normal request is still served.
        QCOMPARE(ask(getRequest("/pw7/")).status, 200);
    }

    // A request that trickles in, each byte within the idle time-out, ends at the time-out of
    // the whole request.
    void slowRequestIsCut()
    {
        InfoServerLimits limits;
        // Each byte comes every 200 ms, under the 800 ms idle time, so only the 1500 ms limit on
        // the whole request can end the connection.
        limits.idleTimeoutMs = 800;
        limits.requestTimeoutMs = 1500;
        server->setLimits(limits);
        QVERIFY(server->apply());
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(s.waitForConnected(2000));
        s.write("GET /");
        // Up to 60 × 200 ms = 12 s of trickling. The loop stops as soon as the server closes the
        // socket.
        for (int i = 0; i < 60 && s.state() == QAbstractSocket::ConnectedState; ++i) {
            s.write("a");
            QTest::qWait(200);
        }
        QCOMPARE(s.state(), QAbstractSocket::UnconnectedState);
        // The cut connection does not stop the server from serving a new client.
        QCOMPARE(ask(getRequest("/pw7/")).status, 200);
    }

    // Requests beyond the limits are refused at once, without waiting for or keeping their
    // bytes, and the connection ends.
    void oversizedRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        // The announced length is refused from the header alone, before any body bytes are
        // awaited. The number is also past the 32-bit signed range.
        QTest::newRow("huge body announced")
            << QByteArray("POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4000000000\r\n\r\npassw=") << 413;
        // A complete form of 5006 bytes, sent in full, still gets 413.
        QTest::newRow("body past the limit") << postRequest("passw=" + QByteArray(5000, 'x')) << 413;
        QTest::newRow("long request line") << "GET /" + QByteArray(20000, 'a') + " HTTP/1.1\r\n" << 414;
        QTest::newRow("long header") << "GET / HTTP/1.1\r\nHost: localhost\r\nCookie: " + QByteArray(20000, 'c')
                                            + "\r\n\r\n"
                                     << 431;
        QTest::newRow("many headers") << "GET / HTTP/1.1\r\nHost: localhost\r\n" + QByteArray("X: y\r\n").repeated(3000)
                                             + "\r\n"
                                      << 431;
        // A negative Content-Length is a malformed request, 400, not a size error.
        QTest::newRow("bad length") << QByteArray("POST / HTTP/1.1\r\nHost: h\r\nContent-Length: -5\r\n\r\n") << 400;
        // A chunked body is not supported, so the answer is 501 rather than a password check.
        QTest::newRow("chunked body") << QByteArray(
            "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n5\r\npassw\r\n0\r\n\r\n")
                                      << 501;
    }
    void oversizedRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server->port());
        s.write(request);
        Reply r;
        QByteArray buffer;
        // An error reply must still be a well-formed response, with its status and Content-Length.
        QVERIFY(readReply(s, &r, buffer));
        QCOMPARE(r.status, status);
        // After the error reply the server closes the connection within five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(s.state(), QAbstractSocket::UnconnectedState, 5000);
        QCOMPARE(ask(getRequest("/pw7/")).status, 200);
    }

    // A client that pipelines requests and never reads the answers: the server stops taking
    // its requests once answers wait, instead of queueing answers for all of them.
    void pipelinedRequestsNeverRead()
    {
        // GET / from getRequest is 62 bytes, so 16777216 / 62 = 270600 requests, about 16 MiB, all
        // written at once.
        const QByteArray requests = getRequest("/").repeated(16 * 1024 * 1024 / getRequest("/").size());
        const qint64 before = residentBytes();
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(s.waitForConnected(2000));
        // A one-byte read buffer makes the client take almost none of the replies, so they can
        // only pile up on the server side.
        s.setReadBufferSize(1); // takes almost nothing of the answers
        s.write(requests);
        // Until the client's writing stops moving (or all went out).
        qint64 left = s.bytesToWrite();
        // Polls every 200 ms and stops after five polls in a row with no change (about a second),
        // or when everything has been sent.
        for (int still = 0; still < 5 && left > 0;) {
            QTest::qWait(200);
            still = s.bytesToWrite() == left ? still + 1 : 0;
            left = s.bytesToWrite();
        }
        const qint64 grown = residentBytes() - before;
        // The process holds both ends of the connection, so a growth under 48 MiB shows the
        // replies to 270600 requests were not all queued.
        QVERIFY2(grown < 48 * 1024 * 1024, qPrintable(QStringLiteral("%1 MB").arg(grown >> 20)));
        // Bytes still unsent show that the server stopped reading this connection while its
        // replies waited.
        QVERIFY(left > 0);
        QCOMPARE(ask(getRequest("/pw7/")).status, 200);
    }

    // HEAD: the headers GET would give, no body; the connection goes on with the next request.
    void headGivesHeadersOnly()
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server->port());
        // HEAD and a GET go in one write, so the connection must continue after the HEAD reply
        // with no body bytes in between.
        s.write("HEAD /pw7/ HTTP/1.1\r\nHost: localhost\r\n\r\n" + getRequest("/"));
        QByteArray buffer;
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && buffer.count("HTTP/1.1 200") < 2) {
            buffer += s.readAll();
            QTest::qWait(1);
        }
        QCOMPARE(buffer.count("HTTP/1.1 200"), 2);
        // The search starts at offset 1 to skip the first status line and find the GET's reply.
        const qsizetype second = buffer.indexOf("HTTP/1.1 200", 1);
        const QByteArray head = buffer.left(second);
        // The HEAD reply ends right after its blank line; any body bytes would come before the
        // second status line.
        QVERIFY(head.endsWith("\r\n\r\n"));
        // HEAD's Content-Length must equal the size of the body a GET of the same path returns.
        QVERIFY(head.toLower().contains("content-length: " + QByteArray::number(ask(getRequest("/pw7/")).body.size())));
        // The second reply is the login page for "/", with its form.
        QVERIFY(buffer.mid(second).contains("<form"));
    }

    // Requests to open a web socket (which the page does not offer) leave no trace in the
    // activity log: anyone who reaches the port could otherwise write it without end.
    void upgradeRequestsLeaveTheLogAlone()
    {
        sdmtest::TempWorkDir dir;
        // The activity log is written to a file in a temporary directory, so its size can be
        // measured.
        TLogger log(dir.file(QStringLiteral("Saldomir.log.txt")), true);
        // One line written first makes sure the file exists and gives the size to compare against.
        log.Log(QStringLiteral("Старт программы"));
        const qint64 before = QFileInfo(log.FileName()).size();
        {
            // Routing is attached to this log inside the block, so messages sent through it during
            // the requests would also show as growth of the file.
            QtMessageRouting routing;
            routing.attach(&log);
            std::vector<std::unique_ptr<QTcpSocket>> sockets;
            // 100 upgrade requests at once, far more than would be needed to show one log line
            // each.
            for (int i = 0; i < 100; ++i) {
                sockets.push_back(std::make_unique<QTcpSocket>());
                sockets.back()->connectToHost(QHostAddress::LocalHost, server->port());
                sockets.back()->write(
                    "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
            }
            (void)QTest::qWaitFor(
                [&] {
                    return std::all_of(sockets.begin(), sockets.end(), [](const std::unique_ptr<QTcpSocket> &s) {
                        return s->bytesAvailable() > 0 || s->state() == QAbstractSocket::UnconnectedState;
                    });
                },
                10000);
            sockets.clear(); // they were answered and kept alive: their places go to the next
            QCOMPARE(ask(getRequest("/pw7/")).status, 200);
        }
        const qint64 grown = QFileInfo(log.FileName()).size() - before;
        // On failure the message shows the last 400 characters of the log, to show what was
        // written.
        QVERIFY2(grown == 0, qPrintable(fromCp1251(sdmtest::readBytes(log.FileName())).right(400)));
    }

    void settingsStartAndStopIt()
    {
        const quint16 first = server->port();
        ctx->options.WWWEnabled = false;
        QVERIFY(server->apply());
        // WWWEnabled false plus apply stops listening, and the old port no longer accepts
        // connections.
        QVERIFY(!server->isListening());
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, first);
        QVERIFY(!probe.waitForConnected(1000));

        // A port that is taken: false, and the log says so.
        QTcpServer taken;
        // QHostAddress::Any holds the port for every address, so the server cannot bind to it.
        QVERIFY(taken.listen(QHostAddress::Any));
        ctx->options.WWWEnabled = true;
        ctx->options.WWWPort = taken.serverPort();
        QVERIFY(!server->apply());
        QVERIFY(!server->isListening());
        // A failed start writes exactly one log line.
        QCOMPARE(logLines.size(), 1);

        // Back to port 0, apply succeeds again, which shows a failed apply leaves the server able
        // to restart.
        ctx->options.WWWPort = 0;
        QVERIFY(server->apply());
        QCOMPARE(ask(getRequest("/")).status, 200);
    }

    void aBrowserShowsTheTable()
    {
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty())
            QSKIP("chromium is not installed");
        QProcess browser;
        browser.start(chromium,
                      {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                       QStringLiteral("--dump-dom"), QStringLiteral("http://127.0.0.1:%1/pw7/").arg(server->port())});
        // The headless browser loads /pw7/ and prints the DOM. The test waits up to a minute for
        // the process to exit.
        QTRY_VERIFY_WITH_TIMEOUT(browser.state() == QProcess::NotRunning, 60000);
        const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
        QVERIFY2(dom.contains(QLatin1String("<table id=\"InfoTable\"")), qPrintable(dom.left(500)));
        // The alias is text in a cell, never a script element.
        QVERIFY(dom.contains(QLatin1String("&lt;script&gt;alert(1)&lt;/script&gt;</td>")));
        // The escaped alias produced no script element once the browser parsed the page.
        QCOMPARE(dom.count(QLatin1String("<script")), 0);
        QVERIFY(dom.contains(QLatin1String("<td id=\"Balance\">12.5</td>")));
    }
};

QTEST_GUILESS_MAIN(TstInfoWebServer)
#include "tst_infowebserver.moc"
