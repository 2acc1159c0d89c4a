/*
 * Reads one page with WalkLines and a rule table. Each rule gives the text that triggers it, a
 * reader with the field it fills, a line offset and before/after markers, then when it applies and
 * its case sensitivity. Several fields have two rules: one by the page's "<!--[SkyE_…]-->" comment
 * markers and one by a visible label. TurnOff and Internet fall back on further rules marked
 * IfUnset.
 */
#include "parsers/BalanceParser_SkyE.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_LineWalk.h"
#include "util/SdmError.h"

namespace sdm {

namespace {

// "<!--[SkyE_Name]-->" and its closing marker.
linewalk::TForms opening(const char *name) { return {QStringLiteral("<!--[SkyE_%1]-->").arg(QLatin1String(name))}; }
// The closing marker differs only by "/", so it serves as the after-marker of a field opened by
// `opening`.
linewalk::TForms closing(const char *name) { return {QStringLiteral("<!--[/SkyE_%1]-->").arg(QLatin1String(name))}; }

} // namespace

void ParseBalance_SkyE(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_SkyE.ParseBalance_SkyE", [&] {
        using namespace linewalk;
        // Cleared first: every field no rule fills stays empty instead of keeping the previous
        // query's value.
        ClearIssa(issa);
        const auto exact = Qt::CaseSensitive;
        const auto always = When::Always;
        // Serves as both the trigger and the before-marker, so the number is read from just after
        // this phrase up to the next blank.
        const QString sinceDate = QStringLiteral("ожидается менее, чем через ");
        const QString prepay = QStringLiteral("предоплаты составляет ");
        // The number in each reader picks the line read relative to the trigger: a label rule with
        // 1 reads the next line from its start up to "руб" or a blank. The last rule also checks
        // that the following line mentions megabytes, so other lines with the word do not fill
        // Internet.
        const std::vector<TRule> rules = {
            {opening("Abonent"), Text(&TIssa::UserName, 0, opening("Abonent"), closing("Abonent")), always, exact},
            {opening("LSchet"), Text(&TIssa::LicSchet, 0, opening("LSchet"), closing("LSchet")), always, exact},
            {opening("TarifPlan"), Text(&TIssa::TarifPlan, 0, opening("TarifPlan"), closing("TarifPlan")), always,
             exact},
            {opening("USD"), Number(&TIssa::USDRate, 0, opening("USD"), closing("USD")), always, exact},
            {{QStringLiteral("Средняя скорость расходования средств по лицевому счету в день")},
             Number(&TIssa::Average, 1, {}, {QStringLiteral("руб")}),
             always,
             exact},
            {opening("Average"), Number(&TIssa::Average, 0, opening("Average"), {QStringLiteral(" ")}), always, exact},
            {{QStringLiteral("Актуальный баланс")},
             Amount(&TIssa::Balance, 1, {}, {QStringLiteral("руб")}),
             always,
             exact},
            {opening("Balance"), Amount(&TIssa::Balance, 0, opening("Balance"), closing("Balance")), always, exact},
            {{QStringLiteral("предоплаты составляет")}, Number(&TIssa::Recomend, 0, {prepay}, {QStringLiteral(" ")})},
            {{QStringLiteral("предположительная дата отключения")},
             Integer(&TIssa::TurnOff, 1, {}, {QStringLiteral(" ")})},
            {{sinceDate}, Integer(&TIssa::TurnOff, 0, {sinceDate}, {QStringLiteral(" ")}), When::IfUnset},
            {{QStringLiteral("Пакет трафика")}, Number(&TIssa::Internet, 1, {}, {QStringLiteral(" ")}), When::IfUnset},
            // The page spells this word with a Latin "e".
            {{QStringLiteral("Трафик")},
             Number(&TIssa::Internet, 1, {}, {QStringLiteral("(")}),
             When::IfUnset,
             Qt::CaseInsensitive,
             [](const TLinesAt &at) { return PosNoCase(QStringLiteral("мeгабайт"), at.line(1)) > 0; }},
        };
        // The rules are handed over whole; which rule wins when two fill the same field is decided
        // inside WalkLines.
        WalkLines(page, rules, issa);
    });
}

} // namespace sdm
