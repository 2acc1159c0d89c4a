/*
 * Runs tests/support/smtp_sink.py under python3 with a private temporary folder and the given
 * options, and reads the port from the first output line, "PORT n". port stays 0 when the process
 * does not start or prints no such line. Each accepted message n appears as n.eml, holding the raw
 * message, and n.json, holding its envelope; received() tests only for the .json file. The
 * destructor kills the process.
 */
#pragma once
// tests/support/smtp_sink.py: a mail server that writes every message it accepts to a folder.

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace sdmtest {

class SmtpSink
{
public:
    explicit SmtpSink(const QStringList &options)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(
            QStringList{QStringLiteral(SALDOMIR_SOURCE_DIR "/tests/support/smtp_sink.py"), m_dir.path()} + options);
        // The script's standard error goes straight to the test's own, so only standard output is
        // read here.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted())
            return;
        // Waits until a whole line is buffered; each wait lasts up to 10 seconds and the loop
        // stops when one times out.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {}
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT "))
            port = line.mid(5).toInt();
    }
    ~SmtpSink()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    // The n-th message received (1-based), once it is there.
    bool received(int n) const { return QFile::exists(m_dir.filePath(QStringLiteral("%1.json").arg(n))); }
    QByteArray message(int n) const { return sdmtest::readBytes(m_dir.filePath(QStringLiteral("%1.eml").arg(n))); }
    QJsonObject envelope(int n) const
    {
        return QJsonDocument::fromJson(sdmtest::readBytes(m_dir.filePath(QStringLiteral("%1.json").arg(n)))).object();
    }
    int port = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace sdmtest
