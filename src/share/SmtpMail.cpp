/*
 * Turns an SmtpMessage into wire bytes and sends them with libcurl. BuildMimeMessage writes the
 * headers and a cp1251 body with CR LF lines; each header value is kept on one line and, when it
 * is not ASCII, encoded as windows-1251 words. SendSmtpMessage parses the server text, picks smtps
 * on port 465 and STARTTLS otherwise, and streams the built bytes through readUpload.
 * SendSmtpMessageAsync runs that blocking call on a new thread and delivers its error text on the
 * context's thread.
 */
#include "share/SmtpMail.h"

#include "util/Cp1251.h"

#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>
#include <curl/curl.h>
#include <memory>

namespace sdm {

const char *const kPlainPasswordRefused
    = "Сервер не предлагает шифрованное соединение (STARTTLS), поэтому пароль не отправлен открытым текстом. "
      "Укажите порт 465 или сервер с поддержкой STARTTLS; разрешить отправку пароля без шифрования можно "
      "ключом AllowPlainPasswordAuth=1 в разделе [Send Mail] файла Options.ini.";

SmtpServerAddress ParseSmtpServer(const QString &text)
{
    // The pattern is unanchored and lazy, so the host ends at the first colon followed by digits:
    // "mail.host:587" gives host "mail.host" and port 587. A port too large for int fails toInt
    // and falls back to 25.
    static const QRegularExpression hostPort(QStringLiteral("(.*?):(\\d+)"));
    SmtpServerAddress a;
    const QRegularExpressionMatch m = hostPort.match(text);
    if (!m.hasMatch()) {
        a.host = text;
        return a;
    }
    a.host = m.captured(1);
    bool ok = false;
    const int port = m.captured(2).toInt(&ok);
    a.port = ok ? port : 25;
    return a;
}

QString SenderText(const QString &from)
{
    if (from.contains(QLatin1Char('<')))
        return from;
    return QStringLiteral("Saldomir <") + from + QLatin1Char('>');
}

QString MailboxAddress(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    if (open < 0)
        return text.trimmed();
    const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
    // Without a closing '>' the rest of the text is taken: "Ann <a@b" gives "a@b".
    return text.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
}

namespace {

// A header value on one line: a line break in a value would start a header of its own.
QString oneLine(const QString &value)
{
    QString s = value;
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 126)
            return false;
    return true;
}

// RFC 2047 words in the body's charset, short enough for a header line each.
QByteArray encodedWords(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    const QByteArray bytes = toCp1251(text);
    QByteArray out;
    // 45 bytes make 60 Base64 characters, so each word is 79 characters with its prefix and
    // suffix. Every word after the first goes on a continuation line that starts with a blank.
    for (qsizetype i = 0; i < bytes.size(); i += 45) {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?windows-1251?B?" + bytes.mid(i, 45).toBase64() + "?=";
    }
    return out;
}

// "Name <addr>" with the name encoded when it needs it.
QByteArray addressHeader(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    if (open < 0)
        return encodedWords(text.trimmed());
    const QString name = text.left(open).trimmed();
    // The "<addr>" part is encoded on its own, so an ASCII address stays readable even when the
    // name before it is encoded.
    const QByteArray mailbox = encodedWords(text.mid(open).trimmed());
    return name.isEmpty() ? mailbox : encodedWords(name) + ' ' + mailbox;
}

QByteArray dateHeader(const QDateTime &now)
{
    // The offset is in minutes: 180 gives "+0300" and -90 gives "-0130". The C locale keeps the
    // day and month names in English whatever the system language.
    const int offset = now.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")) + QLatin1Char(' ') + zone)
        .toLatin1();
}

struct Upload
{
    QByteArray data;
    qsizetype pos = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    // Copies at most what libcurl asked for. Returning 0 once pos reaches the end tells libcurl
    // the message is complete.
    const size_t n = std::min(size * count, size_t(u->data.size() - u->pos));
    memcpy(buffer, u->data.constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

struct CurlDeleter
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

} // namespace

QByteArray BuildMimeMessage(const SmtpMessage &m, const QDateTime &now)
{
    // Every form of line break becomes CR LF: "a\r\nb\rc" turns into "a\nb\nc" after the first two
    // replacements and into "a\r\nb\r\nc" after the last.
    QString body = m.bodyLines.join(QLatin1Char('\n'));
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));

    QByteArray msg;
    msg += "Date: " + dateHeader(now) + "\r\n";
    msg += "From: " + addressHeader(oneLine(SenderText(m.from))) + "\r\n";
    msg += "To: " + addressHeader(oneLine(m.to)) + "\r\n";
    msg += "Subject: " + encodedWords(oneLine(m.subject)) + "\r\n";
    msg += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@saldomir>\r\n";
    msg += "X-Mailer: " + encodedWords(oneLine(m.mailer)) + "\r\n";
    msg += "MIME-Version: 1.0\r\n";
    msg += m.html ? "Content-Type: text/html; charset=windows-1251\r\n"
                  : "Content-Type: text/plain; charset=Windows-1251\r\n";
    msg += "Content-Transfer-Encoding: 8bit\r\n";
    msg += "\r\n";
    msg += toCp1251(body) + "\r\n";
    return msg;
}

QString SendSmtpMessage(const SmtpMessage &m, const QDateTime &now)
{
    const SmtpServerAddress address = ParseSmtpServer(m.server.trimmed());
    if (address.host.trimmed().isEmpty())
        return QStringLiteral("Не указан SMTP-сервер.");
    const bool implicitTls = address.port == 465;
    const bool withPassword = !m.password.isEmpty();
    const bool requireTls = withPassword && !m.allowPlainPassword;

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return QStringLiteral("Не удалось начать соединение с SMTP-сервером.");
    CURL *c = curl.get();

    QString host = address.host.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const QByteArray url = (implicitTls ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://")) + host.toUtf8()
                           + ':' + QByteArray::number(address.port);
    // The envelope sender and recipient are the bare mailboxes in angle brackets; the headers keep
    // the display names.
    const QByteArray from = '<' + MailboxAddress(SenderText(m.from)).toUtf8() + '>';
    const QByteArray user = m.user.toUtf8();
    const QByteArray password = m.password.toUtf8();
    const QByteArray caFile = m.caFile.toLocal8Bit();
    std::unique_ptr<curl_slist, SlistDeleter> recipients(
        curl_slist_append(nullptr, ('<' + MailboxAddress(m.to).toUtf8() + '>').constData()));
    // upload, recipients and errorBuffer are used through pointers during curl_easy_perform, so
    // they are locals that outlive that call.
    Upload upload{BuildMimeMessage(m, now)};
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 180L);
    // Port 465 is TLS from the start. Otherwise STARTTLS is required when a password would be sent
    // and allowPlainPassword is off; in every other case it is only tried.
    if (!implicitTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    if (withPassword) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));

    const CURLcode result = curl_easy_perform(c);
    if (result == CURLE_OK)
        return {};
    // With TLS required, this failure means the server did not offer STARTTLS and the password was
    // never sent. The user gets the reason and the option that allows it.
    if (result == CURLE_USE_SSL_FAILED && requireTls)
        return QString::fromUtf8(kPlainPasswordRefused);
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : detail;
}

void SendSmtpMessageAsync(const SmtpMessage &m, const QDateTime &now, QObject *context,
                          std::function<void(const QString &error)> done)
{
    // The error string is shared: the worker writes it, and the finished handler reads it after
    // the thread ends. m and now are copied into the thread, so the caller's objects need not
    // outlive the send.
    auto error = std::make_shared<QString>();
    QThread *worker = QThread::create([m, now, error] { *error = SendSmtpMessage(m, now); });
    // Without a context the thread object's own (main) thread gets the answer.
    QObject::connect(worker, &QThread::finished, context ? context : worker, [error, done = std::move(done)] {
        if (done)
            done(*error);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

} // namespace sdm
