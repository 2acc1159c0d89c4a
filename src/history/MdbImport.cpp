/*
 * Imports a BalanceHistory.mdb found in the working directory into the history table, once per
 * file content. ImportMdbHistoryOnce hashes the file with SHA-256, runs the external export
 * program with the options of mdbExportOptions, parses its CSV output into rows with MdbCsvToRows,
 * and hands them to ImportHistoryRows. That function writes the rows and a record of the file's
 * fingerprint in one transaction, so the same content is not imported a second time. Afterwards
 * the file is renamed. Any failure only produces a line in the error log and a count of 0.
 */
#include "history/MdbImport.h"

#include "history/HistorySql.h"
#include "util/DateTime.h"
#include "util/SdmError.h"
#include "util/TextConv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>

namespace sdm {

namespace {

// One row per imported file, keyed by fingerprint; the table is created on demand inside the
// import transaction.
const char *const kImportsTable = "HistoryImports";

// Splits CSV text into records of fields. A quote opens quoting only at the start of an empty
// field, otherwise it is kept as text. Inside quotes a doubled quote gives one quote. CR, LF and
// CRLF end a record. Example: a,"b""c" followed by LF gives the record [a, b"c].
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false; // inside quotes
    // Lets a line holding only "" or a comma still produce a record, while a truly empty line
    // produces none.
    bool any = false;    // the current record has content
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
            any = true;
        } else if (ch == QLatin1Char(',')) {
            record << field;
            field.clear();
            any = true;
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            // A CRLF pair is consumed as one line break.
            if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            if (any || !field.isEmpty()) {
                record << field;
                records << record;
            }
            record.clear();
            field.clear();
            any = false;
        } else {
            field += ch;
            any = true;
        }
    }
    // A quote still open at the end of the text is an error, not a truncated field.
    if (quoted)
        throw SdmError(QStringLiteral("Незакрытые кавычки в выгрузке истории"));
    // Keeps the last record when the text does not end with a line break.
    if (any || !field.isEmpty()) {
        record << field;
        records << record;
    }
    return records;
}

// Tries the formats in order and returns the first match as an OLE date, or -1 when none matches;
// callers treat a negative value as undated.
double parseDate(const QString &text)
{
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "MM/dd/yy HH:mm:ss", "MM/dd/yy"};
    const QString t = text.trimmed();
    for (const char *f : formats) {
        QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid()) {
            // Qt reads two-digit years as 1900..1999, so years before 1950 move up a century:
            // 03/15/25 becomes 2025, while 03/15/87 stays 1987.
            if (QLatin1String(f).startsWith(QLatin1String("MM/dd/yy")) && dt.date().year() < 1950)
                dt = dt.addYears(100);
            return toOleDate(dt);
        }
    }
    return -1;
}

} // namespace

// Sets the date and date-time output of the export to the first format that parseDate tries, and
// strips binary columns.
QStringList mdbExportOptions()
{
    const QString fmt = QStringLiteral("%Y-%m-%d %H:%M:%S");
    return {QStringLiteral("-D"), fmt, QStringLiteral("-T"), fmt, QStringLiteral("-b"), QStringLiteral("strip")};
}

// The first record is the header. Names that match no history column map to null, and their fields
// are ignored. Every data record must have as many fields as the header. Errors are raised under
// the given label.
MdbRows MdbCsvToRows(const QByteArray &csv)
{
    return guarded("MdbImport.MdbCsvToRows", [&] {
        const QList<QStringList> records = parseCsv(QString::fromUtf8(csv));
        MdbRows out;
        if (records.isEmpty())
            return out;
        const QStringList &header = records.first();
        std::vector<const HistoryColumn *> cols;
        for (const QString &h : header)
            cols.push_back(findHistoryColumn(h.trimmed()));
        // Without a date column no row could be dated, so the whole export is rejected.
        if (std::find_if(cols.begin(), cols.end(),
                         [](const HistoryColumn *c) { return c && c->kind == ColumnKind::DateTime; })
            == cols.end())
            throw SdmError(QStringLiteral("В выгрузке истории нет столбца QueryDateTime"));

        // Reported record numbers are 1-based and count the header, hence r + 1.
        for (int r = 1; r < records.size(); ++r) {
            const QStringList &rec = records.at(r);
            if (rec.size() != header.size())
                throw SdmError(QStringLiteral("Строка %1 выгрузки истории: %2 полей вместо %3")
                                   .arg(r + 1)
                                   .arg(rec.size())
                                   .arg(header.size()));
            HistoryRow row;
            bool dated = false;
            bool numberOk = false;
            for (int i = 0; i < rec.size(); ++i) {
                const HistoryColumn *c = cols[size_t(i)];
                if (!c)
                    continue;
                const QString &v = rec.at(i);
                switch (c->kind) {
                case ColumnKind::Counter: row.NN = strToInt64(v, &numberOk); break;
                case ColumnKind::DateTime:
                    row.QueryDateTime = parseDate(v);
                    dated = row.QueryDateTime >= 0;
                    break;
                case ColumnKind::Text: row.values.*c->text = v; break;
                // Empty or unreadable numbers become 0, and integer columns are truncated. A money
                // pointer takes precedence over a real one, and a real one over an integer one.
                default:
                    if (c->money)
                        row.values.*c->money = Money::fromDouble(strToFloatDef(v, 0));
                    else if (c->real)
                        row.values.*c->real = strToFloatDef(v, 0);
                    else if (c->integer)
                        row.values.*c->integer = int(strToFloatDef(v, 0));
                }
            }
            // Undated rows are only counted, so the caller can report them.
            if (dated)
                out.rows.push_back(std::move(row));
            else
                ++out.skipped;
        }
        // Orders rows by their old counter. The sort is stable, so rows with equal NN, for example
        // all 0 when there is no counter column, keep their file order.
        std::stable_sort(out.rows.begin(), out.rows.end(),
                         [](const HistoryRow &a, const HistoryRow &b) { return a.NN < b.NN; });
        return out;
    });
}

// Returns false without inserting anything when this fingerprint was already imported. Otherwise
// the rows and the import record are committed together.
bool ImportHistoryRows(const HistoryConnection &connection, const MdbRows &rows, const QString &source,
                       const QByteArray &fingerprint, const Clock &clock)
{
    return guarded("MdbImport.ImportHistoryRows", [&] {
        const QSqlDatabase &db = connection.db();
        const HistoryDialect &dialect = connection.dialect();
        SqlTransaction tx(db);
        execSql(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Source VARCHAR(255), Fingerprint VARCHAR(64), "
                                   "RowsImported INTEGER, ImportedAt VARCHAR(32))")
                        .arg(QLatin1String(kImportsTable)));
        QSqlQuery seen = prepareSql(
            db, QStringLiteral("SELECT 1 FROM %1 WHERE Fingerprint = ?").arg(QLatin1String(kImportsTable)));
        execPrepared(seen, {QString::fromLatin1(fingerprint)});
        if (seen.next())
            return false;
        // Releases the check's result before the inserts run on the same connection.
        seen.finish();

        QStringList names, marks;
        std::vector<const HistoryColumn *> cols;
        for (const HistoryColumn &c : historyColumns()) {
            // The counter column is left out, so the database assigns new keys to the imported
            // rows.
            if (c.kind == ColumnKind::Counter)
                continue;
            cols.push_back(&c);
            names << c.qname();
            // The dialect supplies the placeholder and value for the date column, while the other
            // columns use plain parameters.
            marks << (c.kind == ColumnKind::DateTime ? dialect.dateParam() : QStringLiteral("?"));
        }
        QSqlQuery ins = prepareSql(db, QStringLiteral("INSERT INTO Phones (%1) VALUES (%2)")
                                           .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        QVariantList values;
        for (const HistoryRow &row : rows.rows) {
            values.clear();
            for (const HistoryColumn *c : cols)
                values << (c->kind == ColumnKind::DateTime ? dialect.dateValue(row.QueryDateTime)
                                                           : c->storedValue(row.values));
            execPrepared(ins, values);
        }
        QSqlQuery mark = prepareSql(db, QStringLiteral("INSERT INTO %1 (Source, Fingerprint, RowsImported, ImportedAt) "
                                                       "VALUES (?, ?, ?, ?)")
                                            .arg(QLatin1String(kImportsTable)));
        // Keeps the last 255 characters of the path, the end holding the file name, to fit the
        // column.
        execPrepared(mark, {source.right(255), QString::fromLatin1(fingerprint), int(rows.rows.size()),
                            clock.now().toString(Qt::ISODate)});
        tx.commit();
        return true;
    });
}

// Returns the number of rows inserted. It returns 0 when there is no file, when the content was
// already imported, or on any failure, which is logged and never raised.
int ImportMdbHistoryOnce(const HistoryConnection &connection, const QString &workDir, const QString &program,
                         const HistoryHooks &hooks, const Clock &clock)
{
    const QString path = QDir(workDir).filePath(QLatin1String(kHistoryMdbFile));
    if (!QFileInfo::exists(path))
        return 0;
    const QString prefix = QStringLiteral("Импорт истории из %1: ").arg(QLatin1String(kHistoryMdbFile));
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw SdmError(file.errorString());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file))
            throw SdmError(file.errorString());
        file.close();
        // The hex SHA-256 digest is 64 characters, the width of the Fingerprint column.
        const QByteArray fingerprint = hash.result().toHex();

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Forces UTF-8 output, which MdbCsvToRows decodes.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(program, mdbExportOptions() << path << QLatin1String(kHistoryTable));
        if (!p.waitForStarted())
            throw SdmError(
                QStringLiteral("не удалось запустить %1 (пакет mdbtools): %2").arg(program, p.errorString()));
        QByteArray out;
        // Draining standard output while the program runs keeps a full pipe from blocking it. Data
        // left after exit is read below.
        while (p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(1000);
            out += p.readAllStandardOutput();
        }
        out += p.readAllStandardOutput();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw SdmError(QStringLiteral("%1 завершилась с ошибкой: %2")
                               .arg(program, QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));

        const MdbRows rows = MdbCsvToRows(out);
        const bool imported = ImportHistoryRows(connection, rows, path, fingerprint, clock);
        // Reported also when the content had already been imported.
        if (rows.skipped > 0)
            hooks.errorLine(prefix + QStringLiteral("пропущено строк без даты запроса: %1").arg(rows.skipped));
        // The file stays as it was, under a name that is not imported again.
        QString target = path + QStringLiteral(".imported");
        // Picks the first free name: .imported, then .imported.2, .imported.3 and so on. A failed
        // rename is only logged, and the fingerprint check still prevents a second import on the
        // next start.
        for (int i = 2; QFileInfo::exists(target); ++i)
            target = path + QStringLiteral(".imported.%1").arg(i);
        if (!QFile::rename(path, target))
            hooks.errorLine(prefix + QStringLiteral("не удалось переименовать файл в ") + target);
        return imported ? int(rows.rows.size()) : 0;
    } catch (...) {
        hooks.errorLine(prefix + currentExceptionMessage());
        return 0;
    }
}

} // namespace sdm
