/*
 * Reads the Tatarstan account page line by line. After issa is cleared, WalkLines applies one rule
 * per label text, mostly built from the shared readers, plus one hand-written reader for the
 * subscriber's name.
 */
#include "parsers/BalanceParser_Tatarstan.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_LineWalk.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalans_Tatarstan(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_Tatarstan.ParseBalans_Tatarstan", [&] {
        using namespace linewalk;
        ClearIssa(issa);
        const QString hello = QStringLiteral("Здравствуйте");
        // The greeting's name is on the next line, or on the greeting's own line.
        TRead name;
        name.apply = [&](const TLinesAt &at, TIssa &r) {
            r.UserName = GetStringParam(at.line(1), hello, QString(), QString());
            if (r.UserName.isEmpty())
                r.UserName = GetStringParam(at.line(0), hello, QString(), QString());
        };
        // The balance cell is matched with and without quotes around "middle" and read up to
        // "ЕРС". The USD rate is cut from the label's own line up to the closing italic tag.
        const std::vector<TRule> rules = {
            {{QStringLiteral("Ваш лицевой счет")}, Text(&TIssa::LicSchet, 0, {QStringLiteral("Ваш лицевой счет")})},
            {{QStringLiteral("Ваш баланс:</TD>")},
             Amount(&TIssa::Balance, 1, {QStringLiteral("<TD align=middle>"), QStringLiteral("<TD align=\"middle\">")},
                    {QStringLiteral("ЕРС")})},
            {{hello}, name},
            {{QStringLiteral("Ваш тарифный план:")}, Text(&TIssa::TarifPlan, 1)},
            {{QStringLiteral("Желательный платеж")}, Number(&TIssa::Recomend, 1, {}, {QStringLiteral("руб")})},
            {{QStringLiteral("USD:")}, Number(&TIssa::USDRate, 0, {QStringLiteral("USD:")}, {QStringLiteral("</I>")})},
        };
        WalkLines(page, rules, issa);
    });
}

} // namespace sdm
