#include "report/AccountListWorkbook.h"

#include "accounts/PhoneSettings.h"
#include "report/XlsxFile.h"
#include "util/SdmError.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <array>
#include <cmath>
#include <unzip.h>
#include <xlsxwriter.h>

namespace sdm {

namespace {

const char *const kSaveWhere = "TfrmSetup.bnSavePhonesToExcelClick";
const char *const kLoadWhere = "TfrmSetup.bnLoadPhonesFromExcelClick";
constexpr int kColumns = 4;
constexpr int kLastColumn = 16384; // "XFD"; longer references only need to stay beyond it

// Roughly what fitting a column to its longest text gives in the default font.
double columnWidth(int longest) { return std::max(8.43, std::min(255, longest + 2) * 1.1); }

void writeText(lxw_worksheet *ws, int row, int col, const QString &text, lxw_format *format)
{
    if (text.isEmpty())
        return;
    const lxw_error e = worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), format);
    if (e != LXW_NO_ERROR)
        throw SdmError(XlsxErrorText(QStringLiteral("Ошибка записи ячейки (%1, %2)").arg(row + 1).arg(col + 1), e));
}

// ---- reading

QString notAWorkbook()
{
    return QStringLiteral("Файл не является книгой Excel в формате .xlsx. Откройте его в Excel и сохраните как "
                          "\"Книга Excel (*.xlsx)\"");
}

// A part's text or shared-string index, resolved once the shared strings are read.
struct CellValue
{
    QString text;
    int sharedIndex = -1;
};

using SheetRow = std::array<CellValue, kColumns>;

struct Relationship
{
    QString type;
    QString target;
};

// One part of the package, inflated as the XML reader asks for it, so that reading stops
// where the rows the list needs end.
class ZipPartDevice : public QIODevice
{
public:
    explicit ZipPartDevice(unzFile zip) : m_zip(zip) { open(QIODevice::ReadOnly); }
    ~ZipPartDevice() override { unzCloseCurrentFile(m_zip); }
    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
        if (n < 0) {
            m_failed = true;
            setErrorString(QStringLiteral("ошибка распаковки %1").arg(n));
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    bool m_failed = false;
};

// The zip package of a workbook and the XML parts in it. minizip is the zip library the
// workbook writer already loads; a second one would clash with its symbols.
class WorkbookPackage
{
public:
    explicit WorkbookPackage(const QString &path) : m_zip(unzOpen64(QFile::encodeName(path).constData()))
    {
        if (!m_zip)
            throw SdmError(notAWorkbook());
    }
    ~WorkbookPackage() { unzClose(m_zip); }
    WorkbookPackage(const WorkbookPackage &) = delete;
    WorkbookPackage &operator=(const WorkbookPackage &) = delete;

    // Part names are compared without regard to case, as the package format wants.
    bool has(const QString &part) { return unzLocateFile(m_zip, part.toUtf8().constData(), 2) == UNZ_OK; }

    // Runs `read` over the part's XML; a part that is missing is no workbook.
    template <typename F>
    void read(const QString &part, F &&read)
    {
        if (!has(part))
            throw SdmError(notAWorkbook());
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            throw SdmError(damaged(part, QStringLiteral("не открывается")));
        ZipPartDevice device(m_zip);
        QXmlStreamReader xml(&device);
        read(xml);
        if (device.failed())
            throw SdmError(damaged(part, device.errorString()));
        if (xml.hasError())
            throw SdmError(damaged(part, xml.errorString()));
    }

    // The relationships of a part, by id (an absent relationships part has none).
    QHash<QString, Relationship> relationships(const QString &part)
    {
        const int slash = part.lastIndexOf(QLatin1Char('/'));
        const QString folder = part.left(slash + 1);
        const QString relsPart = folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
        QHash<QString, Relationship> rels;
        if (!has(relsPart))
            return rels;
        read(relsPart, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
                    continue;
                const QXmlStreamAttributes a = xml.attributes();
                QString target = a.value(QLatin1String("Target")).toString();
                // Targets are relative to the part's folder unless they start at the root.
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QDir::cleanPath(folder + target);
                rels.insert(a.value(QLatin1String("Id")).toString(),
                            {a.value(QLatin1String("Type")).toString(), target});
            }
        });
        return rels;
    }

private:
    static QString damaged(const QString &part, const QString &why)
    {
        return QStringLiteral("Книга Excel повреждена (%1: %2)").arg(part, why);
    }

    unzFile m_zip;
};

QString firstTargetOfType(const QHash<QString, Relationship> &rels, const QString &typeEnd, const QString &fallback)
{
    for (const Relationship &r : rels)
        if (r.type.endsWith(typeEnd))
            return r.target;
    return fallback;
}

// The relationship id of the first sheet in the workbook's tab order.
QString firstSheetId(WorkbookPackage &package, const QString &workbookPart)
{
    QString id;
    package.read(workbookPart, [&](QXmlStreamReader &xml) {
        while (id.isEmpty() && !xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("sheet"))
                continue;
            // The id lives in the relationships namespace, whatever its prefix.
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                    id = a.value().toString();
        }
    });
    if (id.isEmpty())
        throw SdmError(notAWorkbook());
    return id;
}

// The text of a shared or inline string: its runs, without the phonetic guides.
QString readStringItem(QXmlStreamReader &xml)
{
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// A number as a cell shows it in the general format: whole numbers without a fraction,
// others in the shortest form that keeps their value.
QString numberText(const QString &stored)
{
    bool ok = false;
    const double d = stored.toDouble(&ok);
    if (!ok)
        return stored;
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// "B12" -> column 2, row 12; 0 for a part that is missing.
void parseReference(QStringView ref, int *column, int *row)
{
    int c = 0;
    int i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        if (c <= kLastColumn)
            c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
    *column = c;
    *row = ref.mid(i).toInt();
}

CellValue readCell(QXmlStreamReader &xml)
{
    const QString type = xml.attributes().value(QLatin1String("t")).toString();
    CellValue cell;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("c"))
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("is")) {
            cell.text = readStringItem(xml);
        } else if (xml.name() == QLatin1String("v")) {
            const QString v = xml.readElementText();
            if (type == QLatin1String("s")) {
                bool ok = false;
                cell.sharedIndex = v.toInt(&ok);
                if (!ok || cell.sharedIndex < 0)
                    throw SdmError(QStringLiteral("Книга Excel повреждена (ссылка на строку \"%1\")").arg(v));
            } else if (type == QLatin1String("b")) {
                cell.text = v == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type.isEmpty() || type == QLatin1String("n")) {
                cell.text = numberText(v);
            } else {
                cell.text = v; // formula strings, errors, dates
            }
        } else {
            xml.skipCurrentElement(); // formulas and the like
        }
    }
    return cell;
}

// Rows 1..phoneCount of the sheet, columns 1-4; rows the sheet lacks stay empty.
std::vector<SheetRow> readSheet(WorkbookPackage &package, const QString &part, int phoneCount)
{
    std::vector<SheetRow> rows(size_t(std::max(phoneCount, 0)));
    package.read(part, [&](QXmlStreamReader &xml) {
        int rowNumber = 0;
        int column = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("row")) {
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                rowNumber = r.isEmpty() ? rowNumber + 1 : r.toInt();
                column = 0;
                if (rowNumber > phoneCount)
                    return; // nothing below is read
            } else if (xml.name() == QLatin1String("c")) {
                int refColumn = 0;
                int refRow = 0;
                parseReference(xml.attributes().value(QLatin1String("r")), &refColumn, &refRow);
                column = refColumn > 0 ? refColumn : column + 1;
                if (rowNumber < 1 || column > kColumns) {
                    xml.skipCurrentElement();
                    continue;
                }
                rows[size_t(rowNumber - 1)][size_t(column - 1)] = readCell(xml);
            }
        }
    });
    return rows;
}

// Shared strings 0..last; the table may be far longer than what the rows refer to.
QStringList readSharedStrings(WorkbookPackage &package, const QString &part, int last)
{
    QStringList strings;
    if (!package.has(part))
        throw SdmError(QStringLiteral("Книга Excel повреждена (нет таблицы строк %1)").arg(part));
    package.read(part, [&](QXmlStreamReader &xml) {
        while (strings.size() <= last && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                strings << readStringItem(xml);
        }
    });
    if (strings.size() <= last)
        throw SdmError(QStringLiteral("Книга Excel повреждена (нет строки %1 в таблице строк)").arg(last));
    return strings;
}

AccountList readWorkbook(const QString &path, int phoneCount)
{
    WorkbookPackage package(path);
    const QString workbookPart = firstTargetOfType(package.relationships(QString()), QStringLiteral("/officeDocument"),
                                                   QStringLiteral("xl/workbook.xml"));
    const QHash<QString, Relationship> rels = package.relationships(workbookPart);
    const QString sheetId = firstSheetId(package, workbookPart);
    if (!rels.contains(sheetId))
        throw SdmError(notAWorkbook());
    std::vector<SheetRow> rows = readSheet(package, rels.value(sheetId).target, phoneCount);

    int lastShared = -1;
    for (const SheetRow &row : rows)
        for (const CellValue &c : row)
            lastShared = std::max(lastShared, c.sharedIndex);
    if (lastShared >= 0) {
        const QStringList shared = readSharedStrings(
            package, firstTargetOfType(rels, QStringLiteral("/sharedStrings"), QStringLiteral("xl/sharedStrings.xml")),
            lastShared);
        for (SheetRow &row : rows)
            for (CellValue &c : row)
                if (c.sharedIndex >= 0)
                    c.text = shared[c.sharedIndex];
    }

    AccountList list;
    for (const SheetRow &row : rows) {
        if (row[0].text.trimmed().isEmpty())
            break;
        list.rows.push_back(
            AccountListEntry{listField(row[0].text, kListLoginMax), listField(row[1].text, kListPasswordMax),
                             listField(row[2].text, kListAliasMax), listField(row[3].text, kListCodeMax)});
    }
    if (list.rows.empty())
        throw SdmError(QStringLiteral("На первом листе книги нет ни одного телефона: в первой строке не заполнен "
                                      "столбец 1 (логин)"));
    return list;
}

} // namespace

int SaveAccountListWorkbook(const PhoneSettings &phones, const QString &path, const AccountListProgress &progress)
{
    return guarded(kSaveWhere, [&] {
        const std::vector<AccountListEntry> accounts = ExportedAccounts(phones);
        WriteXlsxFile(WithDefaultSuffix(path, AccountListWorkbookSuffix()), [&](lxw_workbook *wb) {
            lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
            lxw_format *text = workbook_add_format(wb);
            if (!ws || !text)
                throw SdmError(QStringLiteral("Не удалось создать лист книги Excel"));
            format_set_num_format(text, "@");
            std::array<int, kColumns> longest{};
            for (size_t r = 0; r < accounts.size(); ++r) {
                const AccountListEntry &e = accounts[r];
                writeText(ws, int(r), 0, e.login, text);
                writeText(ws, int(r), 2, e.alias, text);
                writeText(ws, int(r), 3, e.code, text);
                longest[0] = std::max(longest[0], int(e.login.size()));
                longest[2] = std::max(longest[2], int(e.alias.size()));
                longest[3] = std::max(longest[3], int(e.code.size()));
                if (progress)
                    progress(int(r + 1));
            }
            // The column format keeps what the user types there later as text as well.
            for (int c = 0; c < kColumns; ++c)
                worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), columnWidth(longest[size_t(c)]), text);
        });
        return int(accounts.size());
    });
}

AccountList ReadAccountListWorkbook(const QString &path, int phoneCount)
{
    return guarded(kLoadWhere, [&] { return readWorkbook(path, phoneCount); });
}

int LoadAccountListWorkbook(PhoneSettings &phones, const QString &path, const AccountListProgress &progress)
{
    const AccountList list = ReadAccountListWorkbook(path, phones.PhoneCount());
    return guarded(kLoadWhere, [&] { return ApplyAccountList(phones, list, progress); });
}

} // namespace sdm
