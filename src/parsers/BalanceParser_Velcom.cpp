#include "parsers/BalanceParser_Velcom.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_PageList_Shared.h"
#include "parsers/BalanceParser_RegExp_Shared.h"
#include "util/SdmError.h"

namespace sdm {

namespace {

bool has(const QString &line, const char *anchor)
{
    return line.contains(QString::fromUtf8(anchor), Qt::CaseInsensitive);
}

// The value cell of a row: <td class="INFO">value</td>.
QString infoCell(const QString &line)
{
    return pagelist::BetweenClosed(line, QStringLiteral("class=\"INFO\">"), QStringLiteral("<"));
}

// The amount that starts the value cell ("12,34 руб.").
Money amountCell(const QString &line) { return pagelist::LeadingAmountAfter(line, QStringLiteral("class=\"INFO\">")); }

// "120 минут, 50 SMS, 10 MMS, 300 Мб": each count after a blank and before its unit.
void readRemainders(const QString &t, TIssa &issa)
{
    QString value;
    if (rxp::find(QStringLiteral(" (\\d*?) минут"), t, &value))
        issa.Minutes = StrToIntDef(value, 0);
    if (rxp::find(QStringLiteral(" (\\d*?) SMS"), t, &value))
        issa.SMS = StrToIntDef(value, 0);
    if (rxp::find(QStringLiteral(" (\\d*?) СМС"), t, &value))
        issa.SMS = StrToIntDef(value, 0);
    if (rxp::find(QStringLiteral(" (\\d*?) Мб"), t, &value))
        issa.Internet = StrToFloatDef(value, 0);
    if (rxp::find(QStringLiteral(" (\\d*?) MMS"), t, &value))
        issa.SpendMin = StrToFloatDef(value, 0);
}

} // namespace

void ParseBalance_Velcom(const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_Velcom.ParseBalance_Velcom", [&] {
        const QStringList all = pages; // the record's own list may be passed in
        ClearIssa(issa);
        if (!pagelist::HavePages(all, 4, issa))
            return;
        const QStringList lines = SplitLinesForWalk(all.at(3));
        const qsizetype count = lines.size() - kLineWalkPadding;
        for (qsizetype i = 0; i < count; ++i) {
            const QString &line = lines.at(i);
            if (has(line, "ФИО:"))
                issa.UserName = infoCell(line);
            if (has(line, "Название организации:"))
                issa.UserName = infoCell(line);
            if (has(line, "Текущий баланс:"))
                issa.Balance = amountCell(line);
            if (has(line, "Баланс:") && issa.Balance.isZero())
                issa.Balance = amountCell(line);
            if (has(line, "Баланс абонента") && issa.Balance.isZero())
                issa.Balance = amountCell(line);
            if (has(line, "Тарифный план:")) {
                // A row whose value is not in an INFO cell reads as ":" here; its value is
                // then the wide cell of the next line.
                issa.TarifPlan = pagelist::BetweenClosed(line, QStringLiteral(" class=\"INFO\">"), QStringLiteral("<"));
                if (issa.TarifPlan == QLatin1String(":"))
                    issa.TarifPlan = pagelist::BetweenClosed(lines.at(i + 1), QStringLiteral("width=\"200px\">"),
                                                             QStringLiteral("<"));
            }
            if (has(line, "Текущий статус абонента:"))
                issa.BlockStatus = infoCell(line);
            if (has(line, "Запрет исходящих с:"))
                issa.BeeExpired = infoCell(line);
            // Also the row of "Текущий статус абонента:", with the same value.
            if (has(line, "Статус абонента:"))
                issa.BlockStatus = infoCell(line);
            if (has(line, "У Вас осталось"))
                issa.Minutes
                    = pagelist::IntegerBetween(line, QStringLiteral("У Вас осталось "), QStringLiteral(" "), 0);
            if (has(line, ">Остаток минут, SMS, MMS, GPRS, включенных в абонплату:"))
                readRemainders(infoCell(line), issa);
        }
    });
}

} // namespace sdm
