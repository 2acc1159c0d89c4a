/*
 * Runs the program's command-line modes. The parse functions fill BatchArgs or OnePhoneArgs, then
 * RunBatchMode or RunOnePhoneMode drive one request through the RequestCycle, with RunToEnd
 * turning the event loop until the cycle reports that it is over. Afterwards the results in
 * ctx.issas become the snapshot table and the summary lines. Any exception inside a run is caught
 * and becomes exit code 1, with a line in the error log starting "RunAsCommandStr --> ".
 */
#include "app/BatchMode.h"

#include "app/CommandLine.h"
#include "handoff/SecretMask.h"
#include "history/SnapshotTable.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QEventLoop>
#include <functional>
#include <memory>

namespace sdm {

// Any argument starting with "/OutFile=" (any case) makes batch mode active; with several, the
// loop runs on and the last one gives the file. The two switches count only for the value "Yes" in
// any case, so "/UseHistory=1" leaves history off.
BatchArgs parseBatchArgs(const QStringList &args)
{
    BatchArgs b;
    for (const QString &a : args) {
        if (a.startsWith(QLatin1String("/OutFile="), Qt::CaseInsensitive)) {
            b.active = true;
            b.outFile = a.mid(9);
        }
    }
    b.useHistory
        = prefixedValue(args, QStringLiteral("/UseHistory=")).compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
    b.interactive
        = prefixedValue(args, QStringLiteral("/Interactive=")).compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
    return b;
}

// The mode is active only for function=QueryOnePhone. The three values stay null when missing, and
// RunQueryOnePhone rejects a missing operator or login.
OnePhoneArgs parseOnePhoneArgs(const QStringList &args)
{
    OnePhoneArgs o;
    o.active = namedValue(args, QStringLiteral("function")).compare(QLatin1String("QueryOnePhone"), Qt::CaseInsensitive)
               == 0;
    o.operatorCode = namedValue(args, QStringLiteral("Operator"));
    o.login = namedValue(args, QStringLiteral("Login"));
    o.password = namedValue(args, QStringLiteral("Password"));
    return o;
}

// Accounts keep their phones.ini numbers from 1, and unmonitored ones are skipped, so the table's
// numbers may have gaps. Each entry points into ctx.issas, so the vector must not outlive ctx.
// When SaveAllInfoToTextFile returns false, the whole result is empty.
QStringList buildSnapshotText(const AppContext &ctx, const QString &pluginName)
{
    QStringList lines = snapshotPreamble(ctx.programName, pluginName, ctx.now());
    std::vector<SnapshotAccount> accounts;
    const GlobalMarkOptions marks = GlobalMarks(ctx.options);
    for (int n = 1; n <= ctx.phones.PhoneCount(); ++n) {
        const TPhoneSetting &row = ctx.phones.row(n);
        if (!row.Monitor)
            continue;
        SnapshotAccount a;
        a.number = n;
        a.issa = &ctx.issas[n];
        a.indication = row.ExSetup.Indication;
        a.description = row.ExSetup.PhoneDescription;
        a.alarmBalance = ctx.phones.AlarmBalance(n, marks);
        a.alarmTurnOff = ctx.phones.GetAlarmTurnOff(n, marks);
        accounts.push_back(a);
    }
    if (!SaveAllInfoToTextFile(lines, accounts))
        return {};
    return lines;
}

// A successful account with an alias gives e.g. "2. 123 (Home): баланс 15.50", without an alias
// only the number. The CRLFs in an error become spaces, so each account stays on one line.
QStringList roundSummary(const AppContext &ctx)
{
    QStringList out;
    for (int n = 1; n <= ctx.phones.PhoneCount(); ++n) {
        const TPhoneSetting &row = ctx.phones.row(n);
        if (!row.Monitor)
            continue;
        const TIssa &r = ctx.issas[n];
        const QString who = row.Alias.isEmpty() ? row.Number : QStringLiteral("%1 (%2)").arg(row.Number, row.Alias);
        QString outcome;
        if (r.Success)
            outcome = QStringLiteral("баланс %1").arg(QString::number(r.Balance.toDouble(), 'f', 2));
        else if (!r.ErrorMsg.isEmpty())
            // The error may quote the site's page, and with it the password.
            outcome = QStringLiteral("ошибка: ")
                      + MaskPassword(r.ErrorMsg, row.Password).replace(QLatin1String("\r\n"), QLatin1String(" "));
        else
            outcome = QStringLiteral("не запрашивался");
        out << QStringLiteral("%1. %2: %3").arg(n).arg(who, outcome);
    }
    return out;
}

namespace {

// Lines are joined with CRLF, and the last line also ends with one.
void writeSnapshot(const QString &path, const QStringList &lines)
{
    writeTextFileAtomic(path, lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"), FileAccess::Private);
}

} // namespace

// The state is shared through a weak pointer, so a callback that arrives after this function has
// returned or thrown finds it expired and does nothing. A callback made synchronously inside
// request sets over first, and the loop is then never entered.
void RunToEnd(const std::function<void(RequestDone)> &request)
{
    struct State
    {
        bool over = false;
        QString error;
        QEventLoop loop;
    };
    auto state = std::make_shared<State>();
    std::weak_ptr<State> weak = state;
    request([weak](const QString &error) {
        if (auto s = weak.lock()) {
            s->over = true;
            s->error = error;
            s->loop.quit();
        }
    });
    if (!state->over)
        state->loop.exec();
    // The loop ended some other way before the callback came.
    if (!state->over)
        throw SdmError(QStringLiteral("Работа программы прервана до конца запроса"));
    if (!state->error.isEmpty())
        throw SdmError(state->error);
}

namespace {

// Every failure gives exit code 1. The prefixed text goes to the error log and, when a pointer is
// given, to the caller.
int failWith(AppContext &ctx, const QString &message, QString *errorText)
{
    const QString text = QStringLiteral("RunAsCommandStr --> ") + message;
    ctx.appendError(text);
    if (errorText)
        *errorText = text;
    return 1;
}

} // namespace

// History is dropped before LoadOptions, so this run neither reads nor writes it. The snapshot is
// built only after RunToEnd, because it reads the round's results. An empty snapshot is only
// logged and still returns 0.
int RunAsCommandStr(AppContext &ctx, RequestCycle &cycle, const BatchArgs &args, QString *errorText)
{
    try {
        if (args.outFile.trimmed().isEmpty())
            throw SdmError(QStringLiteral("Не указан выходной файл (/OutFile=)"));
        if (!args.useHistory)
            ctx.history.reset(); // the run reads and writes no history
        LoadOptions(ctx);
        Wait(500, &ctx.flags);
        RunToEnd([&](RequestDone done) { cycle.TimeForRequestIsGone(false, std::move(done)); });
        const QStringList lines = buildSnapshotText(ctx);
        if (!lines.isEmpty())
            writeSnapshot(args.outFile, lines);
        else
            ctx.log(QStringLiteral("Нет наблюдаемых счетов: выходной файл не записан"));
        return 0;
    } catch (...) {
        return failWith(ctx, currentExceptionMessage(), errorText);
    }
}

// Row 1 is replaced by a fresh record for the given account, and the count is raised to 1 when
// there were no rows. For the snapshot the count is cut to 1, then restored. Returns 0 when the
// query succeeded, 2 when it ran but failed, and 1 on an error.
int RunQueryOnePhone(AppContext &ctx, RequestCycle &cycle, const OnePhoneArgs &args, const QString &outFile,
                     QStringList *table, QString *errorText)
{
    try {
        if (args.login.isEmpty() || args.operatorCode.isEmpty())
            throw SdmError(QStringLiteral("Для function=QueryOnePhone нужны Operator= и Login="));
        LoadOptions(ctx);
        TPhoneSetting &row = ctx.phones.editRow(1);
        row = TPhoneSetting();
        row.Region = args.operatorCode;
        row.Number = args.login;
        row.setPassword(args.password);
        row.Monitor = true;
        if (ctx.phones.PhoneCount() < 1)
            ctx.phones.setPhoneCount(1);
        RunToEnd([&](RequestDone done) { cycle.RequestInformation(ModeOne, 1, std::move(done)); });
        // Only account 1 belongs to this run.
        const int count = ctx.phones.PhoneCount();
        ctx.phones.setPhoneCount(1);
        const QStringList lines = buildSnapshotText(ctx);
        ctx.phones.setPhoneCount(count);
        if (table)
            *table = lines;
        if (!outFile.isEmpty() && !lines.isEmpty())
            writeSnapshot(outFile, lines);
        return ctx.issas[1].Success ? 0 : 2;
    } catch (...) {
        return failWith(ctx, currentExceptionMessage(), errorText);
    }
}

namespace {

const QString kNormalEnd = QStringLiteral("Штатное завершение работы");

void addError(CommandLineOutcome &o, const QString &error)
{
    if (!error.isEmpty())
        o.errorLines << error;
}

} // namespace

// The summary lines are built even when the run failed. A failure to save state goes to the error
// log and leaves the exit code as it was.
CommandLineOutcome RunBatchMode(AppContext &ctx, RequestCycle &cycle, const BatchArgs &args)
{
    CommandLineOutcome o;
    QString error;
    o.exitCode = RunAsCommandStr(ctx, cycle, args, &error);
    addError(o, error);
    o.outputLines = roundSummary(ctx);
    try {
        SaveState(ctx);
    } catch (...) {
        ctx.appendError(currentExceptionMessage());
    }
    ctx.log(kNormalEnd);
    return o;
}

// The snapshot table itself becomes the stdout lines, and no state is saved.
CommandLineOutcome RunOnePhoneMode(AppContext &ctx, RequestCycle &cycle, const OnePhoneArgs &args,
                                   const QString &outFile)
{
    CommandLineOutcome o;
    QString error;
    o.exitCode = RunQueryOnePhone(ctx, cycle, args, outFile, &o.outputLines, &error);
    addError(o, error);
    ctx.log(kNormalEnd);
    return o;
}

} // namespace sdm
