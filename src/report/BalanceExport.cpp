/*
 * Builds the balance spreadsheet from the account records and writes any ExportSheet as an .xlsx
 * workbook through libxlsxwriter. BalanceExportSheet walks accounts 1..PhoneCount, skips
 * unmonitored ones (and unmarked ones when onlyMarked), and turns each into a full row of
 * kExportColumnCount cells via exportRow. It then drops every column in which no row has a cell,
 * so columns, headers and row cells stay aligned. TextTableSheet builds the same structure from
 * plain texts. WriteXlsx hands the sheet to fillWorksheet inside WriteXlsxFile's workbook
 * callback; fillWorksheet uses one FormatCache per sheet. Both BalanceExportSheet and WriteXlsx
 * run under guarded with kWhere.
 */
#include "report/BalanceExport.h"

#include "accounts/DisplayFormat.h"
#include "accounts/Issa.h"
#include "accounts/PhoneSettings.h"
#include "app/AppContext.h"
#include "report/XlsxFile.h"
#include "util/SdmError.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

namespace sdm {

namespace {

// Context label that BalanceExportSheet and WriteXlsx pass to guarded.
const char *const kWhere = "SaveIssaToExcel.SaveInfoToExcel";
// In the blue-green-red TColor layout the low byte is red, so xlsxColor turns 255 into 0xFF0000.
constexpr TColor kMarkRed = 255;

// Scales, rounds half away from zero, then scales back: roundTo(12.3456, 2) gives 1234.56, then
// 1235, then 12.35.
double roundTo(double x, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(x * scale) / scale;
}

// An empty text stays an Empty cell, so it is not written and does not by itself keep its column
// in the sheet.
ExportCell textCell(const QString &text)
{
    ExportCell c;
    if (!text.isEmpty()) {
        c.kind = ExportCellKind::Text;
        c.text = text;
    }
    return c;
}

// A money or rate value rounded to two decimals, written when the value is not 0.
ExportCell moneyCell(double x)
{
    ExportCell c;
    if (x != 0) {
        c.kind = ExportCellKind::Number;
        c.number = roundTo(x, 2);
        c.twoDecimals = true;
    }
    return c;
}

// A zero counts as no value, so a zero count never appears as a cell.
ExportCell integerCell(qint32 x)
{
    ExportCell c;
    if (x != 0) {
        c.kind = ExportCellKind::Number;
        c.number = x;
    }
    return c;
}

// "%.4f" without trailing zeros, as text; "0" is not written.
ExportCell fourDecimalsText(double x)
{
    // The result is compared with "0" so that a zero value leaves the cell empty rather than
    // writing a zero text.
    const QString s = trimFractionZeros(QString::number(x, 'f', 4));
    return s == QLatin1String("0") ? ExportCell() : textCell(s);
}

// Only a cell that will be written takes the mark colour, so a mark never turns an empty cell into
// a written one.
ExportCell redWhen(ExportCell c, bool mark)
{
    if (mark && !c.isEmpty()) {
        c.hasColor = true;
        c.color = kMarkRed;
    }
    return c;
}

// Seconds are padded to two digits and shown only when nonzero: 5 minutes 7 seconds gives "5:07",
// 5 minutes 0 seconds gives "5".
QString minutesText(const TIssa &issa)
{
    QString s = QString::number(issa.Minutes);
    if (issa.Seconds != 0)
        s += QStringLiteral(":%1").arg(issa.Seconds, 2, 10, QLatin1Char('0'));
    return s;
}

// A nonzero JeansExpired takes precedence; otherwise the trimmed BeeExpired text is used.
QString expiredText(const TIssa &issa)
{
    return issa.JeansExpired != 0 ? QString::number(issa.JeansExpired) : issa.BeeExpired.trimmed();
}

// Fills every column for account n, indexed by ExportColumn; the caller later drops unused
// columns. ctx.issas is indexed with the same 1-based n as ctx.phones.
std::vector<ExportCell> exportRow(const AppContext &ctx, int n, const GlobalMarkOptions &marks)
{
    const TPhoneSetting &setting = ctx.phones.row(n);
    const TIssa &issa = ctx.issas[n];
    const bool markBalance = ctx.phones.NeedMarkBalance(n, issa, marks);
    const bool markTurnOff = ctx.phones.NeedMarkTurnOff(n, issa, marks);

    std::vector<ExportCell> row(kExportColumnCount);
    auto at = [&](ExportColumn c) -> ExportCell & { return row[size_t(c)]; };

    ExportCell group = textCell(setting.ExSetup.Indication.trimmed());
    // The group text carries its indication colour only when it is written.
    group.hasColor = !group.isEmpty();
    group.color = setting.ExSetup.IndicColor;
    at(ExportColumn::Group) = group;
    at(ExportColumn::Alias) = textCell(setting.Alias.trimmed());
    at(ExportColumn::Description) = textCell(setting.ExSetup.PhoneDescription.trimmed());
    at(ExportColumn::UserName) = textCell(issa.UserName.trimmed());
    // A never-queried record has no number of its own yet; the settings know it.
    const QString number = issa.PhoneReal.trimmed().isEmpty() && issa.PhoneNumber.trimmed().isEmpty()
                               ? phoneDisplay(QString(), setting.Number)
                               : phoneDisplay(issa.PhoneReal, issa.PhoneNumber);
    at(ExportColumn::Number) = textCell(number);

    // A written balance is always bold and also red when the balance mark applies.
    ExportCell balance = moneyCell(issa.Balance.toDouble());
    balance.bold = !balance.isEmpty();
    at(ExportColumn::Balance) = redWhen(balance, markBalance);
    at(ExportColumn::Balance2) = moneyCell(issa.Balance2.toDouble());
    at(ExportColumn::Balance3) = moneyCell(issa.Balance3.toDouble());
    at(ExportColumn::SpendBalance) = fourDecimalsText(issa.SpendBalance.toDouble());
    at(ExportColumn::KreditLimit) = fourDecimalsText(issa.KreditLimit.toDouble());
    at(ExportColumn::UslugiOn) = textCell(issa.UslugiOn.trimmed());
    at(ExportColumn::BalanceRUB) = moneyCell(issa.BalanceRUB);
    at(ExportColumn::Currenc) = textCell(issa.Currenc);
    at(ExportColumn::ObPlat) = moneyCell(issa.ObPlat);
    at(ExportColumn::Average) = moneyCell(issa.Average);
    at(ExportColumn::RealAverage) = moneyCell(issa.RealAverage);
    at(ExportColumn::BalDelta) = moneyCell(issa.BalDelta);
    at(ExportColumn::BalDeltaQuery) = moneyCell(issa.BalDeltaQuery);
    at(ExportColumn::NoChangeDays) = integerCell(issa.NoChangeDays);
    // Both turn-off columns use the same turn-off mark.
    at(ExportColumn::TurnOff) = redWhen(integerCell(issa.TurnOff), markTurnOff);
    at(ExportColumn::CalcTurnOff) = redWhen(integerCell(issa.CalcTurnOff), markTurnOff);
    at(ExportColumn::Recomend) = moneyCell(issa.Recomend);
    const QString expired = expiredText(issa);
    // An expiry of "0" leaves the cell empty.
    if (expired != QLatin1String("0"))
        at(ExportColumn::Expired) = textCell(expired);
    at(ExportColumn::SMS) = integerCell(issa.SMS);
    at(ExportColumn::SMS_USD) = moneyCell(issa.SMS_USD);
    at(ExportColumn::SMS_RUB) = moneyCell(issa.SMS_RUB);
    const QString minutes = minutesText(issa);
    // A zero duration leaves the Minutes cell empty.
    if (minutes != QLatin1String("0:00") && minutes != QLatin1String("0"))
        at(ExportColumn::Minutes) = textCell(minutes);
    at(ExportColumn::MinAverage) = textCell(minuteForm(issa.MinAverage));
    at(ExportColumn::MinDelta) = moneyCell(issa.MinDelta);
    at(ExportColumn::MinDeltaQuery) = moneyCell(issa.MinDeltaQuery);
    at(ExportColumn::SpendMin) = textCell(minuteForm(issa.SpendMin));
    at(ExportColumn::MinSonet) = textCell(minuteForm(issa.MinSonet));
    at(ExportColumn::MinLocal) = textCell(minuteForm(issa.MinLocal));
    // When Internet is -3 the cell holds a fixed text instead of a number.
    at(ExportColumn::Internet)
        = issa.Internet == -3 ? textCell(QStringLiteral("неограничено")) : moneyCell(issa.Internet);
    at(ExportColumn::InternetUSD) = moneyCell(issa.InternetUSD);
    at(ExportColumn::InternetRUB) = moneyCell(issa.InternetRUB);
    at(ExportColumn::LicSchet) = textCell(issa.LicSchet.trimmed());
    at(ExportColumn::TarifPlan) = textCell(issa.TarifPlan.trimmed());
    at(ExportColumn::BlockStatus) = textCell(issa.BlockStatus.trimmed());
    at(ExportColumn::AnyString) = textCell(issa.AnyString.trimmed());
    // The rate is rounded to four decimals and written without the "0.00" format, unlike
    // moneyCell's two-decimal values.
    if (issa.USDRate != 0) {
        ExportCell &rate = at(ExportColumn::USDRate);
        rate.kind = ExportCellKind::Number;
        rate.number = roundTo(issa.USDRate, 4);
    }
    // Written as a DateTime even when LastQueryTime is 0, which shows as 30.12.1899. This keeps
    // the column in the sheet whenever there is at least one row.
    ExportCell &queried = at(ExportColumn::QueryDateTime);
    queried.kind = ExportCellKind::DateTime;
    queried.number = issa.LastQueryTime;
    return row;
}

} // namespace

QString ExportHeader(ExportColumn column)
{
    // Indexed directly by the ExportColumn value, so the order here must match the enum. The
    // trailing blanks in some captions add to the header width in fillWorksheet.
    static const char *const headers[kExportColumnCount] = {
        "Группа",
        "Псевдоним",
        "Описание",
        "Имя",
        "Номер",
        "Баланс      ",
        "Баланс 2    ",
        "Баланс 3    ",
        "Израсходовано",
        "Кредитный лимит",
        "Услуги",
        "Баланс (р.)   ",
        "Валюта",
        "Обещ. плат.",
        "$/день(И)",
        "$/день(Р)",
        "Delta (день)",
        "Delta (запрос)",
        "Дней без изм.",
        "Откл.",
        "Откл.(Р)",
        "Рекоменд.",
        "Истекает",
        "SMS",
        "SMS ($)",
        "SMS(р.)",
        "Минут",
        "Мин/день",
        "Delta Min (день)",
        "Delta Min (запрос)",
        "Израсход.",
        "Сонет-Сонет",
        "Местн. трафик",
        "Инт. трафик",
        "Инт. ($)",
        "Инт. (р.)",
        "Л/Счет",
        "Тариф. план",
        "Статус блок.",
        "Произв.текст",
        "Курс USD",
        "Время запроса",
    };
    return QString::fromUtf8(headers[size_t(column)]);
}

bool HasMarkedPhones(const AppContext &ctx)
{
    // Uses the same test as the onlyMarked filter in BalanceExportSheet, so true here means a
    // marked-only export has at least one row.
    const GlobalMarkOptions marks = GlobalMarks(ctx.options);
    for (int n = 1; n <= ctx.phones.PhoneCount(); ++n)
        if (ctx.phones.MonitorPhoneEnabled(n) && ctx.phones.NeedMark(n, ctx.issas[n], marks))
            return true;
    return false;
}

ExportSheet BalanceExportSheet(const AppContext &ctx, bool onlyMarked)
{
    return guarded(kWhere, [&] {
        const GlobalMarkOptions marks = GlobalMarks(ctx.options);
        std::vector<std::vector<ExportCell>> full;
        for (int n = 1; n <= ctx.phones.PhoneCount(); ++n) {
            if (!ctx.phones.MonitorPhoneEnabled(n) || (onlyMarked && !ctx.phones.NeedMark(n, ctx.issas[n], marks)))
                continue;
            full.push_back(exportRow(ctx, n, marks));
        }

        ExportSheet sheet;
        std::vector<size_t> used;
        // A column is kept when at least one row has a non-empty cell in it. With no rows every
        // column is dropped, so the sheet has no headers.
        for (size_t c = 0; c < size_t(kExportColumnCount); ++c) {
            const bool any = std::any_of(full.begin(), full.end(),
                                         [c](const std::vector<ExportCell> &r) { return !r[c].isEmpty(); });
            if (!any)
                continue;
            used.push_back(c);
            sheet.columns.push_back(ExportColumn(c));
            sheet.headers.push_back(ExportHeader(ExportColumn(c)));
        }
        // `used` maps each kept position back to its full index, so every row gets exactly the
        // kept columns in header order.
        for (const std::vector<ExportCell> &r : full) {
            std::vector<ExportCell> kept;
            kept.reserve(used.size());
            for (size_t c : used)
                kept.push_back(r[c]);
            sheet.rows.push_back(std::move(kept));
        }
        return sheet;
    });
}

ExportSheet TextTableSheet(const std::vector<QString> &headers, const std::vector<std::vector<QString>> &rows)
{
    // Accepts an optional minus, digits and an optional dot fraction; "1,5", "+3", ".5" and "1e5"
    // stay text.
    static const QRegularExpression plainNumber(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    ExportSheet sheet;
    sheet.headers = headers;
    for (const std::vector<QString> &texts : rows) {
        // A row shorter than the headers keeps Empty cells at its end; texts beyond the header
        // count are ignored.
        std::vector<ExportCell> row(headers.size());
        for (size_t c = 0; c < headers.size() && c < texts.size(); ++c) {
            const QString t = texts[c].trimmed();
            if (plainNumber.match(t).hasMatch()) {
                row[c].kind = ExportCellKind::Number;
                row[c].number = t.toDouble();
            } else {
                row[c] = textCell(t);
            }
        }
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

namespace {

// libxlsxwriter wants 0xRRGGBB, and takes 0 for "no colour": black has its own value.
lxw_color_t xlsxColor(TColor c)
{
    // Swaps the low and high bytes: blue-green-red 0x0000FF becomes 0xFF0000.
    const lxw_color_t rgb
        = lxw_color_t(c & 0xFF) << 16 | lxw_color_t((c >> 8) & 0xFF) << 8 | lxw_color_t((c >> 16) & 0xFF);
    // Black would come out as 0, which the library reads as no colour, so it is given
    // LXW_COLOR_BLACK instead.
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : rgb;
}

// The number format of a date cell, also its shown width.
const char *dateFormat(ExportCellKind kind)
{
    switch (kind) {
    case ExportCellKind::Date: return "dd.mm.yyyy";
    case ExportCellKind::Time: return "hh:mm:ss";
    default: return "dd.mm.yyyy hh:mm:ss";
    }
}

// The text a cell shows, for the column width.
QString shownText(const ExportCell &c)
{
    switch (c.kind) {
    case ExportCellKind::Text: return c.text;
    case ExportCellKind::Number:
        // 'g' with 15 significant digits drops a useless fraction, so 42.0 measures as "42".
        return c.twoDecimals ? QString::number(c.number, 'f', 2) : QString::number(c.number, 'g', 15);
    case ExportCellKind::DateTime:
    case ExportCellKind::Date:
    // A date cell is measured by its format string, for example 19 characters for "dd.mm.yyyy
    // hh:mm:ss".
    case ExportCellKind::Time: return QString::fromLatin1(dateFormat(c.kind));
    case ExportCellKind::Empty: break;
    }
    return QString();
}

[[noreturn]] void fail(const QString &what, lxw_error error) { throw SdmError(XlsxErrorText(what, error)); }

// Formats are owned by the workbook; one per distinct look of a cell.
class FormatCache
{
public:
    explicit FormatCache(lxw_workbook *wb) : m_wb(wb) {}

    // Searches the cached formats linearly by kind, decimals, boldness and colour, creating and
    // configuring a workbook format only for an unseen combination. Header cells are always bold.
    lxw_format *get(const ExportCell &c, bool header)
    {
        // Colour 0 in the key means no colour. xlsxColor never returns 0, so coloured and
        // uncoloured keys never collide.
        const Key key{c.kind, c.twoDecimals, c.bold || header, c.hasColor ? xlsxColor(c.color) : 0};
        for (const auto &[k, f] : m_formats)
            if (k == key)
                return f;
        lxw_format *f = workbook_add_format(m_wb);
        if (!f)
            throw SdmError(QStringLiteral("Не удалось создать формат ячейки"));
        if (key.bold)
            format_set_bold(f);
        if (key.color != 0)
            format_set_font_color(f, key.color);
        // A date-like kind takes its date format ahead of twoDecimals.
        if (key.kind == ExportCellKind::DateTime || key.kind == ExportCellKind::Date
            || key.kind == ExportCellKind::Time)
            format_set_num_format(f, dateFormat(key.kind));
        else if (key.twoDecimals)
            format_set_num_format(f, "0.00");
        m_formats.emplace_back(key, f);
        return f;
    }

private:
    struct Key
    {
        ExportCellKind kind;
        bool twoDecimals;
        bool bold;
        lxw_color_t color;
        bool operator==(const Key &o) const
        {
            return kind == o.kind && twoDecimals == o.twoDecimals && bold == o.bold && color == o.color;
        }
    };
    lxw_workbook *m_wb;
    std::vector<std::pair<Key, lxw_format *>> m_formats;
};

void fillWorksheet(lxw_workbook *wb, lxw_worksheet *ws, const ExportSheet &sheet)
{
    FormatCache formats(wb);
    std::vector<int> widths;
    // Each width starts at the header's length in UTF-16 code units and grows with the longest
    // shown cell text.
    for (const QString &h : sheet.headers)
        widths.push_back(int(h.size()));

    ExportCell headerCell;
    headerCell.kind = ExportCellKind::Text;
    for (size_t c = 0; c < sheet.headers.size(); ++c) {
        const lxw_error e = worksheet_write_string(ws, 0, lxw_col_t(c), sheet.headers[c].toUtf8().constData(),
                                                   formats.get(headerCell, true));
        if (e != LXW_NO_ERROR)
            fail(QStringLiteral("Ошибка записи заголовка \"%1\"").arg(sheet.headers[c]), e);
    }
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        const std::vector<ExportCell> &row = sheet.rows[r];
        // Cells beyond the header count are not written, so a longer row cannot spill past the
        // header row.
        for (size_t c = 0; c < row.size() && c < sheet.headers.size(); ++c) {
            const ExportCell &cell = row[c];
            if (cell.isEmpty())
                continue;
            // The header occupies sheet row 0, so data row r goes to sheet row r + 1. The error
            // text reports r + 2 and c + 1 as the 1-based row and column a spreadsheet shows.
            const lxw_row_t xr = lxw_row_t(r + 1);
            const lxw_col_t xc = lxw_col_t(c);
            lxw_format *f = formats.get(cell, false);
            lxw_error e = LXW_NO_ERROR;
            if (cell.kind == ExportCellKind::Text)
                e = worksheet_write_string(ws, xr, xc, cell.text.toUtf8().constData(), f);
            else
                e = worksheet_write_number(ws, xr, xc, cell.number, f);
            if (e != LXW_NO_ERROR)
                fail(QStringLiteral("Ошибка записи ячейки (%1, %2)").arg(r + 2).arg(c + 1), e);
            // Only written cells widen a column; empty ones leave the header width in place.
            widths[c] = std::max(widths[c], int(shownText(cell).size()));
        }
    }
    // Roughly what fitting a column to its longest text gives in the default font.
    for (size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::min(255, widths[c] + 2) * 1.1, nullptr);
}

} // namespace

void WriteXlsx(const ExportSheet &sheet, const QString &path, const QString &sheetName)
{
    guarded(kWhere, [&] {
        // The worksheet exists only inside WriteXlsxFile's callback, so the sheet is filled there.
        // Any SdmError thrown inside passes out through guarded.
        WriteXlsxFile(path, [&](lxw_workbook *wb) {
            lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName.toUtf8().constData());
            // A null worksheet, which occurs when the sheet name is refused, is raised as an error
            // naming the sheet.
            if (!ws)
                throw SdmError(QStringLiteral("Недопустимое имя листа \"%1\"").arg(sheetName));
            fillWorksheet(wb, ws, sheet);
        });
    });
}

} // namespace sdm
