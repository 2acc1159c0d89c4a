#pragma once
// A private PostgreSQL cluster for tests: initdb in a temporary folder, a free loopback
// port, started with pg_ctl (as the postgres system user when running as root) and stopped
// when the object goes. start() explains in `why` when no server can run here.

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace sdmtest {

class PgTestServer
{
public:
    ~PgTestServer() { stop(); }

    bool start(QString *why)
    {
        const QStringList versions
            = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (auto it = versions.rbegin(); it != versions.rend() && m_bin.isEmpty(); ++it) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
            if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
                m_bin = bin;
        }
        if (m_bin.isEmpty())
            return fail(why, QStringLiteral("no PostgreSQL server installed (/usr/lib/postgresql/*/bin)"));
        if (!m_dir.isValid())
            return fail(why, QStringLiteral("no temporary folder"));
        if (geteuid() == 0) {
            const passwd *pw = getpwnam("postgres");
            if (!pw)
                return fail(why, QStringLiteral("running as root without a postgres system user"));
            if (chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
                return fail(why, QStringLiteral("cannot hand the temporary folder to postgres"));
            m_asPostgres = true;
        }
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return fail(why, QStringLiteral("no free loopback port"));
        m_port = probe.serverPort();
        probe.close();

        QString out;
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
                 &out))
            return fail(why, QStringLiteral("initdb failed: ") + out);
        const QString opts
            = QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -c unix_socket_directories=%2 -c fsync=off")
                  .arg(m_port)
                  .arg(m_dir.path());
        if (!run(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), dataDir(), QStringLiteral("-o"), opts, QStringLiteral("-l"),
                  m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
                  QStringLiteral("60"), QStringLiteral("start")},
                 &out))
            return fail(why, QStringLiteral("pg_ctl start failed: ") + out);
        m_running = true;
        return true;
    }

    void stop()
    {
        if (!m_running)
            return;
        QString out;
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
             QStringLiteral("stop")},
            &out);
        m_running = false;
    }

    int port() const { return m_port; }
    QString connectionString() const
    {
        return QStringLiteral("Driver=QPSQL;Host=127.0.0.1;Port=%1;Database=postgres;User=postgres").arg(m_port);
    }

private:
    QString dataDir() const { return m_dir.filePath(QStringLiteral("data")); }

    bool run(const QString &tool, const QStringList &args, QString *out)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(m_dir.path());
        const QString exe = m_bin + QLatin1Char('/') + tool;
        if (m_asPostgres)
            p.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), exe} + args);
        else
            p.start(exe, args);
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        *out = QString::fromLocal8Bit(p.readAll()).trimmed();
        return ok;
    }

    static bool fail(QString *why, const QString &text)
    {
        *why = text;
        return false;
    }

    QTemporaryDir m_dir;
    QString m_bin;
    int m_port = 0;
    bool m_asPostgres = false;
    bool m_running = false;
};

} // namespace sdmtest
