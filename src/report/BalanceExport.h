#pragma once
// The balance table's spreadsheet export: the sheet worked out as data from the records
// (which columns, which cells, how each is marked), then written as an .xlsx workbook.

#include "accounts/Options.h"

#include <QString>
#include <vector>

namespace sdm {

struct AppContext;

// What a cell holds; an Empty cell is not written at all. Date and Time are a DateTime
// shown as only its date or only its time of day.
enum class ExportCellKind : quint8 { Empty, Number, Text, DateTime, Date, Time };

struct ExportCell
{
    ExportCellKind kind = ExportCellKind::Empty;
    double number = 0;        // Number; DateTime, Date and Time as days since 30.12.1899
    QString text;             // Text
    bool twoDecimals = false; // Number shown with the format "0.00"
    bool bold = false;
    bool hasColor = false;
    TColor color = 0; // blue-green-red, when hasColor

    bool isEmpty() const { return kind == ExportCellKind::Empty; }
};

// The identity of a column of the export, in the written order.
enum class ExportColumn : quint8 {
    Group,
    Alias,
    Description,
    UserName,
    Number,
    Balance,
    Balance2,
    Balance3,
    SpendBalance,
    KreditLimit,
    UslugiOn,
    BalanceRUB,
    Currenc,
    ObPlat,
    Average,
    RealAverage,
    BalDelta,
    BalDeltaQuery,
    NoChangeDays,
    TurnOff,
    CalcTurnOff,
    Recomend,
    Expired,
    SMS,
    SMS_USD,
    SMS_RUB,
    Minutes,
    MinAverage,
    MinDelta,
    MinDeltaQuery,
    SpendMin,
    MinSonet,
    MinLocal,
    Internet,
    InternetUSD,
    InternetRUB,
    LicSchet,
    TarifPlan,
    BlockStatus,
    AnyString,
    USDRate,
    QueryDateTime,
};

constexpr int kExportColumnCount = 42;

// Header caption of a column (the table's captions, trailing blanks included).
QString ExportHeader(ExportColumn column);

// A sheet ready to be written: the header row and the data rows, each row one cell per
// header. `columns` names the balance export's columns; a table of texts has none.
struct ExportSheet
{
    std::vector<ExportColumn> columns;
    std::vector<QString> headers;
    std::vector<std::vector<ExportCell>> rows;
};

// The monitored accounts in number order (only the marked ones when `onlyMarked`), one row
// each; columns no row writes a cell in are left out.
ExportSheet BalanceExportSheet(const AppContext &ctx, bool onlyMarked);

// Whether a monitored account has the balance or the turn-off mark.
bool HasMarkedPhones(const AppContext &ctx);

// A table of texts as a sheet (the history window's table): every column is kept, cells
// trimmed, empty ones left out, and a text that is a plain number with "." as the decimal
// point becomes a number so that the spreadsheet can compute with it.
ExportSheet TextTableSheet(const std::vector<QString> &headers, const std::vector<std::vector<QString>> &rows);

// Writes the sheet as an .xlsx workbook with one sheet named `sheetName`: the header row
// bold, numbers as numbers, date-times as dates, colour marks as font colours, columns as
// wide as their longest text. The workbook goes to a temporary file beside `path` that
// replaces `path` only once it is complete, so a failure leaves an existing file as it was.
void WriteXlsx(const ExportSheet &sheet, const QString &path, const QString &sheetName);

} // namespace sdm
