#pragma once
// Reads one HTTP/1.1 request from the front of what a client has sent so far. Bytes only, no
// sockets: the reader decides whether the buffer holds a whole request, the start of one, or
// something no request may be; the caller keeps the bytes and the limits. Whatever a client
// sends, a buffer of maxHeadBytes + maxBodyBytes + 4 bytes is enough to decide.

#include <QByteArray>
#include <QString>

namespace sdm {

struct HttpRequestLimits
{
    int maxHeadBytes = 8192; // the request line and the headers, with the empty line
    int maxBodyBytes = 4096;
};

struct ReadHttpRequest
{
    enum State { Incomplete, Error, Complete } state = Incomplete;
    int status = 0;         // of an error: the answer to send before closing
    qsizetype consumed = 0; // bytes of a complete request
    QByteArray method;      // GET, HEAD or POST
    QByteArray target;      // as sent: "/a/b?q" or "http://host/a/b"
    bool http10 = false;
    bool keepAlive = true;
    QByteArray host;
    bool hasHost = false;
    QByteArray body;
};

ReadHttpRequest readHttpRequest(const QByteArray &in, const HttpRequestLimits &limits);

// The decoded path of a request target, without its query and fragment.
QString httpRequestPath(const QByteArray &target);

} // namespace sdm
