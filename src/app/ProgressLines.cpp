/*
 * Builds one progress line per finished account and, through ProgressLines, writes it each time
 * the cycle reports an account finished, using the cycle's counters at that moment.
 */
#include "app/ProgressLines.h"

#include "accounts/PhoneSettings.h"
#include "app/AppContext.h"
#include "app/RequestCycle.h"

namespace sdm {

QString ProgressLine(int done, int total, int n, const QString &name, const TIssa &record)
{
    const QString head = QStringLiteral("[%1/%2] %3. %4: ").arg(done).arg(total).arg(n).arg(name);
    if (record.Success)
        return head + QStringLiteral("баланс ") + QString::number(record.Balance.toDouble(), 'f', 2);
    // Only the error's first line is kept; an empty one prints as "нет ответа".
    const QString error = record.ErrorMsg.section(QLatin1Char('\n'), 0, 0).trimmed();
    return head + QStringLiteral("ошибка: ") + (error.isEmpty() ? QStringLiteral("нет ответа") : error);
}

ProgressLines::ProgressLines(const AppContext &ctx, RequestCycle &cycle, std::function<void(const QString &)> write,
                             QObject *parent)
    : QObject(parent)
{
    // `ctx` and `cycle` are captured by reference, so both must outlive this object; an empty
    // alias falls back to the phone number.
    connect(&cycle, &RequestCycle::accountFinished, this, [&ctx, &cycle, write](int n, const TIssa &record) {
        QString name = ctx.phones.Alias(n).trimmed();
        if (name.isEmpty())
            name = ctx.phones.UserPhone(n).trimmed();
        write(ProgressLine(cycle.roundDone(), cycle.roundTotal(), n, name, record));
    });
}

} // namespace sdm
