/*
 * Turns one account's stored services text into an HTML page. The format is detected by its
 * marker, each line is read through `GetTagValue`, and the table is assembled with the all/paid
 * counts and cost totals. The table is built into its own list first, because the header lines
 * above it need the counts the loop produces. `ServicesRequestTime` formats the request time for
 * the header. `ServicesFileName` proposes a file name for saving.
 */
#include "face/services/ServicesPage.h"

#include "accounts/DisplayFormat.h"
#include "accounts/UslugiOnStore.h"
#include "parsers/BalanceParser_Common.h"
#include "util/TextConv.h"

namespace sdm {

namespace {

// At most two decimals, trailing zeros and a trailing point removed.
QString twoDecimals(double v) { return trimFractionZeros(QString::number(v, 'f', 2)); }

// Keeps only non-blank lines with a non-empty Name tag; other lines are neither counted nor shown.
QStringList serviceLines(const QString &text)
{
    QStringList out;
    for (const QString &line : splitLines(text))
        if (!line.trimmed().isEmpty() && !GetTagValue(line, QStringLiteral("Name")).isEmpty())
            out << line;
    return out;
}

} // namespace

QDateTime ServicesRequestTime(const QString &text)
{
    // Fallback for bad input. The length check runs before any parsing, so "2024" falls back
    // without calling `ParseServicesTime`.
    static const QDateTime kStart(QDate(1899, 12, 30), QTime(0, 0));
    if (text.size() != 14)
        return kStart;
    const QDateTime t = ParseServicesTime(text);
    return t.isValid() ? t : kStart;
}

ServicesPage BuildServicesPage(const QString &phoneText, const QString &requestTime, const QString &servicesText,
                               bool paidOnly)
{
    ServicesPage page;
    // The MTS marker is checked first, so a text carrying both markers is treated as MTS.
    const bool mts = servicesText.contains(QLatin1String("format=\"MTS\""));
    const bool beeline = !mts && servicesText.contains(QLatin1String("format=\"BeeLine\""));
    if (!mts && !beeline)
        return page; // a list in neither format: an empty page
    QStringList table;
    {
        // MTS has four columns, including the connection date, and BeeLine has three. The total
        // row's colspan (3 or 2) keeps the sum under the cost column.
        table << (mts ? QStringLiteral("<table border=\"1\"><tr align=\"center\"><th>NN</th><th>Название услуги</th>"
                                       "<th>Дата подключения</th><th>Стоимость</th></tr>")
                      : QStringLiteral("<table border=\"1\"><tr align=\"center\"><th>NN</th><th>Название услуги</th>"
                                       "<th>Стоимость</th></tr>"));
        double sum1 = 0, sum2 = 0;
        int shown = 0;
        for (const QString &line : serviceLines(servicesText)) {
            // Counted before the paid filter, so `all` stays the same with or without it.
            ++page.all;
            const double c1
                = strToFloatDef(GetTagValue(line, mts ? QStringLiteral("Cost") : QStringLiteral("Cost1")), 0);
            const double c2 = mts ? 0 : strToFloatDef(GetTagValue(line, QStringLiteral("Cost2")), 0);
            // Paid if either cost is nonzero. A cost that does not parse reads as 0, so such a
            // service counts as free.
            const bool paid = c1 != 0 || c2 != 0;
            if (paid)
                ++page.paid;
            // Skipped rows are unpaid with both costs 0, so the totals below are the same whether
            // or not the filter is on.
            if (paidOnly && !paid)
                continue;
            QString cost = QStringLiteral("&nbsp;");
            // MTS shows its Cost text as stored. BeeLine shows both costs: c1 = 1.5 and c2 = 0
            // give "1.5/0".
            if (paid)
                cost = mts ? GetTagValue(line, QStringLiteral("Cost")).toHtmlEscaped()
                           : twoDecimals(c1) + QLatin1Char('/') + twoDecimals(c2);
            // NN counts shown rows only. With the filter on, the paid rows are numbered 1, 2, 3
            // without gaps.
            table << QStringLiteral("<tr>") << QStringLiteral("<td align=\"right\">%1</td>").arg(++shown)
                  << QStringLiteral("<td>") + GetTagValue(line, QStringLiteral("Name")).toHtmlEscaped()
                         + QStringLiteral("</td>");
            if (mts)
                table << QStringLiteral("<td align=\"center\">")
                             + GetTagValue(line, QStringLiteral("DateOn")).toHtmlEscaped() + QStringLiteral("</td>");
            table << QStringLiteral("<td align=\"right\"><b>") + cost + QStringLiteral("</b></td>")
                  << QStringLiteral("</tr>");
            sum1 += c1;
            sum2 += c2;
        }
        table << (mts ? QStringLiteral("<tr style=\"background-color: #E0E0E0\"><td colspan=3><b>ИТОГО</b></td>"
                                       "<td align=\"right\"><b>%1</b></td></tr>")
                            .arg(formatN(sum1, 2))
                      : QStringLiteral("<tr style=\"background-color: #E0E0E0\"><td colspan=2><b>ИТОГО</b></td>"
                                       "<td align=\"right\"><b>%1 /%2</b></td></tr>")
                            .arg(formatN(sum1, 2), formatN(sum2, 2)))
              << QStringLiteral("</table>");
        table << (mts ? QStringLiteral("<b><font color=\"#C00000\">Отключить ненужные услуги Вы можете на сайте МТС "
                                       "зайдя в систему \"Интернет-помощник\" с помощью браузера!</font></b>")
                      : QStringLiteral("<b><font color=\"#C00000\">Отключить ненужные услуги Вы можете на сайте БиЛайн "
                                       "зайдя в систему \"Управление услугами\" с помощью браузера!</font></b>"));
    }
    // The header lines use `page.all` and `page.paid`, which are final only once the loop above
    // has run.
    page.lines << QStringLiteral("<html><head><META HTTP-EQUIV=\"Content-Type\" content=\"text/html; "
                                 "charset=Windows-1251\"><style type=\"text/css\">")
               << QStringLiteral("body, table {font-family: verdana; font-size:11px}")
               << QStringLiteral("</style></head><body>")
               << QStringLiteral("Информация по подключенным услугам для телефона <b>") + phoneText.toHtmlEscaped()
                      + QStringLiteral("</b><br>")
               << QStringLiteral("Дата/время получения информации: <b>")
                      + ServicesRequestTime(requestTime).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                      + QStringLiteral("</b><br>")
               << QStringLiteral("Всего подключено услуг: <b>%1</b>, из них платных: <b>%2</b><br><br>")
                      .arg(page.all)
                      .arg(page.paid)
               << table << QStringLiteral("</body></html>");
    return page;
}

QString ServicesFileName(const QString &phoneText)
{
    QString name = QStringLiteral("Услуги ") + phoneText + QStringLiteral(".html");
    for (QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, QLatin1Char(' '));
    return name;
}

} // namespace sdm
