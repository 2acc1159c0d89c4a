/*
 * Decides from a byte buffer alone whether it starts with a complete request, the start of one, or
 * one to refuse with a status. readHttpRequest checks sizes first, then the request line, then
 * each header, and only then waits for the body. A Complete result gives in consumed how many
 * bytes to drop, so bytes after it are left for the next call. httpRequestPath reduces the kept
 * target to a decoded path.
 */
#include "util/HttpRequestReader.h"

#include <QList>
#include <QUrl>

#include <limits>

namespace sdm {
namespace {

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

bool hasToken(const QByteArray &list, const QByteArray &token)
{
    for (const QByteArray &t : list.split(',')) {
        if (t.trimmed().toLower() == token)
            return true;
    }
    return false;
}

} // namespace

ReadHttpRequest readHttpRequest(const QByteArray &in, const HttpRequestLimits &limits)
{
    ReadHttpRequest p;
    const auto error = [&p](int status) {
        p.state = ReadHttpRequest::Error;
        p.status = status;
        return p;
    };
    const qsizetype lineEnd = in.indexOf("\r\n");
    if (lineEnd < 0)
        return in.size() > limits.maxHeadBytes + 1 ? error(414) : p; // its CR may be the last byte allowed
    if (lineEnd > limits.maxHeadBytes)
        return error(414);
    const qsizetype headEnd = in.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return in.size() > limits.maxHeadBytes ? error(431) : p;
    // The head may take at most maxHeadBytes with its final CR LF CR LF: with 8192, a headEnd of
    // 8188 passes and 8189 gives 431.
    if (headEnd + 4 > limits.maxHeadBytes)
        return error(431);

    // Lines split at LF keep their CR; trimming the request line, names and values removes it.
    const QList<QByteArray> lines = in.left(headEnd).split('\n');
    // Single blanks only: two blanks between parts leave an empty part and four parts, hence 400.
    const QList<QByteArray> first = lines.at(0).trimmed().split(' ');
    if (first.size() != 3)
        return error(400);
    p.method = first.at(0);
    p.target = first.at(1);
    const QByteArray version = first.at(2);
    // "HTTP/2.0" gives 505 and "FTP/1.0" gives 400; any "HTTP/1." version passes, and only
    // "HTTP/1.0" counts as 1.0.
    if (!version.startsWith("HTTP/1."))
        return error(version.startsWith("HTTP/") ? 505 : 400);
    p.http10 = version == "HTTP/1.0";
    if (p.method != "GET" && p.method != "HEAD" && p.method != "POST")
        return error(501);
    if (!p.target.startsWith('/') && !p.target.startsWith("http://"))
        return error(400);

    // Stays -1 until a Content-Length is seen; a repeated one must carry the same value.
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
            // Values of several Connection headers join into one comma list for hasToken.
            connection += value + ',';
        }
    }
    if (length > limits.maxBodyBytes)
        return error(413);
    if (length < 0)
        length = 0;
    // Still Incomplete: the parsed head is returned, but the caller must wait for more bytes.
    if (in.size() < headEnd + 4 + length)
        return p;
    p.body = in.mid(headEnd + 4, length);
    p.consumed = headEnd + 4 + length;
    // HTTP/1.0 stays open only with keep-alive; later versions stay open unless close is given.
    p.keepAlive = p.http10 ? hasToken(connection, "keep-alive") : !hasToken(connection, "close");
    p.state = ReadHttpRequest::Complete;
    return p;
}

// A target of "//…" is a path, not a host.
QString httpRequestPath(const QByteArray &target)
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

} // namespace sdm
