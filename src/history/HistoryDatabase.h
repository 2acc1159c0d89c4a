#pragma once
// Where the history lives and how to reach it: the embedded SQLite file in the working
// folder, or a PostgreSQL server named by `DataBase/ConnectionString` in Options.ini.

#include "history/HistoryHooks.h"
#include "history/HistorySchema.h"

#include <QSqlDatabase>
#include <QString>

namespace sdm {

extern const char *const kHistoryDbFile;  // "BalanceHistory.db", the embedded store
extern const char *const kHistoryMdbFile; // "BalanceHistory.mdb", imported once when present
extern const char *const kOldHistoryFile; // "Vantorel.mdb", taken over as BalanceHistory.mdb

struct HistoryConfig
{
    HistoryEngine engine = HistoryEngine::SQLite;
    QString sqlitePath;
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    QString options; // libpq options, "key=value;key=value"

    // For messages and logs: the target without the password.
    QString describe() const;
};

// Reads the connection string; an empty one means the embedded file in workDir. Accepted:
//   postgresql://user:password@host:port/database?sslmode=require
//   Driver=QPSQL;Host=h;Port=5432;Database=d;User=u;Password=p;sslmode=require
//   Driver=QSQLITE;Database=/path/history.db
// A Jet string (Provider=Microsoft.Jet.OLEDB...) names the old file store and selects the
// embedded file. Anything else raises SdmError.
HistoryConfig ParseHistoryConnectionString(const QString &connectionString, const QString &workDir);

// Full path of the embedded database file in workDir. Takes over the older file once:
// "Vantorel.mdb" replaces "BalanceHistory.mdb" and disappears (for the one-time import).
// A failure goes to the error log; the path is returned all the same.
QString cPathToHistoryBase(const QString &workDir, const HistoryHooks &hooks);

// One named Qt SQL connection, open for the object's life. SQLite files run in WAL mode.
class HistoryConnection
{
public:
    explicit HistoryConnection(const HistoryConfig &config);
    ~HistoryConnection();
    HistoryConnection(const HistoryConnection &) = delete;
    HistoryConnection &operator=(const HistoryConnection &) = delete;

    const QSqlDatabase &db() const { return m_db; }
    const HistoryDialect &dialect() const { return m_dialect; }
    const HistoryConfig &config() const { return m_config; }

private:
    HistoryConfig m_config;
    HistoryDialect m_dialect;
    QString m_name;
    QSqlDatabase m_db;
};

// Creates the empty template table (15 columns, indexes) when the database has no Phones.
// Returns true when it did.
bool EnsureHistoryTable(const HistoryConnection &connection);

} // namespace sdm
