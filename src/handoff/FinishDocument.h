#pragma once
// Completion of the account record after a parser ran: success or failure, the account's
// correction, the zero-balance rule, the history row, and the query's end.

#include "accounts/Issa.h"
#include "accounts/PhoneSettings.h"

#include <QString>
#include <functional>

namespace sdm {

class Clock;
class HistoryStore;

struct FinishContext
{
    explicit FinishContext(const Clock &clock) : clock(clock) {}

    int phoneId = 0;         // position N
    QString userPhone;       // UserPhone(N)
    QString alias;           // Alias(N)
    TExSetupPhone exSetup;   // MultDiv, mdOperation, mdConstant, IgnoreZerroIsError
    bool nullIsError = true; // cbNullIsError
    const Clock &clock;      // LastQueryTime
    // The history store; null while history is off, and then nothing is computed or stored.
    HistoryStore *history = nullptr;
    int averagePeriodDays = 30;               // the account's averaging period
    std::function<void(const QString &)> log; // LogWB
    std::function<void()> queryDone;          // QueryDone := true
    std::function<void()> refreshTable;       // the balance table window
};

// The balance after the account's correction (MultDiv): divided by, multiplied by, plus or
// minus mdConstant by mdOperation 0..3; unchanged when the correction is off, the constant is
// 0 or the operation unknown.
Money CorrectedBalance(Money balance, const TExSetupPhone &ex);

extern const QString kZeroBalanceMessage; // "Баланс равен нулю."

// Completes the record; `before` is the copy taken before the parser ran. A failed query
// leaves every result of the previous one in place and reports only its error. Raises
// "TfrmWB.FinishProcessDocument -- > " + message (a history failure among them).
void FinishProcessDocument(TIssa &record, const TIssa &before, const FinishContext &ctx);

} // namespace sdm
