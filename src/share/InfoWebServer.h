#pragma once
// The built-in web server: the information page for a browser on another computer or a
// phone, guarded by the password of the settings (in the address or through a log-in form).
// Requests are answered on the main thread, which owns the records; the page is built once
// and kept until the records or the settings change.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QHostAddress;

namespace sdm {

struct AppContext;
class InfoHttpFront;

// What one request asks for, and the answer without the transport.
struct InfoRequest
{
    bool isGet = true;
    QString path;    // the document path, "/" for the root
    QByteArray body; // the form of a post
    bool fromLoopback = true;
    QByteArray host; // the Host header as sent; null when there was none
};

struct InfoAnswer
{
    // Refused: a caller from the network without a password; ForeignHost: a name that is not
    // this computer's without a password (a page of another site rebound to this address).
    enum class Kind { InfoPage, LoginPage, Refused, ForeignHost };
    Kind kind = Kind::LoginPage;
    QString message;     // of the log-in page
    QByteArray mimeType; // "text/html" or "text/xml"
};

// The server's software name: the program's name, a blank and the page version.
QString infoServerName(const QString &programName);

// Whether a Host header ("name", "name:port", "[v6]:port") names this computer: localhost,
// a loopback address, this computer's name or one of its addresses; with `anyAddress` every
// address literal as well, but never the name of another site.
bool hostNamesThisComputer(const QByteArray &host, bool anyAddress);

// What clients may take of the server: anyone who reaches the port may send anything, so no
// client may hold descriptors, memory or the connection for long. The defaults suit a page
// looked at by a few browsers.
struct InfoServerLimits
{
    int maxConnections = 64;      // further clients wait in the system's queue
    int idleTimeoutMs = 15000;    // nothing received or sent for this long: the connection ends
    int requestTimeoutMs = 30000; // one request from its first byte to its last
    int maxHeadBytes = 8192;      // the request line and the headers
    int maxBodyBytes = 4096;      // a post; the log-in form needs a few hundred bytes
};

// The decision of one request by the password and the network rule.
InfoAnswer decideInfoRequest(const InfoRequest &request, const QString &password, bool allowNetworkWithoutPassword);

// Equal texts, in a time that does not depend on where they differ.
bool sameSecret(const QString &given, const QString &expected);

class InfoWebServer : public QObject
{
    Q_OBJECT

public:
    explicit InfoWebServer(AppContext &ctx, QObject *parent = nullptr);
    ~InfoWebServer() override;

    // Applies WWW/Enabled and WWW/Port of the options: stops, and listens again when enabled
    // (port 0 takes a free one). False when it should listen and cannot; the log says why.
    bool apply();
    void stop();
    bool isListening() const;
    quint16 port() const;
    // Taken at the next apply().
    void setLimits(const InfoServerLimits &limits) { m_limits = limits; }

    // The answer's body for a request as the server would send it (cp1251).
    QByteArray answerBody(const InfoAnswer &answer);

public Q_SLOTS:
    // The records or the options the page shows have changed: the next request rebuilds it.
    void recordsChanged();

private:
    AppContext &m_ctx;
    std::unique_ptr<InfoHttpFront> m_http;
    quint16 m_port = 0;
    InfoServerLimits m_limits;
    QByteArray m_page; // the built info page; empty: build it on the next request
};

} // namespace sdm
