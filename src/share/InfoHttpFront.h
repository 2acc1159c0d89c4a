#pragma once
// The HTTP/1.1 side of the information page: GET, HEAD and a posted form, with keep-alive and
// pipelining. Anyone who reaches the port may send anything, so everything a client can take
// is bounded (InfoServerLimits): connections beyond the cap wait in the system's queue, a
// silent or trickling client is cut off, an oversized request is refused before its bytes
// are read, and a client that does not read its answers gets no further ones.

#include "share/InfoWebServer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace sdm {

struct HttpRequest
{
    QByteArray method; // "GET", "HEAD" or "POST"
    QString path;      // decoded, "/" for the root
    QByteArray host;   // the Host header; null when there was none
    QByteArray body;
    QHostAddress peer;
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

class InfoHttpFront : public QObject
{
    Q_OBJECT

public:
    // Called on this thread for every complete request.
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    InfoHttpFront(Handler handler, const InfoServerLimits &limits, QByteArray serverName);
    ~InfoHttpFront() override;

    // Listens on one more address; the port taken, 0 when it cannot.
    quint16 listen(const QHostAddress &address, quint16 port);

private:
    struct Connection;

    void takeWaiting();
    void adopt(QTcpSocket *socket);
    void pump(Connection *c);
    void respond(Connection *c, const HttpResponse &response, bool head, bool keepAlive, bool http10);
    void fail(Connection *c, int status);
    void drop(Connection *c);

    Handler m_handler;
    InfoServerLimits m_limits;
    QByteArray m_serverName;
    QList<QTcpServer *> m_listeners;
    int m_open = 0;
};

} // namespace sdm
