#pragma once
// The history table `Phones`: its 45 columns in upgrade order, the template's 15 of them,
// and how each maps onto the account record and onto the SQL types of each engine.

#include "accounts/Issa.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace sdm {

enum class HistoryEngine { SQLite, PostgreSQL };

enum class ColumnKind { Counter, DateTime, Text, Double, Integer, SmallInt };

struct HistoryColumn
{
    const char *name;
    const char *upgradeType; // type text of the schema upgrade, e.g. "char(50)"
    bool inTemplate;         // created with the table (else added by the upgrade)
    ColumnKind kind;         // as the column is created (template type where it has one)
    int width;               // text width in characters as created; 0 for other kinds
    bool trimOnLoad;         // texts: trimmed when loaded into the record
    // The record field of the same name; at most one is set (none for NN and QueryDateTime).
    QString TIssa::*text;
    Money TIssa::*money;
    double TIssa::*real;
    qint32 TIssa::*integer;

    QString qname() const { return QString::fromLatin1(name); }
    // The column's value in the record as a number (money in currency units).
    double numberFrom(const TIssa &issa) const;
    // The value written for the record (not for NN and QueryDateTime): texts cut to the
    // column width, since a longer text would make a server refuse the whole row; small
    // integers held to their range.
    QVariant storedValue(const TIssa &issa) const;
};

// All 45 columns, from NN to USDRate.
const std::vector<HistoryColumn> &historyColumns();
// Case-insensitive look-up; nullptr when the name is not a column.
const HistoryColumn *findHistoryColumn(const QString &name);
// The upgrade list: "NN=counter" ... "USDRate=double".
QStringList historyUpgradeEntries();

extern const char *const kHistoryTable; // "Phones"

// SQL type for an upgrade type text ("counter", "DateTime", "char(n)", "double", "int",
// "smallint") on the engine; raises SdmError for a type it does not know.
QString sqlTypeForUpgrade(HistoryEngine engine, const QString &upgradeType);

// Engine differences in statements and values.
class HistoryDialect
{
public:
    explicit HistoryDialect(HistoryEngine engine) : m_engine(engine) {}
    HistoryEngine engine() const { return m_engine; }

    // Placeholder for a date-time parameter, and the value bound to it (days since 1899-12-30).
    QString dateParam() const;
    QVariant dateValue(double oleDays) const;
    // A stored QueryDateTime back to days since 1899-12-30; NULL gives 0.
    double readDate(const QVariant &value) const;
    // ABS(ROUND(column, 4) - ?) > 0.02, with a rounding the engine accepts for doubles.
    QString roundedDiffers(const QString &column) const;

    // CREATE TABLE of the empty template (15 columns) and the index statements.
    QString createTemplateTable() const;
    QStringList createIndexes() const;

private:
    HistoryEngine m_engine;
};

// A name that may go into SQL as an identifier (letters, digits, underscore).
bool isPlainIdentifier(const QString &name);

} // namespace sdm
