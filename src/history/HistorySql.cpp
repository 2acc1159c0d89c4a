#include "history/HistorySql.h"

#include "util/SdmError.h"

#include <QSqlError>

namespace sdm {

namespace {
QString errorText(const QSqlError &e)
{
    QString text = e.text().trimmed();
    return text.isEmpty() ? QStringLiteral("ошибка базы данных") : text;
}
} // namespace

QSqlQuery prepareSql(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw SdmError(errorText(q.lastError()));
    return q;
}

void execPrepared(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        throw SdmError(errorText(query.lastError()));
}

void execSql(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw SdmError(errorText(q.lastError()));
}

SqlTransaction::SqlTransaction(QSqlDatabase db) : m_db(std::move(db))
{
    if (!m_db.transaction())
        throw SdmError(errorText(m_db.lastError()));
    m_open = true;
}

SqlTransaction::~SqlTransaction()
{
    if (m_open)
        m_db.rollback();
}

void SqlTransaction::commit()
{
    if (!m_db.commit()) {
        const QString text = errorText(m_db.lastError());
        m_db.rollback();
        m_open = false;
        throw SdmError(text);
    }
    m_open = false;
}

} // namespace sdm
