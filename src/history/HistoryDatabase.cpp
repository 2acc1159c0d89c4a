#include "history/HistoryDatabase.h"

#include "history/HistorySql.h"
#include "util/SdmError.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

namespace sdm {

const char *const kHistoryDbFile = "BalanceHistory.db";
const char *const kHistoryMdbFile = "BalanceHistory.mdb";
const char *const kOldHistoryFile = "Vantorel.mdb";

namespace {

bool isSafeOption(const QString &key, const QString &value)
{
    static const QRegularExpression keyRe(QStringLiteral("^[a-z_]+$"));
    static const QRegularExpression valueRe(QStringLiteral("^[A-Za-z0-9_./:@+-]*$"));
    return keyRe.match(key).hasMatch() && valueRe.match(value).hasMatch();
}

void addOption(HistoryConfig &c, const QString &key, const QString &value)
{
    if (!isSafeOption(key, value))
        throw SdmError(QStringLiteral("Недопустимый параметр подключения: ") + key);
    if (!c.options.isEmpty())
        c.options += QLatin1Char(';');
    c.options += key + QLatin1Char('=') + value;
}

HistoryConfig parseUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw SdmError(QStringLiteral("Неверный адрес сервера базы данных"));
    HistoryConfig c;
    c.engine = HistoryEngine::PostgreSQL;
    c.host = url.host();
    c.port = url.port(5432);
    c.user = url.userName(QUrl::FullyDecoded);
    c.password = url.password(QUrl::FullyDecoded);
    c.database = url.path(QUrl::FullyDecoded).mid(1);
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &item : items)
        addOption(c, item.first, item.second);
    return c;
}

// "Key=Value;Key=Value", a value may be wrapped in double quotes to hold ';'.
QList<QPair<QString, QString>> splitPairs(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0) {
            if (!text.mid(i).trimmed().isEmpty())
                throw SdmError(QStringLiteral("Неверная строка подключения к базе данных"));
            break;
        }
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        int j = eq + 1;
        while (j < n && text.at(j) == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && text.at(j) == QLatin1Char('"')) {
            ++j;
            while (j < n) {
                if (text.at(j) == QLatin1Char('"')) {
                    if (j + 1 < n && text.at(j + 1) == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += text.at(j++);
            }
            if (j >= n)
                throw SdmError(QStringLiteral("Неверная строка подключения к базе данных"));
            const int semi = text.indexOf(QLatin1Char(';'), j);
            i = semi < 0 ? n : semi + 1;
        } else {
            const int semi = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, (semi < 0 ? n : semi) - j).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        pairs.append({key, value});
        while (i < n && (text.at(i) == QLatin1Char(';') || text.at(i).isSpace()))
            ++i;
    }
    return pairs;
}

HistoryConfig parsePairs(const QString &text, const QString &workDir)
{
    const auto pairs = splitPairs(text);
    QString driver;
    for (const auto &p : pairs)
        if (p.first == QLatin1String("driver") || p.first == QLatin1String("provider"))
            driver = p.second.toLower();

    HistoryConfig c;
    if (driver.contains(QLatin1String("jet.oledb")) || driver.contains(QLatin1String("ace.oledb"))) {
        c.sqlitePath = QDir(workDir).filePath(QLatin1String(kHistoryDbFile));
        return c;
    }
    const bool pg = driver == QLatin1String("qpsql") || driver == QLatin1String("postgresql")
                    || driver == QLatin1String("postgres") || driver == QLatin1String("psql");
    const bool lite = driver == QLatin1String("qsqlite") || driver == QLatin1String("sqlite");
    if (!pg && !lite)
        throw SdmError(QStringLiteral("Неподдерживаемый драйвер базы данных: ")
                       + (driver.isEmpty() ? QStringLiteral("(не указан)") : driver));
    c.engine = pg ? HistoryEngine::PostgreSQL : HistoryEngine::SQLite;
    for (const auto &[key, value] : pairs) {
        if (key == QLatin1String("driver") || key == QLatin1String("provider"))
            continue;
        if (key == QLatin1String("host") || key == QLatin1String("server"))
            c.host = value;
        else if (key == QLatin1String("port")) {
            bool ok = false;
            c.port = value.toInt(&ok);
            if (!ok || c.port <= 0 || c.port > 65535)
                throw SdmError(QStringLiteral("Неверный порт сервера базы данных: ") + value);
        } else if (key == QLatin1String("database") || key == QLatin1String("dbname")
                   || key == QLatin1String("initial catalog") || key == QLatin1String("data source"))
            c.database = value;
        else if (key == QLatin1String("user") || key == QLatin1String("user id") || key == QLatin1String("uid")
                 || key == QLatin1String("username"))
            c.user = value;
        else if (key == QLatin1String("password") || key == QLatin1String("pwd"))
            c.password = value;
        else if (key == QLatin1String("options")) {
            for (const QString &opt : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const int eq = opt.indexOf(QLatin1Char('='));
                if (eq <= 0)
                    throw SdmError(QStringLiteral("Недопустимый параметр подключения: ") + opt);
                addOption(c, opt.left(eq).trimmed(), opt.mid(eq + 1).trimmed());
            }
        } else if (key == QLatin1String("sslmode") || key == QLatin1String("sslrootcert")
                   || key == QLatin1String("sslcert") || key == QLatin1String("sslkey")
                   || key == QLatin1String("connect_timeout") || key == QLatin1String("application_name")) {
            addOption(c, key, value);
        } else if (key == QLatin1String("persist security info"))
            continue;
        else
            throw SdmError(QStringLiteral("Неизвестный параметр строки подключения: ") + key);
    }
    if (lite) {
        if (c.database.isEmpty())
            c.database = QLatin1String(kHistoryDbFile);
        c.sqlitePath = QDir(workDir).filePath(c.database);
        c.database.clear();
    } else if (c.host.isEmpty()) {
        throw SdmError(QStringLiteral("В строке подключения не указан сервер базы данных"));
    }
    return c;
}

} // namespace

QString HistoryConfig::describe() const
{
    if (engine == HistoryEngine::SQLite)
        return sqlitePath;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

HistoryConfig ParseHistoryConnectionString(const QString &connectionString, const QString &workDir)
{
    return guarded("common.cHistoryConnectionString2", [&] {
        const QString text = connectionString.trimmed();
        if (text.isEmpty()) {
            HistoryConfig c;
            c.sqlitePath = QDir(workDir).filePath(QLatin1String(kHistoryDbFile));
            return c;
        }
        if (text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
            || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
            return parseUrl(text);
        return parsePairs(text, workDir);
    });
}

QString cPathToHistoryBase(const QString &workDir, const HistoryHooks &hooks)
{
    const QDir dir(workDir);
    const QString oldPath = dir.filePath(QLatin1String(kOldHistoryFile));
    if (QFileInfo::exists(oldPath)) {
        const QString mdbPath = dir.filePath(QLatin1String(kHistoryMdbFile));
        // Copied through a temporary file and renamed, so a failure leaves both files whole.
        QFile src(oldPath);
        QSaveFile dst(mdbPath);
        bool ok = src.open(QIODevice::ReadOnly) && dst.open(QIODevice::WriteOnly);
        while (ok && !src.atEnd()) {
            const QByteArray chunk = src.read(1 << 20);
            ok = !chunk.isEmpty() && dst.write(chunk) == chunk.size();
        }
        ok = ok && dst.commit();
        if (!ok)
            hooks.errorLine(QStringLiteral("cPathToHistoryBase: ")
                            + (src.error() != QFile::NoError ? src.errorString() : dst.errorString()));
        else if (!QFile::remove(oldPath))
            hooks.errorLine(QStringLiteral("cPathToHistoryBase: не удалось удалить ") + oldPath);
    }
    return dir.filePath(QLatin1String(kHistoryDbFile));
}

HistoryConnection::HistoryConnection(const HistoryConfig &config) : m_config(config), m_dialect(config.engine)
{
    static QAtomicInt counter;
    m_name = QStringLiteral("saldomir_history_%1").arg(counter.fetchAndAddRelaxed(1));
    const bool pg = config.engine == HistoryEngine::PostgreSQL;
    const QString driver = pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw SdmError(QStringLiteral("Драйвер базы данных %1 не установлен").arg(driver));
    m_db = QSqlDatabase::addDatabase(driver, m_name);
    if (pg) {
        m_db.setHostName(config.host);
        m_db.setPort(config.port);
        m_db.setDatabaseName(config.database);
        m_db.setUserName(config.user);
        m_db.setPassword(config.password);
        m_db.setConnectOptions(config.options);
    } else {
        m_db.setDatabaseName(config.sqlitePath);
        // SQLite would make a new file as the umask says; made empty here it is the user's
        // alone, and SQLite gives its journal the database file's mode.
        if (!QFileInfo::exists(config.sqlitePath)) {
            QFile made(config.sqlitePath);
            made.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!m_db.open()) {
        const QString text = m_db.lastError().text().trimmed();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw SdmError(QStringLiteral("Не удалось открыть базу данных %1: %2").arg(config.describe(), text));
    }
    try {
        if (pg) {
            execSql(m_db, QStringLiteral("SET client_min_messages TO WARNING"));
        } else {
            // WAL: a crash mid-write rolls back to the last commit, and readers do not
            // block the writer. NORMAL sync keeps the file consistent across power loss.
            execSql(m_db, QStringLiteral("PRAGMA journal_mode=WAL"));
            execSql(m_db, QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
    } catch (...) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

HistoryConnection::~HistoryConnection()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool EnsureHistoryTable(const HistoryConnection &connection)
{
    const QSqlDatabase &db = connection.db();
    const QStringList tables = db.tables(QSql::Tables);
    for (const QString &t : tables)
        if (t.compare(QLatin1String(kHistoryTable), Qt::CaseInsensitive) == 0)
            return false;
    SqlTransaction tx(db);
    execSql(db, connection.dialect().createTemplateTable());
    for (const QString &sql : connection.dialect().createIndexes())
        execSql(db, sql);
    tx.commit();
    return true;
}

} // namespace sdm
