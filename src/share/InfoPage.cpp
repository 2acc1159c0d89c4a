/*
 * Builds the information page as HTML text from a snapshot of the accounts, and builds the log-in
 * form. InfoPageSnapshot copies each monitored account's record, setting and mark flags out of the
 * application context. WWW_InfoPage then takes the columns from SetupColumns and appends the page
 * header, the column headers, one row per account with an optional sum row, and the footer into
 * one QStringList, joined with "\r\n". Every data cell's text comes from cellText, which escapes
 * free text and, for accounts never queried, shows a placeholder or leaves the cell empty.
 * SetupColumns, WWW_InfoPage and the Add* builders run inside guarded under their own names.
 */
#include "share/InfoPage.h"

#include "accounts/DisplayFormat.h"
#include "accounts/PhoneSettings.h"
#include "app/AppContext.h"
#include "util/DateTime.h"
#include "util/SdmError.h"

#include <algorithm>

namespace sdm {
namespace {

// Indentation for the cell lines, so each sits under its row in the generated markup.
const QString kSix = QStringLiteral("      ");
// The page declares windows-1251, so the text must reach the client in that encoding and not as
// UTF-8.
const QString kXmlProlog = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>");

// The page's own order, classes and headers; the visibility rule is the table's.
struct PageColumn
{
    // The column of the balance table that this page entry shows.
    Col col;
    // CSS class of the header cell; p_n, p_b and p_r are each given a colour in AddPageHeader.
    const char *cls;
    // Header caption as UTF-8 bytes, which AddTableHeaders decodes with fromUtf8.
    const char *header;
};

// The order of this list is the order of the columns on the page. A column not listed here, such
// as UslugiOn, MinSonet or MinLocal, can never appear, because SetupColumns keeps only listed
// columns.
const std::vector<PageColumn> kPageColumns = {
    {Col::NN, "p_n", "NN"},
    {Col::Indication, "p_n", "Группа"},
    {Col::Alias, "p_n", "Псевдоним"},
    {Col::PhoneDescr, "p_n", "Описание"},
    {Col::UserName, "p_n", "Имя"},
    {Col::PhoneNum, "p_n", "Номер"},
    {Col::Balance, "p_b", "Баланс"},
    {Col::Balance2, "p_b", "Баланс2"},
    {Col::Balance3, "p_b", "Баланс3"},
    {Col::SpendBalance, "p_b", "Израсходовано"},
    {Col::KreditLimit, "p_b", "Кредитный лимит"},
    {Col::ObPlat, "p_n", "Обещ. платеж"},
    {Col::Currenc, "p_n", "Валюта"},
    {Col::Average, "p_n", "$/День(И)"},
    {Col::RealAverage, "p_r", "$/День(Р)"},
    {Col::BalDelta, "p_r", "Delta (день)"},
    {Col::BalDeltaQuery, "p_r", "Delta (запрос)"},
    {Col::NoChangeDays, "p_r", "Дней без изм."},
    {Col::TurnOff, "p_n", "Откл."},
    {Col::CalcTurnOff, "p_r", "Откл (Р)"},
    {Col::Recomend, "p_n", "Рекоменд."},
    {Col::SMS, "p_n", "SMS"},
    {Col::Min, "p_n", "Минут"},
    {Col::MinAverage, "p_r", "Мин / день"},
    {Col::MinDelta, "p_r", "Delta Min (день)"},
    {Col::MinDeltaQuery, "p_r", "Delta Min (запрос)"},
    {Col::SpendMin, "p_n", "Израсход."},
    {Col::Internet, "p_n", "Инт. трафик"},
    {Col::BalExpired, "p_n", "Истекает"},
    {Col::LicSchet, "p_n", "Л/Счет"},
    {Col::TarifPlan, "p_n", "Тариф. план"},
    {Col::BlockStatus, "p_n", "Статус блок."},
    {Col::AnyString, "p_n", "Произв. текст"},
    {Col::USDRate, "p_n", "Внутр. курс"},
    {Col::LastQueryTime, "p_n", "Время запроса"},
};

// Linear search of kPageColumns. A column not in the list throws SdmError naming the column's id.
// Callers pass columns from SetupColumns, which are all listed.
const PageColumn &pageColumn(Col col)
{
    for (const PageColumn &c : kPageColumns) {
        if (c.col == col)
            return c;
    }
    throw SdmError(QStringLiteral("no page column ") + QString::fromLatin1(balanceColumn(col).id));
}

// Element id of a column's cells. Currenc is renamed to "Currency" and every other column keeps
// the balance table's id, which the #Balance-style selectors in AddPageHeader rely on.
QString pageId(Col col)
{
    return col == Col::Currenc ? QStringLiteral("Currency") : QString::fromLatin1(balanceColumn(col).id);
}

QString esc(const QString &s) { return s.toHtmlEscaped(); }

// Formatted money, except that a result of exactly "0" becomes empty, so nothing spent shows as an
// empty cell.
QString spendText(double v, int digits)
{
    const QString s = formatMoney(v, digits);
    return s == QLatin1String("0") ? QString() : s;
}

// The pair "\r\n" is replaced first so that it becomes one space and not two. Any lone CR or LF
// left then becomes a space, so "a\r\nb\nc" turns into "a b c".
QString oneLine(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// The cell's text, already safe to insert into the page.
QString cellText(Col col, const InfoPageAccount &a, int digits)
{
    // An account counts as never queried when LastQueryTime is 0. In that case dashed shows
    // neverQueriedText and blank shows nothing. So a never-queried account shows the placeholder
    // under Balance but an empty SMS cell.
    const TIssa &i = a.issa;
    const bool never = i.LastQueryTime == 0;
    const auto dashed = [never](const QString &s) { return never ? neverQueriedText() : s; };
    const auto blank = [never](const QString &s) { return never ? QString() : s; };
    switch (col) {
    case Col::Indication: return esc(a.setting.ExSetup.Indication);
    case Col::Alias: return esc(a.setting.Alias);
    case Col::PhoneDescr:
        // The text is escaped before the literal "#13#10" is replaced, so the inserted <br /> tag
        // is not escaped. The '#' and the digits pass through escaping unchanged.
        return esc(a.setting.ExSetup.PhoneDescription).replace(QLatin1String("#13#10"), QLatin1String("<br />"));
    case Col::UserName: return esc(i.UserName);
    case Col::PhoneNum: {
        // PhoneReal is used when it is not blank after trimming; otherwise PhoneNumber is used.
        const QString real = i.PhoneReal.trimmed();
        return esc(FormatPhone(real.isEmpty() ? i.PhoneNumber.trimmed() : real));
    }
    case Col::Balance: return dashed(formatMoney(i.Balance.toDouble(), digits));
    case Col::Balance2: return blank(fixed2OrEmpty(i.Balance2.toDouble()));
    case Col::Balance3: return blank(fixed2OrEmpty(i.Balance3.toDouble()));
    case Col::KreditLimit: return blank(fixed2OrEmpty(i.KreditLimit.toDouble()));
    case Col::SpendBalance: return dashed(spendText(i.SpendBalance.toDouble(), digits));
    case Col::ObPlat: return blank(fixed2OrEmpty(i.ObPlat));
    case Col::Average: return blank(fixed2OrEmpty(i.Average));
    case Col::Currenc: return dashed(esc(i.Currenc));
    case Col::RealAverage: return dashed(formatMoney(i.RealAverage, digits));
    case Col::BalDelta: return blank(moneyOrEmpty(i.BalDelta, digits));
    case Col::BalDeltaQuery: return blank(moneyOrEmpty(i.BalDeltaQuery, digits));
    case Col::NoChangeDays: return blank(integerOrEmpty(i.NoChangeDays));
    case Col::SMS: return blank(integerOrEmpty(i.SMS));
    case Col::TurnOff: return blank(integerOrEmpty(i.TurnOff));
    case Col::CalcTurnOff: return blank(integerOrEmpty(i.CalcTurnOff));
    case Col::Recomend: return blank(trimmedOrEmpty(i.Recomend, 4));
    case Col::Min: return blank(minutesAndSeconds(i.Minutes, i.Seconds));
    case Col::MinAverage: return blank(minuteForm(i.MinAverage));
    case Col::MinDelta: return blank(trimmedOrEmpty(i.MinDelta, 2));
    case Col::MinDeltaQuery: return blank(trimmedOrEmpty(i.MinDeltaQuery, 2));
    case Col::SpendMin: return blank(trimmedOrEmpty(i.SpendMin, 2));
    case Col::Internet: return blank(InternetText(i.Internet));
    case Col::BalExpired: return blank(esc(balExpiredText(i)));
    case Col::LicSchet: return dashed(esc(i.LicSchet));
    case Col::TarifPlan: return dashed(esc(i.TarifPlan));
    case Col::BlockStatus: return dashed(esc(i.BlockStatus));
    // Neither dashed nor blanked: the free text shows even for a never-queried account, flattened
    // onto one line and escaped.
    case Col::AnyString: return esc(oneLine(i.AnyString));
    case Col::USDRate: return blank(i.USDRate == 0 ? QString() : formatN(i.USDRate, 4));
    case Col::LastQueryTime: return never ? neverQueriedText() : formatOleDateTimeRu(i.LastQueryTime);
    // NN is written as a <th> by AddTableContent and addSumRow themselves. The other three columns
    // have no page entry, so each of these falls through to an empty string.
    case Col::NN:
    case Col::UslugiOn:
    case Col::MinSonet:
    case Col::MinLocal: break;
    }
    return QString();
}

// Only these four columns can carry the mark class. AddTableContent ties Balance and SpendBalance
// to markBalance, and TurnOff and CalcTurnOff to markTurnOff.
bool takesMark(Col col)
{
    return col == Col::Balance || col == Col::SpendBalance || col == Col::TurnOff || col == Col::CalcTurnOff;
}

// markAttr is either empty or starts with a space. For example, ` class="mark"` gives `      <td
// id="Balance" class="mark">12.50</td>`. text is inserted as it is, so it must already be escaped.
QString cellLine(Col col, const QString &markAttr, const QString &text)
{
    return kSix + QStringLiteral("<td id=\"") + pageId(col) + QLatin1Char('"') + markAttr + QLatin1Char('>') + text
           + QStringLiteral("</td>");
}

// Totals over every account in the input, including failed and never-queried ones. Only Alias (the
// caption), Balance, SpendBalance, SMS, Min and Internet get text; every other column gets an
// empty cell so the row keeps the table's width. Min adds up Minutes only; the Seconds are not
// counted.
void addSumRow(QStringList &lines, const InfoPageInput &in, const std::vector<Col> &cols)
{
    Money balance;
    Money spend;
    qint64 sms = 0;
    qint64 minutes = 0;
    double internet = 0;
    for (const InfoPageAccount &a : in.accounts) {
        balance += a.issa.Balance;
        spend += a.issa.SpendBalance;
        sms += a.issa.SMS;
        minutes += a.issa.Minutes;
        internet += a.issa.Internet;
    }
    lines << QStringLiteral("    <tr id=\"row\" class=\"summ\">");
    for (Col col : cols) {
        QString text;
        switch (col) {
        // An empty number cell in the same form as the data rows' cells; continue skips the
        // cellLine below.
        case Col::NN: lines << QStringLiteral("      <th id=\"NN\"></th>"); continue;
        case Col::Alias: text = QStringLiteral("Сумма"); break;
        case Col::Balance: text = formatMoney(balance.toDouble(), in.digits); break;
        case Col::SpendBalance: text = spendText(spend.toDouble(), in.digits); break;
        case Col::SMS: text = integerOrEmpty(sms); break;
        case Col::Min: text = integerOrEmpty(minutes); break;
        // A zero total leaves the cell empty; any other total goes through formatN with 2.
        case Col::Internet: text = internet == 0 ? QString() : formatN(internet, 2); break;
        default: break;
        }
        lines << cellLine(col, QString(), text);
    }
    // Closed like a data row: "  </tr>" followed by an empty line.
    lines << QStringLiteral("  </tr>") << QString();
}

} // namespace

// Accounts are numbered from 1 to PhoneCount, and those with monitoring off are skipped, so n
// keeps the list number with gaps. For example, if account 2 is off, the rows are numbered 1 and
// 3. The marks are decided now with the global mark options, so building the page later needs
// nothing from the context.
InfoPageInput InfoPageSnapshot(const AppContext &ctx)
{
    InfoPageInput in;
    in.programName = ctx.programName;
    in.columns = ctx.options.columns;
    in.digits = ctx.options.Digits;
    in.showSumm = ctx.options.WWWShowSumm;
    const GlobalMarkOptions marks = GlobalMarks(ctx.options);
    const int count = ctx.phones.PhoneCount();
    for (int n = 1; n <= count; ++n) {
        if (!ctx.phones.MonitorPhoneEnabled(n))
            continue;
        InfoPageAccount a;
        a.n = n;
        a.issa = ctx.issas[n];
        a.issa.Pages.clear(); // the kept pages are large and the page never shows them
        a.setting = ctx.phones.row(n);
        a.markBalance = ctx.phones.NeedMarkBalance(n, a.issa, marks);
        a.markTurnOff = ctx.phones.NeedMarkTurnOff(n, a.issa, marks);
        in.accounts.push_back(std::move(a));
    }
    return in;
}

// hasValue reports whether any account has a value in a column, and visibleColumns applies the
// balance table's rule with it. The result is then put into kPageColumns order, and columns that
// the list lacks are dropped.
std::vector<Col> SetupColumns(const InfoPageInput &in)
{
    return guarded("TdmWWW.SetupColumns", [&] {
        const auto hasValue = [&in](Col col) {
            for (const InfoPageAccount &a : in.accounts) {
                if (columnHasValue(col, a.issa, a.setting))
                    return true;
            }
            return false;
        };
        const std::vector<Col> visible = visibleColumns(in.columns, hasValue);
        // The table's visibility, in the page's own order.
        std::vector<Col> cols;
        // Because the loop walks the page's list, the page order wins. If visible names Balance
        // before Alias, the page still puts Alias first.
        for (const PageColumn &pc : kPageColumns) {
            if (std::find(visible.begin(), visible.end(), pc.col) != visible.end())
                cols.push_back(pc.col);
        }
        return cols;
    });
}

// Opens the document and holds the inline CSS. Its classes (n, n_us, mark, mark_us, summ, p_*) and
// ids match what the row and header builders write. It leaves the last cell of BackgroundTable
// open for the info table, and AddPageFooter closes that cell. The escaped program name is used in
// both the title and the caption.
void AddPageHeader(QStringList &lines, const InfoPageInput &in)
{
    guarded("TdmWWW.AddPageHeader", [&] {
        const QString name = in.programName.toHtmlEscaped();
        lines << kXmlProlog << QStringLiteral("<html>") << QStringLiteral("<head><title>%1</title></head>").arg(name)
              << QString() << QString() << QStringLiteral("<style type=\"text/css\">")
              << QStringLiteral("  table{font-family: Verdana; font-size:85%}")
              << QStringLiteral("  th {background-color: #D1D1D1}")
              << QStringLiteral("  td{white-space: nowrap;text-align: right;}")
              << QStringLiteral("  .hdr  {text-align:left;color:#FFFFFF; font-weight:bold; "
                                "background-color:#0E3292; padding-left:5}")
              << QStringLiteral("  .n    {background-color: #FFFFE1}")
              << QStringLiteral("  .e    {background-color: #FFEBEB}")
              << QStringLiteral("  .n_us {background-color: #FFFFE1; color: #808080}")
              << QStringLiteral("  .e_us {background-color: #FFEBEB; color: #808080}")
              << QStringLiteral("  .mark{color:#FF0000}") << QStringLiteral("  .mark_us{color:#FA6E6E}")
              << QStringLiteral("  .summ{background-color: lightgreen; color:black}")
              << QStringLiteral("  .p_n{color:#634276}") << QStringLiteral("  .p_r{color:#006400}")
              << QStringLiteral("  .p_b{color:#800000}")
              << QStringLiteral("  #Balance, #SpendBalance {text-align: right; font-weight:bold}               ")
              << QStringLiteral("  #Indication, #Alias, #KreditLimit, #PhoneDescr, #UserName, #PhoneNum, "
                                "#BalExpired, #LicSchet, #TarifPlan, #BlockStatus, #AnyString, "
                                "#LastQueryTime{text-align: left}")
              << QStringLiteral("</style>") << QString() << QString()
              << QStringLiteral("<body style=\"font-family: Verdana; cursor:default\">") << QString()
              << QStringLiteral("<table id=\"BackgroundTable\">") << QStringLiteral("<tr>")
              << QStringLiteral("<td class=\"hdr\">Информация о балансе телефонов - %1 %2</td>")
                     .arg(name, kInfoPageVersion)
              << QStringLiteral("</tr>") << QStringLiteral("<tr>") << QStringLiteral("<td bgcolor=\"#808080\">")
              << QString();
    });
}

// Header cell ids are "h" plus the page id, for example "hBalance", so they never clash with the
// data cells' ids. The p_b columns get two spaces before class instead of one, which changes only
// the whitespace.
void AddTableHeaders(QStringList &lines, const std::vector<Col> &cols)
{
    guarded("TdmWWW.AddTableHeaders", [&] {
        lines << QStringLiteral("  <table id=\"InfoTable\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">")
              << QStringLiteral("    <tr id=\"header\">");
        for (Col col : cols) {
            const PageColumn &pc = pageColumn(col);
            const QString cls = QString::fromLatin1(pc.cls);
            lines << kSix + QStringLiteral("<th id=\"h") + pageId(col) + QLatin1Char('"')
                         + (cls == QLatin1String("p_b") ? QStringLiteral("  ") : QStringLiteral(" "))
                         + QStringLiteral("class=\"") + cls + QStringLiteral("\">") + QString::fromUtf8(pc.header)
                         + QStringLiteral("</th>");
        }
        lines << QStringLiteral("    </tr>");
    });
}

// A row's class is n when the account's last query succeeded and n_us when it did not, and its
// marked cells use mark or mark_us to match. The number cell is a <th> holding the account's list
// number. Indication takes an inline colour from the setting and never a mark class.
void AddTableContent(QStringList &lines, const InfoPageInput &in, const std::vector<Col> &cols)
{
    guarded("TdmWWW.AddTableContent", [&] {
        for (const InfoPageAccount &a : in.accounts) {
            const bool ok = a.issa.Success;
            const QString markClass = ok ? QStringLiteral("mark") : QStringLiteral("mark_us");
            lines << QStringLiteral("    <tr id=\"row\" class=\"%1\">")
                         .arg(ok ? QStringLiteral("n") : QStringLiteral("n_us"));
            for (Col col : cols) {
                if (col == Col::NN) {
                    lines << QStringLiteral("      <th id=\"NN\">%1</th>").arg(a.n);
                    continue;
                }
                const QString text = cellText(col, a, in.digits);
                if (col == Col::Indication) {
                    lines << QStringLiteral("      <td id=\"Indication\" style=\"color:%1\">%2</td>")
                                 .arg(ColorToHtml(a.setting.ExSetup.IndicColor), text);
                    continue;
                }
                const bool marked
                    = takesMark(col)
                      && ((col == Col::Balance || col == Col::SpendBalance) ? a.markBalance : a.markTurnOff);
                lines << cellLine(col, marked ? QStringLiteral(" class=\"%1\"").arg(markClass) : QString(), text);
            }
            lines << QStringLiteral("  </tr>") << QString();
        }
        // The sum row comes after all account rows, inside the same table.
        if (in.showSumm)
            addSumRow(lines, in, cols);
    });
}

// Closes, in order, InfoTable, the outer cell, the outer row, BackgroundTable, body and html,
// matching what AddPageHeader and AddTableHeaders opened.
void AddPageFooter(QStringList &lines)
{
    guarded("TdmWWW.AddPageFooter", [&] {
        lines << QStringLiteral("  </table>") << QStringLiteral("</td>") << QStringLiteral("</tr>")
              << QStringLiteral("</table>") << QString() << QStringLiteral("</body>") << QStringLiteral("</html>");
    });
}

// The order of calls matters: the header opens tags that only the footer closes. The final "\r\n"
// ends the last line as well.
QString WWW_InfoPage(const InfoPageInput &in)
{
    return guarded("TdmWWW.WWW_InfoPage", [&] {
        const std::vector<Col> cols = SetupColumns(in);
        QStringList lines;
        AddPageHeader(lines, in);
        AddTableHeaders(lines, cols);
        AddTableContent(lines, in, cols);
        AddPageFooter(lines);
        return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
    });
}

// Not wrapped in guarded. The message is escaped before insertion, and the form posts the field
// passw to "/", where decideInfoRequest reads it.
QString LoginPage(const QString &programName, const QString &message)
{
    const QString name = programName.toHtmlEscaped();
    QStringList lines;
    lines << kXmlProlog << QStringLiteral("<html>") << QStringLiteral("<head><title>%1</title></head>").arg(name)
          << QStringLiteral("<body style=\"font-family: Verdana\">")
          // Relative, so that a forged Host header never reaches the page.
          << QStringLiteral("<form action=\"/\" method=\"POST\">")
          << QStringLiteral("  <h3>%1 %2:</h3>").arg(name, kInfoPageVersion);
    if (!message.isEmpty())
        lines << QStringLiteral("  <font color=\"#FF0000\" size=\"-1\">%1</font><br />").arg(message.toHtmlEscaped());
    lines << QStringLiteral("  Введите пароль<br />") << QStringLiteral("  <input type=\"password\" name=\"passw\" />")
          << QStringLiteral("  <input type=\"submit\" value=\"Показать\" />") << QStringLiteral("</form>")
          << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

} // namespace sdm
