#pragma once
// Small helpers over Qt SQL that turn every failure into an SdmError with the driver's text.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace sdm {

QSqlQuery prepareSql(const QSqlDatabase &db, const QString &sql);
// Binds the values in order and executes.
void execPrepared(QSqlQuery &query, const QVariantList &values = {});
void execSql(const QSqlDatabase &db, const QString &sql);

// A transaction that rolls back unless committed.
class SqlTransaction
{
public:
    explicit SqlTransaction(QSqlDatabase db);
    ~SqlTransaction();
    void commit();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace sdm
