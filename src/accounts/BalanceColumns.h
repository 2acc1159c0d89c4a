#pragma once
// The columns of the balance table: ids in display order, their headers, the settings
// check box behind each one (key, caption, colour) and which of them are shown.

#include "accounts/Issa.h"
#include "accounts/Options.h"
#include "accounts/PhoneSettings.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace sdm {

// The columns in display order; the values index BalanceColumns().
enum class Col {
    NN,
    Indication,
    Alias,
    PhoneDescr,
    UserName,
    PhoneNum,
    Balance,
    Balance2,
    Balance3,
    ObPlat,
    SpendBalance,
    KreditLimit,
    UslugiOn,
    Average,
    RealAverage,
    BalDelta,
    BalDeltaQuery,
    NoChangeDays,
    TurnOff,
    CalcTurnOff,
    Recomend,
    SMS,
    Min,
    MinAverage,
    MinDelta,
    MinDeltaQuery,
    SpendMin,
    MinSonet,
    MinLocal,
    Internet,
    BalExpired,
    LicSchet,
    TarifPlan,
    BlockStatus,
    AnyString,
    Currenc,
    USDRate,
    LastQueryTime,
};

struct BalanceColumn
{
    Col col;
    const char *id;       // the column's identifier, also its width key ("Width_" + id)
    const char *header;   // header text
    const char *checkBox; // key of its check box in the column set; nullptr for Balance
    const char *caption;  // the check box's caption (the header's balloon text)
    TColor headerColor;   // the check box's font colour, also the header's
};

// Header and NN cell background.
constexpr TColor kHeaderBackground = 13750737;

// Every column, NN first, in display order.
const std::vector<BalanceColumn> &BalanceColumns();
// Index into BalanceColumns(); -1 for an unknown id.
int balanceColumnIndex(const QString &id);
const BalanceColumn &balanceColumn(Col col);
const BalanceColumn *balanceColumn(const QString &id);
// The key under which the column's width is stored ("Width_Currency" for Currenc).
QString columnWidthKey(const QString &id);

// Whether the account has a value for the column, as a greyed check box asks.
bool columnHasValue(Col col, const TIssa &issa, const TPhoneSetting &setting);

// Whether a column with a check box is shown: its box checked, or greyed while some
// monitored account has a value in it (`hasValue(col)`); LastQueryTime shows when greyed.
template <class HasValue>
bool columnVisible(Col col, int boxState, HasValue hasValue)
{
    return boxState == 1 || (boxState == 2 && (col == Col::LastQueryTime || hasValue(col)));
}

// The visible columns in display order. NN is always the first (it is hidden by a zero
// width, see nnShown); Balance is always there. `hasValue(col)` answers for a greyed box
// whether some monitored account has a value in that column.
// `stateOf(column)` gives the state of the column's box (0, 1, 2).
template <class StateOf, class HasValue>
std::vector<Col> visibleColumnsBy(StateOf stateOf, HasValue hasValue)
{
    std::vector<Col> cols;
    for (const BalanceColumn &c : BalanceColumns()) {
        if (c.checkBox == nullptr || c.col == Col::NN) {
            cols.push_back(c.col);
            continue;
        }
        if (columnVisible(c.col, stateOf(c), hasValue))
            cols.push_back(c.col);
    }
    return cols;
}

template <class HasValue>
std::vector<Col> visibleColumns(const TColumnSet &set, HasValue hasValue)
{
    return visibleColumnsBy([&set](const BalanceColumn &c) { return set.value(QString::fromLatin1(c.checkBox)); },
                            hasValue);
}

// NN keeps its place as column 0 and is shown unless its box is unchecked.
bool nnShown(const TColumnSet &set);

} // namespace sdm
