/*
 * Checks for a newer program version over HTTPS. `VersionHostFromOption` validates the configured
 * host, and `VersionFileUrl` builds the request. `UpdateFetch` downloads the answer, emitting
 * `answered` with the body or `failed` with a message on error, timeout or a non-https address.
 * `DecideUpdate` then picks the message, the download link and what to store. Silent checks show
 * only new versions, each at most once, by tracking `lastKnownVer`.
 */
#include "face/services/UpdateCheck.h"

#include "util/Version.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace sdm {

const char *const kUpToDateText = "У Вас установлена последняя версия!";
const char *const kNewVersionText = "Обнаружена новая версия: ";
const char *const kUnrecognisedText = "От сервера получен нераспознанный ответ";
const char *const kAnswerTimeoutText = "Превышен интервал ожидания ответа !";
const char *const kNoVersionHostText
    = "Адрес сервера обновлений не задан в настройках (файл Options.ini, раздел [Updates], ключ VersionHost), "
      "поэтому проверить наличие новой версии нельзя.";
const char *const kCheckInProgressText = "Проверка наличия новой версии...";

QString UpdateCheckCaption(const QString &programName)
{
    return QStringLiteral("Проверка обновлений - ") + programName + QLatin1Char(' ') + QLatin1String(kProgramVersion);
}

QString VersionHostFromOption(const QString &option, QString *error)
{
    QString host = option.trimmed();
    if (host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        if (error)
            *error = QStringLiteral("Адрес сервера обновлений \"%1\" не принят: проверка обновлений идёт только "
                                    "по защищённому соединению (https).")
                         .arg(host);
        return QString();
    }
    if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        host = host.mid(8);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    const QUrl probe(QStringLiteral("https://") + host + QLatin1Char('/'));
    // An empty option passes with no error and gives an empty host. A host with '?' is refused,
    // since it is pasted before a path.
    if (!host.isEmpty() && (!probe.isValid() || probe.host().isEmpty() || host.contains(QLatin1Char('?')))) {
        if (error)
            *error = QStringLiteral("Адрес сервера обновлений \"%1\" не распознан.").arg(option.trimmed());
        return QString();
    }
    return host;
}

QUrl VersionFileUrl(const QString &host, const QString &programName, int random)
{
    // The random number makes each request's URL differ.
    return QUrl(QStringLiteral("https://") + host + QStringLiteral("/updates/") + programName
                + QStringLiteral(".txt?r=") + QString::number(random));
}

QUrl DownloadPageUrl(const QString &host, const QString &programVersion)
{
    return QUrl(QStringLiteral("https://") + host + QStringLiteral("/download/?update_") + programVersion);
}

QString VersionFromAnswer(const QString &body)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : body.split(lineBreak)) {
        const int eq = line.indexOf(QLatin1Char('='));
        // `eq > 0` skips lines that start with '='. The key is case-insensitive: "version = 2.1"
        // gives "2.1", and the first match wins.
        if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

UpdateDecision DecideUpdate(const QString &body, bool silent, const QString &lastKnownVer, const QString &host,
                            const QString &programVersion)
{
    UpdateDecision d;
    const QString version = VersionFromAnswer(body);
    if (version.isEmpty()) {
        d.show = !silent;
        if (d.show)
            d.message = QString::fromUtf8(kUnrecognisedText);
        return d;
    }
    // Set only when the answer held a version, even if nothing is shown afterwards.
    d.writeLastRequest = true;
    // Plain string equality: any version text other than `programVersion`, older or newer, counts
    // as new.
    if (version == programVersion) {
        d.show = !silent;
        if (d.show)
            d.message = QString::fromUtf8(kUpToDateText);
        return d;
    }
    // Only silent checks record `newLastKnownVer`; a check the user asks for shows the new version
    // every time.
    if (silent) {
        // The silent check tells about each new version once.
        if (version == lastKnownVer)
            return d;
        d.newLastKnownVer = version;
    }
    d.show = true;
    d.message = QString::fromUtf8(kNewVersionText) + version;
    d.link = DownloadPageUrl(host, programVersion);
    return d;
}

UpdateFetch::UpdateFetch(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    // On timeout the reply is disconnected first, so `finish` is not called for it, then aborted
    // and released before `failed` is emitted.
    connect(m_timeout, &QTimer::timeout, this, [this] {
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
        }
        Q_EMIT failed(QString::fromUtf8(kAnswerTimeoutText));
    });
}

UpdateFetch::~UpdateFetch()
{
    // Disconnected so that a reply finishing after destruction does not call `finish` on a
    // destroyed object.
    if (m_reply)
        m_reply->disconnect(this);
}

void UpdateFetch::start(const QUrl &url, const QString &programName, int timeoutMs)
{
    if (url.scheme() != QLatin1String("https")) {
        Q_EMIT failed(QStringLiteral("Адрес \"%1\" не принят: нужен https.").arg(url.toString()));
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Application", programName.toUtf8());
    // Redirects from https to http are refused by the network layer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Bypasses the HTTP cache so the answer always comes from the server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateFetch::finish);
    m_timeout->start(timeoutMs);
}

void UpdateFetch::finish()
{
    // Stopped first so the timeout cannot fire for a reply that has already finished.
    m_timeout->stop();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT failed(QStringLiteral("Не удалось получить ответ сервера обновлений: ") + reply->errorString());
        return;
    }
    // The reply's final URL, after any redirects, must still be https.
    if (reply->url().scheme() != QLatin1String("https")) {
        Q_EMIT failed(QStringLiteral("Сервер обновлений перенаправил запрос на незащищённый адрес."));
        return;
    }
    Q_EMIT answered(QString::fromUtf8(reply->readAll()));
}

} // namespace sdm
