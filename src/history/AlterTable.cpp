/*
 * Upgrades the history table by adding the columns it lacks, without touching existing ones.
 * AddNewColumns reads the table's field names, drops every entry already present, checks the
 * remaining names and issues the ALTER statements inside one transaction. AlterTablePhonesIfNeed
 * runs it for the history table with the upgrade entry list and then executes the dialect's index
 * statements. On any failure it shows the user a failure text before raising the error again.
 */
#include "history/AlterTable.h"

#include "history/HistorySql.h"
#include "util/SdmError.h"

#include <QSqlRecord>
#include <algorithm>

namespace sdm {

const char *const kSupportEmail = "support@saldomir.example";

AddColumnsResult AddNewColumns(const HistoryConnection &connection, const QString &table, const QStringList &entries)
{
    return guarded("AlterTable.AddNewColumns", [&] {
        // The table name is spliced into the SQL text rather than bound, so it is checked before
        // any statement runs.
        if (!isPlainIdentifier(table))
            throw SdmError(QStringLiteral("Недопустимое имя таблицы: ") + table);
        const QSqlDatabase &db = connection.db();
        QStringList missing = entries;
        {
            QSqlQuery q = prepareSql(db, QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(table));
            execPrepared(q);
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i) {
                const QString field = rec.fieldName(i);
                missing.erase(
                    std::remove_if(
                        missing.begin(), missing.end(),
                        [&](const QString &e) {
                            // The name is the text before the first '=', trimmed. For example, "
                            // balance = x" is dropped when the table has a BALANCE column.
                            return e.section(QLatin1Char('='), 0, 0).trimmed().compare(field, Qt::CaseInsensitive) == 0;
                        }),
                    missing.end());
            }
        }
        AddColumnsResult result;
        if (missing.isEmpty())
            return result;

        QStringList defs;
        for (const QString &e : missing) {
            const QString name = e.section(QLatin1Char('='), 0, 0).trimmed();
            // Every name is checked before the transaction starts, so an invalid name raises
            // before any ALTER is executed.
            if (!isPlainIdentifier(name))
                throw SdmError(QStringLiteral("Недопустимое имя столбца: ") + name);
            defs << name + QLatin1Char(' ')
                        + sqlTypeForUpgrade(connection.dialect().engine(), e.section(QLatin1Char('='), 1));
            result.added << name;
        }
        SqlTransaction tx(db);
        // For entries a and b, PostgreSQL gets "ALTER TABLE t ADD COLUMN a T1, ADD COLUMN b T2",
        // and statements is 1.
        if (connection.dialect().engine() == HistoryEngine::PostgreSQL) {
            execSql(
                db,
                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, defs.join(QStringLiteral(", ADD COLUMN "))));
            result.statements = 1;
        } else {
            for (const QString &def : defs) {
                execSql(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, def));
                ++result.statements;
            }
        }
        tx.commit();
        return result;
    });
}

QString schemaUpgradeFailureText(const QString &error)
{
    return QStringLiteral("Невозможно преобразовать базу данных с историей баланса в новый формат.\n"
                          "Пожалуйста, свяжитесь с авторами !!! %1\n\nОшибка: \n%2")
        .arg(QLatin1String(kSupportEmail), error);
}

AddColumnsResult AlterTablePhonesIfNeed(const HistoryConnection &connection, const HistoryHooks &hooks)
{
    return guarded("AlterTable.AlterTablePhonesIfNeed", [&] {
        try {
            AddColumnsResult r = AddNewColumns(connection, QLatin1String(kHistoryTable), historyUpgradeEntries());
            for (const QString &sql : connection.dialect().createIndexes())
                execSql(connection.db(), sql);
            return r;
        } catch (...) {
            const QString text = currentExceptionMessage();
            hooks.warnUser(schemaUpgradeFailureText(text));
            throw SdmError(text);
        }
    });
}

} // namespace sdm
