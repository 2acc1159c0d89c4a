#pragma once
// One message to one recipient over SMTP. The message is built here (headers, charset,
// body bytes); libcurl only carries it. The transfer is safe by default: STARTTLS whenever
// the server offers it, implicit TLS on port 465, certificates verified, and a password never
// crosses a connection without TLS unless the options allow it.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace sdm {

struct SmtpServerAddress
{
    QString host;
    int port = 25;
};

// "host:port" (the first colon followed by digits); anything else is all host, on port 25.
SmtpServerAddress ParseSmtpServer(const QString &text);

// A sender without "<" gets the program's display name: "Saldomir <text>".
QString SenderText(const QString &from);

// The bare address of "Name <addr>" or of "addr".
QString MailboxAddress(const QString &text);

struct SmtpMessage
{
    QString server; // "host" or "host:port"
    QString from;
    QString to;
    QString user;
    QString password; // empty: no authentication
    QString subject;
    QString mailer; // the X-Mailer header
    QStringList bodyLines;
    bool html = false;
    bool allowPlainPassword = false;
    QString caFile; // trusted beside the system's certificates
};

// The message as it goes over the wire: CR LF lines, Windows-1251 body.
QByteArray BuildMimeMessage(const SmtpMessage &m, const QDateTime &now);

// The reason a password was not sent.
extern const char *const kPlainPasswordRefused;

// Sends and returns the error text, empty on success. Blocks until the server answered or
// the connection failed: call it off the main thread.
QString SendSmtpMessage(const SmtpMessage &m, const QDateTime &now);

// Sends on a worker thread; `done` runs on `context`'s thread with the error text, and not
// at all when `context` is gone by then. Without a context it runs on the calling thread's
// event loop.
void SendSmtpMessageAsync(const SmtpMessage &m, const QDateTime &now, QObject *context,
                          std::function<void(const QString &error)> done);

} // namespace sdm
