/*
 * Serves HTTP/1.0 and 1.1 over QTcpServer for a handler that maps one HttpRequest to one
 * HttpResponse. Listeners pass new sockets to takeWaiting, which adopts them while fewer than
 * maxConnections are open. pump reads each socket into a bounded buffer, parseRequest splits off
 * whole requests, and respond writes the handler's answers. fail sends an error and closes; drop
 * frees the slot and takes the next waiting socket.
 */
#include "app/InfoHttpFront.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <limits>
#include <utility>

namespace sdm {
namespace {

// Answers queued for a client beyond this wait until it reads: a client that pipelines
// requests and never reads the answers holds about this much, not its whole backlog.
constexpr qint64 kOutputHigh = 64 * 1024;

// Covers the statuses this code produces; any other status, such as one from the handler, is sent
// as "Error".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

bool allDigits(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (const char ch : s) {
        if (ch < '0' || ch > '9')
            return false;
    }
    return true;
}

// token must already be lower case. The empty items left by a trailing comma never match.
bool hasToken(const QByteArray &list, const QByteArray &token)
{
    for (const QByteArray &t : list.split(',')) {
        if (t.trimmed().toLower() == token)
            return true;
    }
    return false;
}

// One request read from the front of a buffer.
struct Parsed
{
    // Incomplete asks for more bytes and leaves consumed at 0. Only Complete sets consumed, the
    // bytes this request took from the buffer.
    enum { Incomplete, Error, Complete } state = Incomplete;
    int status = 0; // of an error
    qsizetype consumed = 0;
    QByteArray method;
    QByteArray target;
    bool http10 = false;
    bool keepAlive = true;
    QByteArray host;
    bool hasHost = false;
    QByteArray body;
};

// Lengths are checked before anything is parsed. A head without its closing CRLFCRLF counts as
// incomplete until it grows past maxHeadBytes. It then gets 431, or 414 while even the first line
// is unfinished.
Parsed parseRequest(const QByteArray &in, const InfoServerLimits &limits)
{
    Parsed p;
    const auto error = [&p](int status) {
        p.state = Parsed::Error;
        p.status = status;
        return p;
    };
    const qsizetype lineEnd = in.indexOf("\r\n");
    if (lineEnd < 0)
        return in.size() > limits.maxHeadBytes ? error(414) : p;
    if (lineEnd > limits.maxHeadBytes)
        return error(414);
    const qsizetype headEnd = in.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return in.size() > limits.maxHeadBytes ? error(431) : p;
    if (headEnd + 4 > limits.maxHeadBytes)
        return error(431);

    const QList<QByteArray> lines = in.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.at(0).trimmed().split(' ');
    if (first.size() != 3)
        return error(400);
    p.method = first.at(0);
    p.target = first.at(1);
    const QByteArray version = first.at(2);
    if (!version.startsWith("HTTP/1."))
        return error(version.startsWith("HTTP/") ? 505 : 400);
    p.http10 = version == "HTTP/1.0";
    if (p.method != "GET" && p.method != "HEAD" && p.method != "POST")
        return error(501);
    if (!p.target.startsWith('/') && !p.target.startsWith("http://"))
        return error(400);

    qint64 length = -1;
    QByteArray connection;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.startsWith(' ') || line.startsWith('\t'))
            return error(400); // folded lines are obsolete and ambiguous
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return error(400);
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            if (!allDigits(value))
                return error(400);
            // More digits than any allowed body has: too large, whatever the number.
            const qint64 given = value.size() > 12 ? std::numeric_limits<qint64>::max() : value.toLongLong();
            if (length >= 0 && given != length)
                return error(400);
            length = given;
        } else if (name == "transfer-encoding") {
            return error(501); // a form is never sent in chunks
        } else if (name == "host") {
            if (p.hasHost)
                return error(400);
            p.hasHost = true;
            p.host = value;
        } else if (name == "connection") {
            connection += value + ',';
        }
    }
    if (length > limits.maxBodyBytes)
        return error(413);
    if (length < 0)
        length = 0;
    // headEnd + 4 is the whole head: with headEnd 96 and length 10, the request needs 110 buffered
    // bytes.
    if (in.size() < headEnd + 4 + length)
        return p;
    p.body = in.mid(headEnd + 4, length);
    p.consumed = headEnd + 4 + length;
    // HTTP/1.0 keeps the connection only with an explicit keep-alive token, and HTTP/1.1 unless
    // close is given.
    p.keepAlive = p.http10 ? hasToken(connection, "keep-alive") : !hasToken(connection, "close");
    p.state = Parsed::Complete;
    return p;
}

// The path of a request target: "/a/b?q" or "http://host/a/b"; "//" stays as it is.
QString decodedPath(const QByteArray &target)
{
    QByteArray raw = target;
    if (!raw.startsWith('/')) {
        const qsizetype slash = raw.indexOf('/', qsizetype(sizeof("http://") - 1));
        raw = slash < 0 ? QByteArray("/") : raw.mid(slash);
    }
    const qsizetype end = raw.indexOf('?');
    if (end >= 0)
        raw.truncate(end);
    const qsizetype hash = raw.indexOf('#');
    if (hash >= 0)
        raw.truncate(hash);
    return QUrl::fromPercentEncoding(raw);
}

} // namespace

// A child of its socket, so deleting the socket also deletes the timers and the buffer.
struct InfoHttpFront::Connection : QObject
{
    explicit Connection(QTcpSocket *s) : socket(s)
    {
        idle.setSingleShot(true);
        whole.setSingleShot(true);
    }
    QTcpSocket *socket;
    QByteArray in;
    QTimer idle;  // nothing received or sent
    QTimer whole; // the request being read
    bool closing = false;
    bool dropped = false;
};

InfoHttpFront::InfoHttpFront(Handler handler, const InfoServerLimits &limits, QByteArray serverName)
    : m_handler(std::move(handler)), m_limits(limits), m_serverName(std::move(serverName))
{
}

InfoHttpFront::~InfoHttpFront()
{
    // Connections end first, without calling back into a front that is half gone.
    const QList<QTcpSocket *> sockets = findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTcpSocket *s : sockets) {
        s->disconnect(this);
        delete s;
    }
}

// Port 0 lets the system choose; the port actually bound is returned, and 0 means listen failed.
quint16 InfoHttpFront::listen(const QHostAddress &address, quint16 port)
{
    auto *server = new QTcpServer(this);
    // Connections beyond the cap are not taken from the listener; with one accepted and not
    // taken, the listener stops accepting and the rest wait in the system's queue.
    server->setMaxPendingConnections(1);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    connect(server, &QTcpServer::newConnection, this, &InfoHttpFront::takeWaiting);
    m_listeners << server;
    return server->serverPort();
}

// Runs on each new connection and after each drop, so a freed slot is filled from the listeners'
// queues.
void InfoHttpFront::takeWaiting()
{
    for (QTcpServer *server : std::as_const(m_listeners)) {
        while (m_open < m_limits.maxConnections && server->hasPendingConnections())
            adopt(server->nextPendingConnection());
    }
}

// drop, guarded against repeats, is what brings m_open back down. The idle timer restarts on every
// read and write.
void InfoHttpFront::adopt(QTcpSocket *socket)
{
    ++m_open;
    socket->setParent(this);
    // What is not read stays with the system, which then slows the client down.
    socket->setReadBufferSize(m_limits.maxHeadBytes + m_limits.maxBodyBytes);
    auto *c = new Connection(socket);
    c->setParent(socket);
    c->idle.setInterval(m_limits.idleTimeoutMs);
    c->whole.setInterval(m_limits.requestTimeoutMs);
    connect(&c->idle, &QTimer::timeout, this, [this, c] { drop(c); });
    connect(&c->whole, &QTimer::timeout, this, [this, c] { fail(c, 408); });
    connect(socket, &QTcpSocket::readyRead, this, [this, c] {
        c->idle.start();
        pump(c);
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, c] {
        c->idle.start();
        // Reading pauses while more than kOutputHigh bytes are queued, and resumes here once the
        // client has read enough.
        if (c->socket->bytesToWrite() <= kOutputHigh)
            pump(c);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, c] { drop(c); });
    c->idle.start();
    pump(c);
}

void InfoHttpFront::pump(Connection *c)
{
    QTcpSocket *s = c->socket;
    if (c->closing) {
        s->skip(s->bytesAvailable());
        return;
    }
    // The buffer holds at most one largest allowed request plus 4 bytes; the rest stays unread in
    // the socket.
    const qint64 room = qint64(m_limits.maxHeadBytes) + m_limits.maxBodyBytes + 4;
    while (!c->closing && s->bytesToWrite() <= kOutputHigh) {
        if (c->in.size() < room && s->bytesAvailable() > 0)
            c->in += s->read(room - c->in.size());
        // Empty lines between requests are allowed.
        while (c->in.startsWith("\r\n"))
            c->in.remove(0, 2);
        if (c->in.isEmpty()) {
            c->whole.stop();
            return;
        }
        // The request timer runs from a request's first byte until it is parsed or the buffer is
        // empty, so a client that sends too slowly gets 408.
        if (!c->whole.isActive())
            c->whole.start();
        const Parsed p = parseRequest(c->in, m_limits);
        if (p.state == Parsed::Incomplete) {
            if (s->bytesAvailable() > 0 && c->in.size() < room)
                continue;
            return;
        }
        if (p.state == Parsed::Error) {
            fail(c, p.status);
            return;
        }
        c->in.remove(0, p.consumed);
        c->whole.stop();

        HttpRequest request;
        request.method = p.method;
        request.path = decodedPath(p.target);
        if (p.hasHost)
            request.host = p.host.isNull() ? QByteArray("") : p.host; // empty, not missing
        request.body = p.body;
        request.peer = s->peerAddress();
        respond(c, m_handler(request), p.method == "HEAD", p.keepAlive, p.http10);
    }
}

void InfoHttpFront::respond(Connection *c, const HttpResponse &response, bool head, bool keepAlive, bool http10)
{
    // Every reply says HTTP/1.1. A 1.0 client whose connection stays open also gets an explicit
    // keep-alive header.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
                     + "\r\nServer: " + m_serverName + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
    // For HEAD the header gives the length the body would have, but the body is not sent.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (!keepAlive)
        out += "Connection: close\r\n";
    else if (http10)
        out += "Connection: keep-alive\r\n";
    out += "\r\n";
    c->socket->write(out);
    // The kept page goes out as the shared array it is, not as a copy per client.
    if (!head)
        c->socket->write(response.body);
    if (!keepAlive) {
        c->closing = true;
        c->in.clear();
        c->socket->disconnectFromHost(); // after what is queued has gone out
    }
}

// Error replies always close the connection. Once it is closing, a later failure, such as the
// request timer firing, sends nothing.
void InfoHttpFront::fail(Connection *c, int status)
{
    if (c->closing)
        return;
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain";
    r.body = reasonPhrase(status) + "\r\n";
    respond(c, r, false, false, false);
}

// Runs on idle timeout and on disconnect, which also follows a closing reply. The flag keeps
// m_open from being lowered twice. The socket is deleted later because drop may run inside one of
// its own signals.
void InfoHttpFront::drop(Connection *c)
{
    if (c->dropped)
        return;
    c->dropped = true;
    c->idle.stop();
    c->whole.stop();
    QTcpSocket *s = c->socket;
    s->disconnect(this);
    s->abort();
    s->deleteLater(); // the connection's state goes with it
    --m_open;
    takeWaiting();
}

} // namespace sdm
