#include "share/InfoHttpFront.h"

#include "util/HttpRequestReader.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace sdm {
namespace {

// Answers queued for a client beyond this wait until it reads: a client that pipelines
// requests and never reads the answers holds about this much, not its whole backlog.
constexpr qint64 kOutputHigh = 64 * 1024;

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

} // namespace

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

void InfoHttpFront::takeWaiting()
{
    for (QTcpServer *server : std::as_const(m_listeners)) {
        while (m_open < m_limits.maxConnections && server->hasPendingConnections())
            adopt(server->nextPendingConnection());
    }
}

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
        if (!c->whole.isActive())
            c->whole.start();
        const ReadHttpRequest p = readHttpRequest(c->in, {m_limits.maxHeadBytes, m_limits.maxBodyBytes});
        if (p.state == ReadHttpRequest::Incomplete) {
            if (s->bytesAvailable() > 0 && c->in.size() < room)
                continue;
            return;
        }
        if (p.state == ReadHttpRequest::Error) {
            fail(c, p.status);
            return;
        }
        c->in.remove(0, p.consumed);
        c->whole.stop();

        HttpRequest request;
        request.method = p.method;
        request.path = httpRequestPath(p.target);
        if (p.hasHost)
            request.host = p.host.isNull() ? QByteArray("") : p.host; // empty, not missing
        request.body = p.body;
        request.peer = s->peerAddress();
        respond(c, m_handler(request), p.method == "HEAD", p.keepAlive, p.http10);
    }
}

void InfoHttpFront::respond(Connection *c, const HttpResponse &response, bool head, bool keepAlive, bool http10)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
                     + "\r\nServer: " + m_serverName + "\r\n";
    if (!response.contentType.isEmpty())
        out += "Content-Type: " + response.contentType + "\r\n";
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
