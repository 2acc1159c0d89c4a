#pragma once
// The modes in which other programs use Saldomir from the command line: batch mode (one
// full round, the snapshot table written to a file) and the one-shot query of an account
// given on the command line.

#include "app/RequestCycle.h"

#include <QStringList>
#include <functional>

namespace sdm {

struct BatchArgs
{
    bool active = false; // some argument starts with "/OutFile="
    QString outFile;
    bool useHistory = false;
    bool interactive = false;
};
BatchArgs parseBatchArgs(const QStringList &args);

struct OnePhoneArgs
{
    bool active = false; // function=QueryOnePhone
    QString operatorCode;
    QString login;
    QString password;
};
OnePhoneArgs parseOnePhoneArgs(const QStringList &args);

// The snapshot table of the monitored accounts, lines 1..4 included.
QStringList buildSnapshotText(const AppContext &ctx, const QString &pluginName = QString());

// One line per monitored account: its number, name and the outcome of the round.
QStringList roundSummary(const AppContext &ctx);

// For a process that does nothing else (batch mode, the one-shot query, benchmarks): starts
// the request with its RequestDone and turns the event loop until it is over; its error is
// thrown as SdmError.
void RunToEnd(const std::function<void(RequestDone)> &request);

// Runs batch mode; returns the process exit code. Errors go to Errors.txt as
// "RunAsCommandStr --> " + message and to `errorText`.
int RunAsCommandStr(AppContext &ctx, RequestCycle &cycle, const BatchArgs &args, QString *errorText = nullptr);

// The one-shot query: the account goes into row 1 for this run only (phones.ini is not
// written back); its result is kept in the history like any other; the snapshot is
// returned in `table` and written to outFile when given.
int RunQueryOnePhone(AppContext &ctx, RequestCycle &cycle, const OnePhoneArgs &args, const QString &outFile,
                     QStringList *table, QString *errorText = nullptr);

// What a command-line run leaves for the terminal: the exit code, the lines for stderr and
// the lines for stdout.
struct CommandLineOutcome
{
    int exitCode = 0;
    QStringList errorLines;
    QStringList outputLines;
};

// Batch mode as the program runs it: the round, one summary line per monitored account,
// options and phones.ini saved, the closing line in the log.
CommandLineOutcome RunBatchMode(AppContext &ctx, RequestCycle &cycle, const BatchArgs &args);
// The one-shot query as the program runs it: the snapshot table goes to stdout.
CommandLineOutcome RunOnePhoneMode(AppContext &ctx, RequestCycle &cycle, const OnePhoneArgs &args,
                                   const QString &outFile);

} // namespace sdm
