/*
 * Decides and answers the built-in web server's requests. apply stops any running InfoHttpFront
 * and, when the server is enabled, starts a new one. Its handler turns each HttpRequest into an
 * InfoRequest, lets decideInfoRequest choose between refusal, wrong host, log-in page and
 * information page, and turns that choice into an HttpResponse. answerBody produces cp1251 bytes
 * and keeps the information page in m_page until recordsChanged clears it.
 */
#include "share/InfoWebServer.h"

#include "app/AppContext.h"
#include "share/InfoPage.h"
#include "util/Cp1251.h"

#include "share/InfoHttpFront.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QUrl>
#include <algorithm>

namespace sdm {

namespace {

// The form field "passw" of an url-encoded post body.
QString formField(const QByteArray &body, const QByteArray &name)
{
    // The key is compared before any decoding, and the first matching pair wins. '+' becomes a
    // space before percent-decoding, so "a=1&passw=x+y%21" gives "x y!". A pair without '=' gives
    // an empty value, and a missing field gives a null string.
    for (const QByteArray &pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        if (key != name)
            continue;
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        value.replace('+', ' ');
        return QUrl::fromPercentEncoding(value);
    }
    return QString();
}

bool isLoopback(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ip4).isLoopback();
    return address.isLoopback();
}

// cp1251 as the page declares; what cp1251 lacks goes as a character reference.
QByteArray pageBytes(const QString &text)
{
    if (fitsCp1251(text))
        return toCp1251(text);
    QString safe;
    safe.reserve(text.size());
    // Works one code point at a time, with a surrogate pair taken as a whole. Anything cp1251
    // cannot hold becomes a decimal reference, so U+1F600 becomes "&#128512;".
    for (int i = 0; i < text.size(); ++i) {
        const uint code = text.at(i).isHighSurrogate() && i + 1 < text.size()
                              ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                              : text.at(i).unicode();
        const QString one = code > 0xFFFF ? text.mid(i, 2) : text.mid(i, 1);
        if (code > 0xFFFF)
            ++i;
        safe += fitsCp1251(one) ? one : QStringLiteral("&#%1;").arg(code);
    }
    return toCp1251(safe);
}

} // namespace

// Program name and version, sent as the Server header.
QString infoServerName(const QString &programName) { return programName + QLatin1Char(' ') + kInfoPageVersion; }

bool sameSecret(const QString &given, const QString &expected)
{
    // Digests first, so neither the place of a difference nor the length shows in the time.
    const QByteArray a = QCryptographicHash::hash(given.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected.toUtf8(), QCryptographicHash::Sha256);
    // Both digests are 32 bytes long, so the loop always runs 32 times and ORs together any
    // differing bits.
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Lowercases and trims the Host header. A bracketed host must be an IPv6 literal, optionally
// followed by ":port"; otherwise everything from the first colon is dropped as a port. A trailing
// dot is removed, so "LocalHost.:80" matches "localhost". IP literals are accepted when anyAddress
// is set, when they are loopback, or when an interface owns them. Names are compared against the
// local host name, with or without the domain, and are never resolved.
bool hostNamesThisComputer(const QByteArray &host, bool anyAddress)
{
    QString name = QString::fromLatin1(host).trimmed().toLower();
    if (name.startsWith(QLatin1Char('['))) {
        const int close = int(name.indexOf(QLatin1Char(']')));
        if (close < 0)
            return false;
        const QString rest = name.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return false;
        name = name.mid(1, close - 1);
        if (QHostAddress(name).protocol() != QAbstractSocket::IPv6Protocol)
            return false;
    } else {
        const int colon = int(name.indexOf(QLatin1Char(':')));
        if (colon >= 0)
            name.truncate(colon);
    }
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty())
        return false;
    if (name == QLatin1String("localhost"))
        return true;
    const QHostAddress address(name);
    if (!address.isNull()) {
        if (anyAddress || isLoopback(address))
            return true;
        const QList<QHostAddress> own = QNetworkInterface::allAddresses();
        return std::any_of(own.begin(), own.end(), [&](const QHostAddress &a) { return a.isEqual(address); });
    }
    const QString local = QHostInfo::localHostName().toLower();
    const QString domain = QHostInfo::localDomainName().toLower();
    return !local.isEmpty() && (name == local || (!domain.isEmpty() && name == local + QLatin1Char('.') + domain));
}

// The checks run in order: no password with an outside peer is Refused unless network access is
// allowed, then no password with a foreign Host is ForeignHost. Any request that is not a GET
// checks the posted passw field. GET "/" shows the log-in page. Otherwise the first path segment
// is compared with the password: with password "abc", "/abc/" opens the page, while "/abc", which
// has no closing slash, gets the log-in page with a message.
InfoAnswer decideInfoRequest(const InfoRequest &request, const QString &password, bool allowNetworkWithoutPassword)
{
    InfoAnswer a;
    a.mimeType
        = request.path.toLower().endsWith(QLatin1String(".xml")) ? QByteArray("text/xml") : QByteArray("text/html");
    if (password.isEmpty() && !allowNetworkWithoutPassword && !request.fromLoopback) {
        a.kind = InfoAnswer::Kind::Refused;
        return a;
    }
    if (password.isEmpty() && !hostNamesThisComputer(request.host, allowNetworkWithoutPassword)) {
        a.kind = InfoAnswer::Kind::ForeignHost;
        return a;
    }
    if (!request.isGet) {
        const bool right = sameSecret(formField(request.body, "passw"), password);
        a.kind = right ? InfoAnswer::Kind::InfoPage : InfoAnswer::Kind::LoginPage;
        if (!right)
            a.message = QStringLiteral("Неправильный пароль!");
        return a;
    }
    if (request.path == QLatin1String("/")) {
        a.kind = InfoAnswer::Kind::LoginPage;
        return a;
    }
    // "/" + password + "/" opens the page: compare the first segment of the path.
    const int end = request.path.startsWith(QLatin1Char('/')) ? request.path.indexOf(QLatin1Char('/'), 1) : -1;
    const bool right = end > 0 && sameSecret(request.path.mid(1, end - 1), password);
    a.kind = right ? InfoAnswer::Kind::InfoPage : InfoAnswer::Kind::LoginPage;
    if (!right)
        a.message = QStringLiteral("Неправильный адрес!");
    return a;
}

InfoWebServer::InfoWebServer(AppContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {}

InfoWebServer::~InfoWebServer() = default;

void InfoWebServer::stop()
{
    if (!m_http)
        return;
    // The listening servers and their connections are its children: all end here. Settings
    // are applied from the event loop, never from inside a request.
    m_http.reset();
    m_port = 0;
}

// The cache is cleared before the restart, so the new server builds its page afresh. The handler
// reads m_ctx.options anew for every request.
bool InfoWebServer::apply()
{
    stop();
    recordsChanged();
    if (!m_ctx.options.WWWEnabled)
        return true;
    const QByteArray server = infoServerName(m_ctx.programName).toUtf8();
    m_http = std::make_unique<InfoHttpFront>(
        [this](const HttpRequest &req) {
            InfoRequest r;
            // Only POST counts as a form post, so HEAD is decided like GET; the front then leaves
            // out the body.
            r.isGet = req.method != "POST";
            r.path = req.path;
            r.body = req.body;
            r.fromLoopback = isLoopback(req.peer);
            r.host = req.host;
            const TOptions &o = m_ctx.options;
            const InfoAnswer answer = decideInfoRequest(r, o.WWWPassword, o.WWWAllowNetworkWithoutPassword);
            HttpResponse out;
            if (answer.kind == InfoAnswer::Kind::Refused || answer.kind == InfoAnswer::Kind::ForeignHost) {
                // These answers are plain UTF-8 text, not the cp1251 page.
                out.status = answer.kind == InfoAnswer::Kind::Refused ? 403 : 421;
                out.contentType = "text/plain; charset=utf-8";
                out.body = (answer.kind == InfoAnswer::Kind::Refused
                                ? QStringLiteral("Без пароля WEB-сервер отвечает только этому компьютеру.\r\n")
                                : QStringLiteral("Без пароля WEB-сервер отвечает только по имени или адресу этого "
                                                 "компьютера.\r\n"))
                               .toUtf8();
                return out;
            }
            // A failure while building the body is logged and answered with status 500 and an
            // empty body. contentType stays empty, so the front sends no Content-Type.
            try {
                out.body = answerBody(answer);
                out.contentType = answer.mimeType;
            } catch (...) {
                m_ctx.log(currentExceptionMessage(), true);
                out.status = 500;
                out.body.clear();
            }
            return out;
        },
        m_limits, server);
    // Without a password nothing but this computer is answered: do not even listen elsewhere,
    // unless network access is wanted explicitly.
    const bool loopbackOnly = m_ctx.options.WWWPassword.isEmpty() && !m_ctx.options.WWWAllowNetworkWithoutPassword;
    m_port = m_http->listen(loopbackOnly ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Any),
                            quint16(m_ctx.options.WWWPort));
    // The IPv6 loopback listener reuses the port just taken, and a failure there is ignored.
    if (m_port != 0 && loopbackOnly)
        m_http->listen(QHostAddress::LocalHostIPv6, m_port); // "localhost" may resolve to ::1 first
    // When the first listen fails, the front is destroyed, so isListening reports false.
    if (m_port == 0) {
        m_http.reset();
        m_ctx.log(QStringLiteral("Невозможно запустить встроенный WEB-сервер на порту %1").arg(m_ctx.options.WWWPort),
                  true);
        return false;
    }
    return true;
}

bool InfoWebServer::isListening() const { return m_http != nullptr; }

quint16 InfoWebServer::port() const { return m_port; }

void InfoWebServer::recordsChanged() { m_page.clear(); }

// The log-in page is built on every call because its message varies. The information page is built
// once from a fresh snapshot and reused until recordsChanged empties m_page.
QByteArray InfoWebServer::answerBody(const InfoAnswer &answer)
{
    if (answer.kind == InfoAnswer::Kind::LoginPage)
        return pageBytes(LoginPage(m_ctx.programName, answer.message));
    if (m_page.isEmpty()) // a built page is never empty: it starts with the XML prolog
        m_page = pageBytes(WWW_InfoPage(InfoPageSnapshot(m_ctx)));
    return m_page;
}

} // namespace sdm
