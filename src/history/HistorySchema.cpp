#include "history/HistorySchema.h"

#include "util/DateTime.h"
#include "util/SdmError.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace sdm {

const char *const kHistoryTable = "Phones";

namespace {

using K = ColumnKind;

HistoryColumn textCol(const char *n, const char *t, bool tpl, int width, QString TIssa::*f, bool trim = true)
{
    return {n, t, tpl, K::Text, width, trim, f, nullptr, nullptr, nullptr};
}
HistoryColumn moneyCol(const char *n, bool tpl, Money TIssa::*f)
{
    return {n, "double", tpl, K::Double, 0, false, nullptr, f, nullptr, nullptr};
}
HistoryColumn realCol(const char *n, bool tpl, double TIssa::*f)
{
    return {n, "double", tpl, K::Double, 0, false, nullptr, nullptr, f, nullptr};
}
HistoryColumn intCol(const char *n, const char *t, bool tpl, K kind, qint32 TIssa::*f)
{
    return {n, t, tpl, kind, 0, false, nullptr, nullptr, nullptr, f};
}

std::vector<HistoryColumn> buildColumns()
{
    return {
        {"NN", "counter", true, K::Counter, 0, false, nullptr, nullptr, nullptr, nullptr},
        {"QueryDateTime", "DateTime", true, K::DateTime, 0, false, nullptr, nullptr, nullptr, nullptr},
        textCol("LicSchet", "char(50)", true, 50, &TIssa::LicSchet),
        textCol("Contract", "char(50)", false, 50, &TIssa::Contract),
        textCol("PhoneNumber", "char(50)", true, 150, &TIssa::PhoneNumber),
        textCol("PhoneReal", "char(50)", false, 50, &TIssa::PhoneReal),
        textCol("UserName", "char(50)", true, 255, &TIssa::UserName),
        textCol("TarifPlan", "char(50)", false, 50, &TIssa::TarifPlan),
        textCol("BlockStatus", "char(50)", false, 50, &TIssa::BlockStatus),
        textCol("AnyString", "char(250)", false, 250, &TIssa::AnyString),
        moneyCol("Balance", true, &TIssa::Balance),
        moneyCol("Balance2", false, &TIssa::Balance2),
        moneyCol("Balance3", false, &TIssa::Balance3),
        moneyCol("SpendBalance", false, &TIssa::SpendBalance),
        moneyCol("KreditLimit", false, &TIssa::KreditLimit),
        textCol("UslugiOn", "char(25)", false, 25, &TIssa::UslugiOn, false),
        realCol("BalanceRUB", false, &TIssa::BalanceRUB),
        realCol("ObPlat", true, &TIssa::ObPlat),
        textCol("Currenc", "char(15)", false, 15, &TIssa::Currenc, false),
        realCol("BalDelta", true, &TIssa::BalDelta),
        realCol("BalDeltaQuery", false, &TIssa::BalDeltaQuery),
        intCol("NoChangeDays", "int", false, K::Integer, &TIssa::NoChangeDays),
        realCol("MinDelta", false, &TIssa::MinDelta),
        realCol("MinDeltaQuery", false, &TIssa::MinDeltaQuery),
        realCol("Average", true, &TIssa::Average),
        realCol("RealAverage", false, &TIssa::RealAverage),
        intCol("TurnOff", "int", true, K::Integer, &TIssa::TurnOff),
        textCol("TurnOffStr", "char(50)", false, 50, &TIssa::TurnOffStr),
        intCol("CalcTurnOff", "int", false, K::Integer, &TIssa::CalcTurnOff),
        intCol("JeansExpired", "smallint", true, K::Integer, &TIssa::JeansExpired),
        textCol("BeeExpired", "char(50)", false, 50, &TIssa::BeeExpired),
        realCol("Recomend", true, &TIssa::Recomend),
        intCol("SMS", "smallint", true, K::Integer, &TIssa::SMS),
        realCol("SMS_USD", false, &TIssa::SMS_USD),
        realCol("SMS_RUB", false, &TIssa::SMS_RUB),
        intCol("Minutes", "smallint", true, K::Integer, &TIssa::Minutes),
        realCol("MinAverage", false, &TIssa::MinAverage),
        intCol("Seconds", "smallint", false, K::SmallInt, &TIssa::Seconds),
        realCol("SpendMin", false, &TIssa::SpendMin),
        realCol("MinSonet", false, &TIssa::MinSonet),
        realCol("MinLocal", false, &TIssa::MinLocal),
        realCol("Internet", false, &TIssa::Internet),
        realCol("InternetUSD", false, &TIssa::InternetUSD),
        realCol("InternetRUB", false, &TIssa::InternetRUB),
        realCol("USDRate", true, &TIssa::USDRate),
    };
}

QString createdType(HistoryEngine engine, const HistoryColumn &c)
{
    const bool pg = engine == HistoryEngine::PostgreSQL;
    switch (c.kind) {
    case K::Counter:
        return pg ? QStringLiteral("SERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case K::DateTime: return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("REAL");
    case K::Text: return QStringLiteral("VARCHAR(%1)").arg(c.width);
    case K::Double: return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case K::Integer: return QStringLiteral("INTEGER");
    case K::SmallInt: return QStringLiteral("SMALLINT");
    }
    return {};
}

} // namespace

double HistoryColumn::numberFrom(const TIssa &issa) const
{
    if (money)
        return (issa.*money).toDouble();
    if (real)
        return issa.*real;
    if (integer)
        return double(issa.*integer);
    return 0;
}

QVariant HistoryColumn::storedValue(const TIssa &issa) const
{
    switch (kind) {
    case ColumnKind::Text: return (issa.*text).left(width);
    case ColumnKind::SmallInt: return qBound(-32768, issa.*integer, 32767);
    case ColumnKind::Integer: return issa.*integer;
    case ColumnKind::Double: return numberFrom(issa);
    default: return {};
    }
}

const std::vector<HistoryColumn> &historyColumns()
{
    static const std::vector<HistoryColumn> columns = buildColumns();
    return columns;
}

const HistoryColumn *findHistoryColumn(const QString &name)
{
    for (const HistoryColumn &c : historyColumns())
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList historyUpgradeEntries()
{
    QStringList entries;
    for (const HistoryColumn &c : historyColumns())
        entries << QStringLiteral("%1=%2").arg(QLatin1String(c.name), QLatin1String(c.upgradeType));
    return entries;
}

QString sqlTypeForUpgrade(HistoryEngine engine, const QString &upgradeType)
{
    const bool pg = engine == HistoryEngine::PostgreSQL;
    const QString t = upgradeType.trimmed().toLower();
    if (t == QLatin1String("counter")) {
        // SQLite cannot add a key column to an existing table; only a table created
        // elsewhere could lack NN, and rows without a row number would break every query.
        if (!pg)
            throw SdmError(QStringLiteral("Столбец-счётчик нельзя добавить в существующую таблицу SQLite"));
        return QStringLiteral("SERIAL");
    }
    if (t == QLatin1String("datetime"))
        return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("REAL");
    if (t == QLatin1String("double"))
        return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    if (t == QLatin1String("int"))
        return QStringLiteral("INTEGER");
    if (t == QLatin1String("smallint"))
        return QStringLiteral("SMALLINT");
    static const QRegularExpression charRe(QStringLiteral("^char\\((\\d{1,4})\\)$"));
    const auto m = charRe.match(t);
    if (m.hasMatch())
        return QStringLiteral("VARCHAR(%1)").arg(m.captured(1));
    throw SdmError(QStringLiteral("Неизвестный тип столбца: ") + upgradeType);
}

QString HistoryDialect::dateParam() const
{
    // Bound as local wall-clock text: a QDateTime would travel as UTC and shift the
    // stored local time by the session's zone.
    return m_engine == HistoryEngine::PostgreSQL ? QStringLiteral("CAST(? AS TIMESTAMP)") : QStringLiteral("?");
}

QVariant HistoryDialect::dateValue(double oleDays) const
{
    if (m_engine == HistoryEngine::PostgreSQL)
        return fromOleDate(oleDays).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    return oleDays;
}

double HistoryDialect::readDate(const QVariant &value) const
{
    if (value.isNull() || !value.isValid())
        return 0;
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QString) {
        QDateTime dt = value.typeId() == QMetaType::QDateTime
                           ? value.toDateTime()
                           : QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        // The column holds local wall-clock time without a zone: take it as written.
        return toOleDate(QDateTime(dt.date(), dt.time()));
    }
    return value.toDouble();
}

QString HistoryDialect::roundedDiffers(const QString &column) const
{
    if (m_engine == HistoryEngine::PostgreSQL)
        return QStringLiteral("ABS(ROUND(CAST(%1 AS NUMERIC), 4) - CAST(? AS NUMERIC)) > 0.02").arg(column);
    return QStringLiteral("ABS(ROUND(%1, 4) - ?) > 0.02").arg(column);
}

QString HistoryDialect::createTemplateTable() const
{
    QStringList cols;
    for (const HistoryColumn &c : historyColumns())
        if (c.inTemplate)
            cols << QLatin1String(c.name) + QLatin1Char(' ') + createdType(m_engine, c);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(kHistoryTable), cols.join(QStringLiteral(", ")));
}

QStringList HistoryDialect::createIndexes() const
{
    // NN is the primary key. The per-account look-ups go newest first either by NN (newest
    // row, days without change) or by QueryDateTime (day change, averages): one index each.
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS PhoneNumber ON Phones (PhoneNumber, NN)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS PhoneNumberDate ON Phones (PhoneNumber, QueryDateTime)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS QueryDateTime ON Phones (QueryDateTime)"),
    };
}

bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

} // namespace sdm
