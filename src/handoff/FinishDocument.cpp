/*
 * Completes one account's query result. It stamps the record's identity, decides success from the
 * error text and applies the account's balance correction. An unwanted zero balance is treated as
 * a failure, and only successes are stored in history. On failure the previous record is restored
 * except for the error text and request state, and the owner's callbacks run last.
 */
#include "handoff/FinishDocument.h"

#include "history/HistoryStore.h"
#include "util/DateTime.h"
#include "util/SdmError.h"
#include "util/TextConv.h"

namespace sdm {

const QString kZeroBalanceMessage = QStringLiteral("Баланс равен нулю.");

Money CorrectedBalance(Money balance, const TExSetupPhone &ex)
{
    // Example: operation 0 with constant 100 turns 1000 into 10, and operation 2 adds 100. A zero
    // constant or an unknown operation leaves the balance unchanged.
    if (!ex.MultDiv || ex.mdConstant == 0)
        return balance;
    switch (ex.mdOperation) {
    case 0: return balance / ex.mdConstant;
    case 1: return balance * ex.mdConstant;
    case 2: return balance + Money::fromDouble(ex.mdConstant);
    case 3: return balance - Money::fromDouble(ex.mdConstant);
    default: return balance;
    }
}

void FinishProcessDocument(TIssa &record, const TIssa &before, const FinishContext &ctx)
{
    guarded("TfrmWB.FinishProcessDocument", [&] {
        auto log = [&](const QString &text) {
            if (ctx.log)
                ctx.log(text);
        };

        record.PhoneNumber = ctx.userPhone;
        record.PhoneID = ctx.phoneId;
        record.Alias = ctx.alias;
        log(QStringLiteral("Получили баланс: ") + floatToStr(record.Balance.toDouble()));

        if (record.ErrorMsg.isEmpty()) {
            // Only a successful query moves LastQueryTime forward.
            record.LastQueryTime = toOleDate(ctx.clock.now());
            record.Success = true;
        } else {
            record.Success = false;
        }

        // The correction comes before the zero check, so a balance that is zero after correction
        // also counts as zero.
        if (record.Success)
            record.Balance = CorrectedBalance(record.Balance, ctx.exSetup);

        // Only a balance that was read can be an unwanted zero: a failed parse has a zero
        // balance too, and its own error text must stay.
        if (ctx.nullIsError && record.Success && record.Balance.isZero() && record.RequestState != RequestFailedUser
            && !ctx.exSetup.IgnoreZerroIsError) {
            log(QStringLiteral(
                "Баланс равен нулю. Т.к. нет дополнительных настроек, то считаем это ошибкой и завершаем работу"));
            // The previous record comes back with the zero message. The failure branch below then
            // keeps the previous record's RequestState.
            record = before;
            record.ErrorMsg = kZeroBalanceMessage;
            record.Success = false;
        }

        if (ctx.history && record.Success)
            ctx.history->StoreQueryResult(record, ctx.averagePeriodDays);

        if (!record.Success) {
            // The error and state are saved first because copying the previous record over this
            // one would overwrite them.
            const QString errorMsg = record.ErrorMsg;
            const quint8 requestState = record.RequestState;
            record = before;
            record.ErrorMsg = errorMsg;
            record.RequestState = requestState;
            // The previous results stay, but not a success flag that this query did not earn.
            record.Success = false;
        }

        // The owner's callbacks run only after the record is final, with completion reported
        // before the table refresh.
        if (ctx.queryDone)
            ctx.queryDone();
        if (ctx.refreshTable)
            ctx.refreshTable();
    });
}

} // namespace sdm
