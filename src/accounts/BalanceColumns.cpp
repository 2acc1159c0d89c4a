/*
 * Holds the fixed table of balance-table columns and the lookups over it. Each entry pairs a Col
 * value with its id, header, settings check-box key, caption and header colour, and the table
 * lists them in the Col enum's order, so a Col value doubles as an index. Lookups go by Col
 * (direct index) or by id string (linear search), and columnWidthKey derives the settings key for
 * a column's width. columnHasValue answers, for one account, whether a column would show
 * something; the header's visibility templates use such a test for a greyed box.
 */
#include "accounts/BalanceColumns.h"

namespace sdm {
namespace {

// kComputedValue goes to the columns whose captions call them calculated (RealAverage, the deltas,
// NoChangeDays, CalcTurnOff, MinAverage); Balance and SpendBalance use kMaroon, and the rest use
// kOperatorValue.
constexpr TColor kOperatorValue = 7750243;
constexpr TColor kComputedValue = 25600;
constexpr TColor kMaroon = 0x000080;

// Must keep one entry per Col value in the enum's order, because balanceColumn(Col) indexes this
// vector by the enum's numeric value without a check. Balance is the only entry with a null
// checkBox, which makes visibleColumnsBy always include it. Currenc's check box is "cbCurrency", a
// different spelling from its id.
const std::vector<BalanceColumn> kColumns = {
    {Col::NN, "NN", "NN", "cbNN", "Порядковый номер телефона", kOperatorValue},
    {Col::Indication, "Indication", "Группа", "cbIndication", "Название группы телефонов", kOperatorValue},
    {Col::Alias, "Alias", "Псевдоним", "cbAlias", "Псевдоним", kOperatorValue},
    {Col::PhoneDescr, "PhoneDescr", "Описание", "cbPhoneDescr", "Расширенное описание телефона", kOperatorValue},
    {Col::UserName, "UserName", "Имя", "cbUserName", "Имя пользователя", kOperatorValue},
    {Col::PhoneNum, "PhoneNum", "Номер", "cbPhoneNum", "Номер телефона", kOperatorValue},
    {Col::Balance, "Balance", "Баланс      ", nullptr, "Актуальный баланс", kMaroon},
    {Col::Balance2, "Balance2", "Баланс 2    ", "cbBalance2", "Баланс 2 (для некоторых операторв)", kOperatorValue},
    {Col::Balance3, "Balance3", "Баланс 3    ", "cbBalance3", "Баланс 3 (для некоторых операторв)", kOperatorValue},
    {Col::ObPlat, "ObPlat", "Обещ. плат.", "cbObPlat", "Сумма обещанного платежа", kOperatorValue},
    {Col::SpendBalance, "SpendBalance", "Израсходовано", "cbSpendBalance",
     "Израсходовано средств (для некоторых операторов)", kMaroon},
    {Col::KreditLimit, "KreditLimit", "Кредитный лимит", "cbKreditLimit", "Кредитный лимит", kOperatorValue},
    {Col::UslugiOn, "UslugiOn", "Услуги", "cbUslugiOn", "Подключенные услуги (кол-во/сумма) (МТС и БиЛайн)",
     kOperatorValue},
    {Col::Average, "Average", "$/день(И)", "cbAverage", "Средний расход средств в день (из ИССА)", kOperatorValue},
    {Col::RealAverage, "RealAverage", "$/день(Р)", "cbRealAverage", "Средний расход средств в день (расчетный)",
     kComputedValue},
    {Col::BalDelta, "BalDelta", "Delta (день)", "cbBalDelta",
     "Изменение баланса относительно предыдущего дня (расчетный)", kComputedValue},
    {Col::BalDeltaQuery, "BalDeltaQuery", "Delta (запрос)", "cbBalDeltaQuery",
     "Изменение баланса относительно предыдущего запроса (расч.)", kComputedValue},
    {Col::NoChangeDays, "NoChangeDays", "Дней без изм.", "cbNoChangeDays",
     "Баланс не изменялся в течение ХХХ дней (расчетный)", kComputedValue},
    {Col::TurnOff, "TurnOff", "Откл.", "cbTurnOff", "Период (дни), через который планируется отключение телефона",
     kOperatorValue},
    {Col::CalcTurnOff, "CalcTurnOff", "Откл.(Р)", "cbCalcTurnOff", "Период (дни), до отключения телефона (расчетный)",
     kComputedValue},
    {Col::Recomend, "Recomend", "Рекоменд.", "cbRecomend", "Сумма, рекомендуемая для доплаты", kOperatorValue},
    {Col::SMS, "SMS", "SMS", "cbSMS", "Остаток предоплаченных SMS", kOperatorValue},
    {Col::Min, "Min", "Минут", "cbMin", "Остаток (использовано) предоплаченных минут", kOperatorValue},
    {Col::MinAverage, "MinAverage", "Мин/день", "cbMinAverage", "Средний расход минут в день (расчетный)",
     kComputedValue},
    {Col::MinDelta, "MinDelta", "Delta Min (день)", "cbMinDelta",
     "Изменение минут относительно предыдущего дня (расчетный)", kComputedValue},
    {Col::MinDeltaQuery, "MinDeltaQuery", "Delta Min (запрос)", "cbMinDeltaQuery",
     "Изменение минут относительно предыдущего запроса (расч.)", kComputedValue},
    {Col::SpendMin, "SpendMin", "Израсход.", "cbSpendMin", "Израсходованно минут (SMS)", kOperatorValue},
    {Col::MinSonet, "MinSonet", "Сонет-Сонет", "cbMinSonet", "Использовано минут \"Сонет-Сонет\"", kOperatorValue},
    {Col::MinLocal, "MinLocal", "Местн. трафик", "cbMinLocal", "Использовано местного трафика", kOperatorValue},
    {Col::Internet, "Internet", "Инт. трафик", "cbInternet", "Остаток предоплаченного интернет-трафика",
     kOperatorValue},
    {Col::BalExpired, "BalExpired", "Истекает", "cbBalExpired", "Срок истечения баланса для абонентов Джинс и Би +",
     kOperatorValue},
    {Col::LicSchet, "LicSchet", "Л/Счет", "cbLicSchet", "Номер лицевого счета", kOperatorValue},
    {Col::TarifPlan, "TarifPlan", "Тариф. план", "cbTarifPlan", "Тарифный план", kOperatorValue},
    {Col::BlockStatus, "BlockStatus", "Статус блок.", "cbBlockStatus", "Статус блокировки", kOperatorValue},
    {Col::AnyString, "AnyString", "Произв.текст", "cbAnyString", "Произвольный текст (сервис \"Собственный оператор\")",
     kOperatorValue},
    {Col::Currenc, "Currenc", "Валюта", "cbCurrency", "Валюта счета (только БиЛайн)", kOperatorValue},
    {Col::USDRate, "USDRate", "Внутр.курс USD", "cbUSDRate", "Внутренний курс доллара в Компании", kOperatorValue},
    {Col::LastQueryTime, "LastQueryTime", "Время запроса", "cbLastQueryTime",
     "Дата и время последнего запроса информации", kOperatorValue},
};

// Whitespace is not stripped here, so " " counts as a value unless the caller trims first.
bool nonEmpty(const QString &s) { return !s.isEmpty(); }

} // namespace

const std::vector<BalanceColumn> &BalanceColumns() { return kColumns; }

// Case-sensitive linear search by id. For example, "Currency" gives -1 because the id is
// "Currenc", even though the check box and the width key use the longer spelling.
int balanceColumnIndex(const QString &id)
{
    for (size_t i = 0; i < kColumns.size(); ++i) {
        if (id == QLatin1String(kColumns[i].id))
            return int(i);
    }
    return -1;
}

// Precondition: col is one of the Col values, because the index is not checked.
const BalanceColumn &balanceColumn(Col col) { return kColumns[size_t(col)]; }

// Null for an unknown id; otherwise a pointer into the static table, which lives for the whole run
// and is never owned by the caller.
const BalanceColumn *balanceColumn(const QString &id)
{
    const int i = balanceColumnIndex(id);
    return i < 0 ? nullptr : &kColumns[size_t(i)];
}

QString columnWidthKey(const QString &id)
{
    // Only Currenc is renamed: "Currenc" gives "Width_Currency", while "Balance" gives
    // "Width_Balance".
    return QStringLiteral("Width_") + (id == QLatin1String("Currenc") ? QStringLiteral("Currency") : id);
}

// Any nonzero state counts, so a greyed box (2) shows NN just as a checked one (1) does.
bool nnShown(const TColumnSet &set) { return set.value(QStringLiteral("cbNN")) != 0; }

bool columnHasValue(Col col, const TIssa &i, const TPhoneSetting &setting)
{
    // Text fields count when non-empty, Money fields when not zero and numbers when not 0, so a
    // negative delta such as -5 counts as a value. Indication, PhoneDescr and Alias come from the
    // phone setting rather than from the query record.
    switch (col) {
    case Col::Indication: return nonEmpty(setting.ExSetup.Indication);
    case Col::PhoneDescr: return nonEmpty(setting.ExSetup.PhoneDescription);
    case Col::LicSchet: return nonEmpty(i.LicSchet);
    case Col::Alias: return nonEmpty(setting.Alias);
    case Col::UserName: return nonEmpty(i.UserName);
    // A column fed by two fields counts when either has something: PhoneNum by the real or the
    // stated number, TurnOff by day count or text, Min by minutes or seconds, and BalExpired by
    // day count or operator text.
    case Col::PhoneNum: return nonEmpty(i.PhoneReal) || nonEmpty(i.PhoneNumber);
    case Col::TarifPlan: return nonEmpty(i.TarifPlan);
    case Col::BlockStatus: return nonEmpty(i.BlockStatus);
    case Col::AnyString: return nonEmpty(i.AnyString);
    // Trimmed first, so a whitespace-only service or currency text counts as empty.
    case Col::UslugiOn: return nonEmpty(i.UslugiOn.trimmed());
    case Col::Currenc: return nonEmpty(i.Currenc.trimmed());
    case Col::Balance: return !i.Balance.isZero();
    case Col::Balance2: return !i.Balance2.isZero();
    case Col::Balance3: return !i.Balance3.isZero();
    case Col::SpendBalance: return !i.SpendBalance.isZero();
    case Col::KreditLimit: return !i.KreditLimit.isZero();
    case Col::TurnOff: return i.TurnOff != 0 || nonEmpty(i.TurnOffStr);
    case Col::CalcTurnOff: return i.CalcTurnOff != 0;
    case Col::ObPlat: return i.ObPlat != 0;
    case Col::Average: return i.Average != 0;
    case Col::Recomend: return i.Recomend != 0;
    case Col::RealAverage: return i.RealAverage != 0;
    case Col::BalDelta: return i.BalDelta != 0;
    case Col::BalDeltaQuery: return i.BalDeltaQuery != 0;
    case Col::MinAverage: return i.MinAverage != 0;
    case Col::MinSonet: return i.MinSonet != 0;
    case Col::MinLocal: return i.MinLocal != 0;
    case Col::NoChangeDays: return i.NoChangeDays != 0;
    case Col::MinDelta: return i.MinDelta != 0;
    case Col::MinDeltaQuery: return i.MinDeltaQuery != 0;
    case Col::SpendMin: return i.SpendMin != 0;
    case Col::USDRate: return i.USDRate != 0;
    case Col::SMS: return i.SMS != 0;
    case Col::Min: return i.Minutes != 0 || i.Seconds != 0;
    case Col::BalExpired: return i.JeansExpired != 0 || nonEmpty(i.BeeExpired);
    case Col::Internet: return i.Internet != 0;
    case Col::LastQueryTime: return i.LastQueryTime != 0;
    case Col::NN: return true;
    }
    // Reached only for a value outside the enum, since every Col has a case above.
    return false;
}

} // namespace sdm
