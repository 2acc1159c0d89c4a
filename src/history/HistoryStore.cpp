#include "history/HistoryStore.h"

#include "history/AlterTable.h"
#include "history/HistorySql.h"
#include "history/MdbImport.h"
#include "util/SdmError.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <cmath>
#include <limits>

namespace sdm {

struct HistoryStore::Impl
{
    HistoryHooks hooks;
    Clock systemClock;
    const Clock *clock;
    int realAverageDaysCount;
    std::unique_ptr<HistoryConnection> conn;
    std::vector<const HistoryColumn *> present; // known columns the table has, in schema order
    QString selectList;                         // "NN, QueryDateTime, ..." of `present`
    QHash<QString, QSqlQuery> statements;

    const HistoryDialect &dialect() const { return conn->dialect(); }
    double now() const { return toOleDate(clock->now()); }

    QSqlQuery &statement(const QString &sql)
    {
        auto it = statements.find(sql);
        if (it == statements.end())
            it = statements.insert(sql, prepareSql(conn->db(), sql));
        return it.value();
    }

    const HistoryColumn &column(const QString &name) const
    {
        const HistoryColumn *c = findHistoryColumn(name);
        if (!c || c->kind == ColumnKind::Counter || c->kind == ColumnKind::DateTime || c->kind == ColumnKind::Text)
            throw SdmError(QStringLiteral("Недопустимое поле истории: ") + name);
        return *c;
    }

    bool fileMissing() const
    {
        return conn->config().engine == HistoryEngine::SQLite && !QFileInfo::exists(conn->config().sqlitePath);
    }

    HistoryRow readRow(const QSqlQuery &q) const
    {
        HistoryRow row;
        for (int i = 0; i < int(present.size()); ++i) {
            const HistoryColumn &c = *present[size_t(i)];
            const QVariant v = q.value(i);
            switch (c.kind) {
            case ColumnKind::Counter: row.NN = v.toLongLong(); break;
            case ColumnKind::DateTime:
                row.QueryDateTime = dialect().readDate(v);
                row.values.LastQueryTime = row.QueryDateTime;
                break;
            case ColumnKind::Text: row.values.*c.text = c.trimOnLoad ? v.toString().trimmed() : v.toString(); break;
            default:
                if (c.money)
                    row.values.*c.money = Money::fromDouble(v.toDouble());
                else if (c.real)
                    row.values.*c.real = v.toDouble();
                else if (c.integer)
                    row.values.*c.integer = v.toInt();
            }
        }
        return row;
    }

    std::vector<HistoryRow> readRows(QSqlQuery &q)
    {
        std::vector<HistoryRow> rows;
        while (q.next())
            rows.push_back(readRow(q));
        q.finish();
        return rows;
    }
};

HistoryStore::HistoryStore(const HistoryConfig &config, HistoryHooks hooks, const Clock *clock,
                           int realAverageDaysCount)
    : d(std::make_unique<Impl>())
{
    d->hooks = std::move(hooks);
    d->clock = clock ? clock : &d->systemClock;
    d->realAverageDaysCount = realAverageDaysCount > 0 ? realAverageDaysCount : 30;
    d->conn = std::make_unique<HistoryConnection>(config);
    QSqlQuery q = prepareSql(d->conn->db(), QStringLiteral("SELECT * FROM Phones LIMIT 1"));
    execPrepared(q);
    const QSqlRecord rec = q.record();
    QStringList names;
    for (const HistoryColumn &c : historyColumns()) {
        if (rec.indexOf(c.qname()) >= 0) {
            d->present.push_back(&c);
            names << c.qname();
        }
    }
    if (d->present.empty() || d->present.front()->kind != ColumnKind::Counter
        || d->present[1]->kind != ColumnKind::DateTime || rec.indexOf(QStringLiteral("PhoneNumber")) < 0)
        throw SdmError(QStringLiteral("В таблице Phones нет столбцов NN, QueryDateTime и PhoneNumber"));
    d->selectList = names.join(QStringLiteral(", "));
}

HistoryStore::~HistoryStore() { d->statements.clear(); }

const HistoryConfig &HistoryStore::config() const { return d->conn->config(); }
HistoryEngine HistoryStore::engine() const { return d->conn->config().engine; }

void HistoryStore::StoreQueryResult(TIssa &issa, int averagePeriodDays)
{
    if (!issa.Success)
        return;
    TIssa r = issa;
    const QString &phone = r.PhoneNumber;
    const double balance = r.Balance.toDouble();
    r.BalDelta = CalcBalanceDelta(phone, QStringLiteral("Balance"), true, balance);
    r.BalDeltaQuery = CalcBalanceDelta(phone, QStringLiteral("Balance"), false, balance);
    r.NoChangeDays = CalcNoChangeDays(phone, QStringLiteral("Balance"), balance);
    r.MinDelta = CalcBalanceDelta(phone, QStringLiteral("Minutes"), true, r.Minutes);
    r.MinDeltaQuery = CalcBalanceDelta(phone, QStringLiteral("Minutes"), false, r.Minutes);
    r.RealAverage = CalcRealAverage(phone, QStringLiteral("Balance"), averagePeriodDays);
    r.MinAverage = CalcRealAverage(phone, QStringLiteral("Minutes"), averagePeriodDays);
    r.CalcTurnOff = CalcTurnOffDays(r.RealAverage, balance);
    // The figures describe this query whether or not its row can be kept.
    issa = r;
    SaveIssaToHistory(issa);
}

void HistoryStore::LoadHistoryInformation(IssaArray &issas, const std::vector<HistoryAccount> &accounts,
                                          int refreshHours)
{
    guarded("TmdbStore.LoadHistoryInformation", [&] {
        if (d->fileMissing())
            return;
        const double threshold = d->now() - refreshHours / 24.0;
        // One index seek per account: the newest row is the one with the largest NN.
        QSqlQuery &q = d->statement(
            QStringLiteral("SELECT %1 FROM Phones WHERE PhoneNumber = ? ORDER BY NN DESC LIMIT 1").arg(d->selectList));
        for (const HistoryAccount &a : accounts) {
            if (!a.monitored)
                continue;
            TIssa &issa = issas[a.id];
            ClearIssa(issa);
            issa.PhoneID = a.id;
            issa.PhoneNumber = a.number;
            issa.Alias = a.alias;
            execPrepared(q, {a.number});
            if (q.next()) {
                HistoryRow row = d->readRow(q);
                row.values.PhoneID = a.id;
                row.values.PhoneNumber = a.number;
                row.values.Alias = a.alias;
                row.values.Pages = std::move(issa.Pages);
                row.values.Success = row.QueryDateTime > threshold;
                issa = std::move(row.values);
            }
            q.finish();
        }
    });
}

double HistoryStore::CalcBalanceDelta(const QString &phone, const QString &column, bool dayMode, double current)
{
    return guarded("TmdbStore.CalcBalanceDelta", [&] {
        const HistoryColumn &c = d->column(column);
        d->hooks.logLine(QStringLiteral("База данных: расчет разницы по полю \"%1\"").arg(column));
        QVariant stored;
        bool found = false;
        if (dayMode) {
            // The newest row written before today's midnight.
            QSqlQuery &q
                = d->statement(QStringLiteral("SELECT %1 FROM Phones WHERE PhoneNumber = ? AND QueryDateTime < %2 "
                                              "ORDER BY QueryDateTime DESC LIMIT 1")
                                   .arg(c.qname(), d->dialect().dateParam()));
            execPrepared(q, {phone, d->dialect().dateValue(std::floor(d->now()))});
            if ((found = q.next()))
                stored = q.value(0);
            q.finish();
        } else {
            QSqlQuery &q = d->statement(
                QStringLiteral("SELECT %1 FROM Phones WHERE PhoneNumber = ? ORDER BY QueryDateTime DESC LIMIT 1")
                    .arg(c.qname()));
            execPrepared(q, {phone});
            if ((found = q.next()))
                stored = q.value(0);
            q.finish();
        }
        return found ? current - stored.toDouble() : 0.0;
    });
}

int HistoryStore::CalcNoChangeDays(const QString &phone, const QString &column, double current)
{
    return guarded("TmdbStore.CalcNoChangeDays", [&] {
        const HistoryColumn &c = d->column(column);
        d->hooks.logLine(QStringLiteral("База данных: дней без изменения по полю \"%1\"").arg(column));
        const double rounded = std::round(current * 10000.0) / 10000.0;
        QSqlQuery &changed
            = d->statement(QStringLiteral("SELECT QueryDateTime FROM Phones WHERE PhoneNumber = ? AND %1 "
                                          "ORDER BY NN DESC LIMIT 1")
                               .arg(d->dialect().roundedDiffers(c.qname())));
        execPrepared(changed, {phone, rounded});
        double since = 0;
        bool found = changed.next();
        if (found)
            since = d->dialect().readDate(changed.value(0));
        changed.finish();
        if (!found) {
            // Never different beyond 0.02: count from the account's oldest row.
            QSqlQuery &oldest = d->statement(
                QStringLiteral("SELECT QueryDateTime FROM Phones WHERE PhoneNumber = ? ORDER BY NN ASC LIMIT 1"));
            execPrepared(oldest, {phone});
            found = oldest.next();
            if (found)
                since = d->dialect().readDate(oldest.value(0));
            oldest.finish();
        }
        return found ? int(std::trunc(d->now() - since)) : 0;
    });
}

double HistoryStore::CalcRealAverage(const QString &phone, const QString &column, int periodDays)
{
    return guarded("TmdbStore.CalcRealAverage", [&] {
        const HistoryColumn &c = d->column(column);
        d->hooks.logLine(QStringLiteral("База данных: средний расход по полю: \"%1\"").arg(column));
        const int period = periodDays > 0 ? periodDays : d->realAverageDaysCount;
        QSqlQuery &q = d->statement(
            QStringLiteral("SELECT QueryDateTime, %1 FROM Phones WHERE PhoneNumber = ? AND QueryDateTime > %2 "
                           "ORDER BY QueryDateTime DESC, NN DESC")
                .arg(c.qname(), d->dialect().dateParam()));
        execPrepared(q, {phone, d->dialect().dateValue(d->now() - period)});
        std::vector<HistoryPoint> points;
        while (q.next())
            points.push_back({d->dialect().readDate(q.value(0)), q.value(1).toDouble()});
        q.finish();
        return guarded("TmdbStore.CalcRealAverageEx", [&] { return CalcRealAverageRuns(points, 0, 0); });
    });
}

double HistoryStore::CalcRealAverageEx(const std::vector<HistoryRow> &rows, std::size_t from, const QString &column,
                                       int dayLimit)
{
    return guarded("TmdbStore.CalcRealAverageEx", [&] {
        const HistoryColumn &c = d->column(column);
        std::vector<HistoryPoint> points;
        points.reserve(rows.size());
        for (const HistoryRow &r : rows)
            points.push_back({r.QueryDateTime, c.numberFrom(r.values)});
        return CalcRealAverageRuns(points, from, dayLimit);
    });
}

int HistoryStore::CalcTurnOffDays(double average, double balance)
{
    return guarded("TmdbStore.CalcTurnOffDays", [&] {
        d->hooks.logLine(QStringLiteral("База данных: прогноз обнуления баланса"));
        if (average == 0)
            return 0;
        const double days = std::trunc(balance / average);
        // A tiny average would overflow the day count; it saturates instead.
        if (std::isnan(days))
            return 0;
        if (days >= double(std::numeric_limits<qint32>::max()))
            return std::numeric_limits<qint32>::max();
        if (days <= double(std::numeric_limits<qint32>::min()))
            return std::numeric_limits<qint32>::min();
        return int(days);
    });
}

bool HistoryStore::SaveIssaToHistory(const TIssa &issa)
{
    return guarded("TmdbStore.SaveIssaToMdb", [&] {
        d->hooks.logLine(QStringLiteral("База данных: запись результатов запроса в базу данных"));
        if (d->fileMissing()) {
            const QString text = QStringLiteral(
                "Файл истории баланса не найден! Свяжитесь с авторами или обновите программу до последней версии");
            d->hooks.warnUser(text);
            d->hooks.errorLine(text);
            return false;
        }
        TIssa r = issa;
        for (QString *s : {&r.PhoneNumber, &r.LicSchet, &r.UserName})
            if (s->isEmpty())
                *s = QStringLiteral(" ");
        r.TarifPlan.truncate(50);
        r.UserName.truncate(50);

        QStringList names, marks;
        QVariantList values;
        for (const HistoryColumn *c : d->present) {
            if (c->kind == ColumnKind::Counter)
                continue;
            if (c->kind == ColumnKind::DateTime) {
                marks << d->dialect().dateParam();
                values << d->dialect().dateValue(d->now());
            } else {
                marks << QStringLiteral("?");
                values << c->storedValue(r);
            }
            names << c->qname();
        }
        QSqlQuery &q = d->statement(QStringLiteral("INSERT INTO Phones (%1) VALUES (%2)")
                                        .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        SqlTransaction tx(d->conn->db());
        execPrepared(q, values);
        q.finish();
        tx.commit();
        return true;
    });
}

std::vector<HistoryRow> HistoryStore::SelectRows(const QString &phone, HistoryRowsMode mode, int count)
{
    return guarded("TmdbStore.SelectRows", [&] {
        QString sql = QStringLiteral("SELECT %1 FROM Phones WHERE PhoneNumber = ?").arg(d->selectList);
        QVariantList values{phone};
        if (mode == HistoryRowsMode::LastDays) {
            sql += QStringLiteral(" AND QueryDateTime > ") + d->dialect().dateParam();
            values << d->dialect().dateValue(d->now() - count);
        }
        sql += QStringLiteral(" ORDER BY QueryDateTime DESC, NN DESC");
        if (mode == HistoryRowsMode::LastRequests) {
            sql += QStringLiteral(" LIMIT ?");
            values << qMax(0, count);
        }
        QSqlQuery &q = d->statement(sql);
        execPrepared(q, values);
        return d->readRows(q);
    });
}

QHash<QString, double> HistoryStore::SelectPeriodSpending(const QStringList &phones, int lastDays)
{
    return guarded("TmdbStore.SelectPeriodSpending", [&] {
        QHash<QString, double> spent;
        if (phones.isEmpty())
            return spent;
        QStringList marks;
        QVariantList values;
        for (const QString &p : phones) {
            marks << QStringLiteral("?");
            values << p;
        }
        QString rows = QStringLiteral("SELECT PhoneNumber, Balance, LAG(Balance) OVER "
                                      "(PARTITION BY PhoneNumber ORDER BY QueryDateTime, NN) AS Previous "
                                      "FROM Phones WHERE Balance IS NOT NULL AND PhoneNumber IN (%1)")
                           .arg(marks.join(QLatin1Char(',')));
        if (lastDays > 0) {
            rows += QStringLiteral(" AND QueryDateTime > ") + d->dialect().dateParam();
            values << d->dialect().dateValue(d->now() - lastDays);
        }
        const QString sql = QStringLiteral("SELECT PhoneNumber, SUM(CASE WHEN Previous > Balance THEN Previous - "
                                           "Balance ELSE 0 END) FROM (%1) AS Runs GROUP BY PhoneNumber")
                                .arg(rows);
        QSqlQuery q = prepareSql(d->conn->db(), sql);
        execPrepared(q, values);
        while (q.next())
            spent.insert(q.value(0).toString(), q.value(1).toDouble());
        q.finish();
        return spent;
    });
}

namespace {
int runDelete(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    SqlTransaction tx(db);
    QSqlQuery q = prepareSql(db, sql);
    execPrepared(q, values);
    const int n = q.numRowsAffected();
    q.finish();
    tx.commit();
    return n;
}
} // namespace

int HistoryStore::DeleteRow(qint64 nn)
{
    return guarded("TmdbStore.DeleteRow",
                   [&] { return runDelete(d->conn->db(), QStringLiteral("DELETE FROM Phones WHERE NN = ?"), {nn}); });
}

int HistoryStore::DeleteAllRows()
{
    return guarded("TmdbStore.DeleteAllRows",
                   [&] { return runDelete(d->conn->db(), QStringLiteral("DELETE FROM Phones"), {}); });
}

int HistoryStore::DeleteRowsOlderThan(int days)
{
    return guarded("TmdbStore.DeleteRowsOlderThan", [&] {
        if (days <= 0)
            throw SdmError(QStringLiteral("Неверное значение \"дней\"!"));
        return runDelete(d->conn->db(),
                         QStringLiteral("DELETE FROM Phones WHERE QueryDateTime < ") + d->dialect().dateParam(),
                         {d->dialect().dateValue(d->now() - days)});
    });
}

void HistoryStore::CompactHistoryBase()
{
    guarded("TmdbStore.CompactHistoryBase", [&] {
        // VACUUM refuses to run beside statements that are still prepared on the connection.
        d->statements.clear();
        if (engine() == HistoryEngine::PostgreSQL) {
            execSql(d->conn->db(), QStringLiteral("VACUUM FULL Phones"));
        } else {
            execSql(d->conn->db(), QStringLiteral("VACUUM"));
            execSql(d->conn->db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
    });
}

bool HistoryStore::CopyDatabaseTo(const QString &path)
{
    return guarded("TmdbStore.CopyDatabaseTo", [&] {
        if (engine() == HistoryEngine::PostgreSQL)
            return false;
        // VACUUM INTO writes a new file only. It writes beside the target, which an older
        // copy keeps until the new one is whole.
        const QString part = path + QStringLiteral(".part");
        QFile::remove(part);
        d->statements.clear();
        try {
            QSqlQuery q = prepareSql(d->conn->db(), QStringLiteral("VACUUM INTO ?"));
            execPrepared(q, {part});
        } catch (...) {
            QFile::remove(part);
            throw;
        }
        if (QFile::exists(path) && !QFile::remove(path)) {
            QFile::remove(part);
            return false;
        }
        return QFile::rename(part, path);
    });
}

qint64 HistoryStore::DatabaseSizeBytes()
{
    return guarded("TmdbStore.DatabaseSizeBytes", [&]() -> qint64 {
        if (engine() == HistoryEngine::SQLite) {
            const QString path = config().sqlitePath;
            return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
        }
        QSqlQuery q = prepareSql(d->conn->db(), QStringLiteral("SELECT pg_total_relation_size('phones')"));
        execPrepared(q);
        return q.next() ? q.value(0).toLongLong() : 0;
    });
}

std::unique_ptr<HistoryStore> StartHistory(const HistoryStartParams &params, const HistoryHooks &hooks,
                                           const Clock *clock)
{
    if (params.banUseDataBase)
        return nullptr;
    HistoryConfig config;
    try {
        config = ParseHistoryConnectionString(params.connectionString, params.workDir);
        if (config.engine == HistoryEngine::SQLite)
            cPathToHistoryBase(params.workDir, hooks);
        HistoryConnection probe(config);
        EnsureHistoryTable(probe);
        QSqlQuery q = prepareSql(probe.db(), QStringLiteral("SELECT * FROM Phones LIMIT 1"));
        execPrepared(q);
    } catch (...) {
        hooks.errorLine(QStringLiteral("Ведение истории баланса невозможно по следующей причине: ")
                        + currentExceptionMessage());
        return nullptr;
    }
    {
        HistoryConnection upgrade(config);
        AlterTablePhonesIfNeed(upgrade, hooks);
        const Clock systemClock;
        ImportMdbHistoryOnce(upgrade, params.workDir, params.mdbExportProgram, hooks, clock ? *clock : systemClock);
    }
    return std::make_unique<HistoryStore>(config, hooks, clock, params.realAverageDaysCount);
}

} // namespace sdm
