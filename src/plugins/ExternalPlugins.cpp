/*
 * Runs external programs configured as plug-ins, either at set points of the request cycle or at
 * set times of the day, week or month. Their settings live in an INI file, one section per
 * plug-in. For each run, a snapshot of account data is written to a private temporary file, whose
 * path goes to the program as its last argument. The program runs asynchronously as a QProcess
 * with a time limit and a cap on captured output. Each run is kept as a Run in m_runs until its
 * end is logged; it is then erased on a later event-loop turn, and idle is emitted once nothing
 * runs.
 */
#include "plugins/ExternalPlugins.h"

#include "app/BatchMode.h"
#include "app/RemoteControl.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

namespace sdm {

namespace {

// Put in front of every message this file appends to the error list.
const QString kErrorPrefix = QStringLiteral("ProcessPlugins --> ");

// Maps each run period to the name stored in the INI file; periodOf and periodName search it in
// both directions.
const struct
{
    quint8 period;
    const char *name;
} kPeriods[] = {
    {RunBeforeEveryRequest, "BeforeEveryRequest"},
    {RunEveryRequest, "EveryRequest"},
    {RunEveryDay, "EveryDay"},
    {RunEveryWeek, "EveryWeek"},
    {RunEveryMonth, "EveryMonth"},
};

// Names compare case-insensitively, and an unknown or empty name falls back to RunEveryRequest.
quint8 periodOf(const QString &text)
{
    for (const auto &p : kPeriods) {
        if (text.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return p.period;
    }
    return RunEveryRequest;
}

QString periodName(quint8 period)
{
    for (const auto &p : kPeriods) {
        if (p.period == period)
            return QLatin1String(p.name);
    }
    return QStringLiteral("EveryRequest");
}

// A time of day in seconds; what does not parse is "00:01". A whole minute moves one second
// on, so that a scheduled run never falls on second 0.
qint32 timeOfDay(const QString &text)
{
    // Accepts hours and minutes of one or two digits, optional seconds, and blanks around the
    // text. For example, "7:30" gives 27000, which is then moved on to 27001.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    qint32 seconds = 60;
    if (m.hasMatch()) {
        const int h = m.captured(1).toInt(), min = m.captured(2).toInt(), s = m.captured(3).toInt();
        // An out-of-range part, such as "25:00", keeps the default of 60 seconds, which then
        // becomes 61.
        if (h < 24 && min < 60 && s < 60)
            seconds = h * 3600 + min * 60 + s;
    }
    if (seconds % 60 == 0)
        ++seconds;
    return seconds;
}

// The dialog stores only days inside the range; of a hand-edited value, the small negative
// ones become 1 and the rest stay (a value outside the range never matches a day).
qint32 dayOf(const IniFile &ini, const QString &section, const char *key, int lowest)
{
    // An absent key reads as -1. That lies outside lowest..-2, so it stays -1, a day that never
    // matches. With lowest -8, a stored -5 becomes 1, while -9 stays -9.
    const int v = ini.readInteger(section, QLatin1String(key), -1);
    return v >= lowest && v <= -2 ? 1 : v;
}

QString decodeOutput(const QByteArray &bytes) { return QString::fromLocal8Bit(bytes).trimmed(); }

} // namespace

bool TPlugin::operator==(const TPlugin &o) const
{
    return Name == o.Name && Active == o.Active && Application == o.Application && RunPeriod == o.RunPeriod
           && EveryDayTime == o.EveryDayTime && EveryWeekDay == o.EveryWeekDay && EveryWeekTime == o.EveryWeekTime
           && EveryMonthDay == o.EveryMonthDay && EveryMonthTime == o.EveryMonthTime && ShowWindow == o.ShowWindow;
}

QVector<TPlugin> ReadPlugins(const IniFile &ini)
{
    QVector<TPlugin> out;
    // Every section of the plug-in INI is one plug-in named after the section. Missing keys give
    // an inactive plug-in with ShowWindow 1.
    for (const QString &s : ini.sections()) {
        TPlugin p;
        p.Name = s;
        p.Active = ini.readBool(s, QStringLiteral("Active"), false);
        p.Application = ini.readString(s, QStringLiteral("Application"));
        p.RunPeriod = periodOf(ini.readString(s, QStringLiteral("RunPeriod")));
        p.EveryDayTime = timeOfDay(ini.readString(s, QStringLiteral("EveryDayTime")));
        p.EveryWeekTime = timeOfDay(ini.readString(s, QStringLiteral("EveryWeekTime")));
        p.EveryMonthTime = timeOfDay(ini.readString(s, QStringLiteral("EveryMonthTime")));
        p.EveryWeekDay = dayOf(ini, s, "EveryWeekDay", -8);
        p.EveryMonthDay = dayOf(ini, s, "EveryMonthDay", -32);
        p.ShowWindow = ini.readInteger(s, QStringLiteral("ShowWindow"), 1);
        out.append(p);
    }
    return out;
}

QString PluginTimeText(qint32 secondsOfDay)
{
    int h = secondsOfDay / 3600;
    // An hour of 24 or more prints as 00, while minutes and seconds still come from the value. For
    // example, 27001 gives "07:30:01".
    if (h >= 24)
        h = 0;
    return QString::asprintf("%.2d:%.2d:%.2d", h, (secondsOfDay / 60) % 60, secondsOfDay % 60);
}

void SavePlugins(IniFile &ini, QVector<TPlugin> &plugins)
{
    // Both the file on disk and the in-memory text are cleared first, so sections of plug-ins no
    // longer in the list do not survive.
    if (!ini.fileName().isEmpty())
        QFile::remove(ini.fileName());
    ini.setText(QString());
    for (const TPlugin &p : plugins) {
        ini.writeString(p.Name, QStringLiteral("Active"), p.Active ? QStringLiteral("1") : QStringLiteral("0"));
        ini.writeString(p.Name, QStringLiteral("Application"), p.Application);
        ini.writeString(p.Name, QStringLiteral("RunPeriod"), periodName(p.RunPeriod));
        ini.writeString(p.Name, QStringLiteral("EveryDayTime"), PluginTimeText(p.EveryDayTime));
        ini.writeString(p.Name, QStringLiteral("EveryWeekTime"), PluginTimeText(p.EveryWeekTime));
        ini.writeInteger(p.Name, QStringLiteral("EveryWeekDay"), p.EveryWeekDay);
        ini.writeString(p.Name, QStringLiteral("EveryMonthTime"), PluginTimeText(p.EveryMonthTime));
        ini.writeInteger(p.Name, QStringLiteral("EveryMonthDay"), p.EveryMonthDay);
        ini.writeInteger(p.Name, QStringLiteral("ShowWindow"), p.ShowWindow);
    }
    // An empty list is not flushed; the old file is already gone by then.
    if (!plugins.isEmpty())
        ini.flush();
    // ShowWindow is read back from the INI just written, so each entry holds the value as stored.
    for (TPlugin &p : plugins)
        p.ShowWindow = ini.readInteger(p.Name, QStringLiteral("ShowWindow"), 1);
}

bool PluginDue(const TPlugin &plugin, int stage, const QDateTime &now)
{
    // Whole seconds of the day, compared exactly with the stored times.
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    const QDate today = now.date();
    switch (plugin.RunPeriod) {
    // Stage 2 comes after a request round and stage 1 before it. The timed periods ignore the
    // stage and come due only in a call made during their exact second.
    case RunEveryRequest: return stage == 2;
    case RunBeforeEveryRequest: return stage == 1;
    case RunEveryDay: return second == plugin.EveryDayTime;
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so only stored days 1 to 7 can ever match.
    case RunEveryWeek: return today.dayOfWeek() == plugin.EveryWeekDay && second == plugin.EveryWeekTime;
    case RunEveryMonth: return today.day() == plugin.EveryMonthDay && second == plugin.EveryMonthTime;
    default: return false;
    }
}

bool PluginCommand(const QString &application, const QString &dataFile, QString *program, QStringList *arguments)
{
    const QString app = application.trimmed();
    QStringList parts;
    // A path with blanks that names a file is the program itself, not a command line.
    if (QFileInfo(app).isFile())
        parts << app;
    else
        parts = QProcess::splitCommand(app);
    // A blank application text gives no parts, so nothing is started and the caller reports that
    // the plug-in could not start.
    if (parts.isEmpty())
        return false;
    *program = parts.takeFirst();
    *arguments = parts << dataFile;
    return true;
}

PluginLimits PluginLimits::fromOptions(const IniFile &options)
{
    const QString section = QStringLiteral("ExternalPlugins");
    PluginLimits l;
    // The time limit is 1 to 86400 seconds, default 600, and is kept in milliseconds. The output
    // limit is 0 to 65536 KB, default 64, and is kept in bytes, so 64 becomes 65536.
    l.timeLimitMs = qBound(1, options.readInteger(section, QStringLiteral("TimeLimitSeconds"), 600), 86400) * 1000;
    l.outputLimitBytes = qBound(0, options.readInteger(section, QStringLiteral("OutputLimitKB"), 64), 64 * 1024) * 1024;
    return l;
}

// State of one started plug-in process, owned by m_runs. The signal handlers hold a raw pointer to
// it, which stays valid until the deferred erase in ended.
struct ExternalPlugins::Run
{
    QString name;
    QPointer<QProcess> process;
    QTimer timer;
    QByteArray output;
    // Bytes of output read but not kept because the limit was reached.
    qint64 dropped = 0;
    int outputLimit = 0;
    bool beforeRound = false;
    bool timedOut = false;
    // Set by ended. Handlers check it, so each run is reported and ended only once.
    bool over = false;

    ~Run()
    {
        if (process) {
            // Signals are cut first so that no handler runs on a Run being destroyed. A running
            // process is killed and given up to one second to end.
            process->disconnect();
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(1000);
            }
            process->deleteLater();
        }
    }

    void read()
    {
        const QByteArray chunk = process->readAll();
        // Keeps at most outputLimit bytes. With a limit of 65536, 65000 bytes already kept and a
        // chunk of 1000, 536 bytes are added and 464 are counted as dropped.
        const qint64 room = qMax<qint64>(0, outputLimit - output.size());
        output += chunk.left(room);
        dropped += chunk.size() - qMin<qint64>(room, chunk.size());
    }
};

ExternalPlugins::ExternalPlugins(AppContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {}

ExternalPlugins::~ExternalPlugins()
{
    // This only logs the plug-ins still running. Their processes are killed by the Run destructors
    // when m_runs is destroyed after this body.
    for (const auto &run : m_runs) {
        if (!run->over)
            m_ctx.log(QStringLiteral("Надстройка \"%1\" ещё работает: останавливаем её при выходе").arg(run->name));
    }
}

void ExternalPlugins::Reload() { m_plugins = ReadPlugins(m_ctx.pluginsIni); }

bool ExternalPlugins::ProcessPlugins(int stage)
{
    // A call made while another is still inside the loop returns false at once without running
    // anything.
    if (m_processing)
        return false;
    m_processing = true;
    bool beforeRound = false;
    try {
        guarded("TfrmMain.ProcessPlugins", [&] {
            const QDateTime now = m_ctx.now();
            // The loop works on a copy, so changes to m_plugins while plug-ins start do not
            // disturb it.
            const QVector<TPlugin> plugins = m_plugins;
            for (const TPlugin &p : plugins) {
                if (!p.Active || !PluginDue(p, stage, now))
                    continue;
                // An error in one plug-in is appended to the error list, and the loop goes on with
                // the next plug-in.
                try {
                    if (p.RunPeriod == RunBeforeEveryRequest) {
                        m_ctx.flags.stopRequested = false;
                        // This is set before RunPlugin, so the result is true even when that start
                        // throws.
                        beforeRound = true;
                    }
                    RunPlugin(p);
                } catch (...) {
                    m_ctx.appendError(kErrorPrefix + currentExceptionMessage());
                }
            }
        });
    } catch (...) {
        // The flag is cleared on both the throwing and the normal path; otherwise every later call
        // would return false.
        m_processing = false;
        throw;
    }
    m_processing = false;
    return beforeRound;
}

void ExternalPlugins::RunPlugin(const TPlugin &plugin)
{
    guarded("TfrmMain.RunPlugin", [&] {
        const QString cannotStart
            = plugin.Name + QStringLiteral(": Не получилось запустить PlugIn! Возможно, ошибка в имени приложения");
        // An empty snapshot stops the run before any file is written.
        const QStringList lines = buildSnapshotText(m_ctx, plugin.Name);
        if (lines.isEmpty())
            throw SdmError(QStringLiteral("Нет информации для записи в выходной файл"));
        QElapsedTimer sinceStart; // the monotonic clock counts from the system's start
        sinceStart.start();
        // The name is the monotonic milliseconds followed by a random 0 to 999. For example,
        // 123456789 and 42 give "12345678942.tmp".
        const QString fileName = QString::number(sinceStart.msecsSinceReference())
                                 + QString::number(QRandomGenerator::global()->bounded(1000)) + QStringLiteral(".tmp");
        // Aliases, numbers and balances: in the user's own folder, removed when the plug-in ends.
        QString folderError;
        const QString folder = privateUserFolder(&folderError);
        if (folder.isEmpty())
            throw SdmError(folderError);
        const QString dataFile = QDir(folder).filePath(fileName);
        // Lines are joined with CR LF, and the last line also ends with CR LF.
        writeTextFileAtomic(dataFile, lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"), FileAccess::Private);

        QString program;
        QStringList arguments;
        if (!PluginCommand(plugin.Application, dataFile, &program, &arguments)) {
            // No process will start, so the file is removed here. On the other paths, the finished
            // or failed-start handler removes it.
            QFile::remove(dataFile);
            throw SdmError(cannotStart);
        }

        const PluginLimits limits = PluginLimits::fromOptions(m_ctx.optionsIni);
        m_runs.push_back(std::make_unique<Run>());
        Run *run = m_runs.back().get();
        run->name = plugin.Name;
        run->beforeRound = plugin.RunPeriod == RunBeforeEveryRequest;
        run->outputLimit = limits.outputLimitBytes;
        // The process is parented to this object. The Run only watches it through a QPointer,
        // which turns null if the process is deleted.
        auto *process = new QProcess(this);
        run->process = process;
        // Standard output and standard error share one channel, so both count against the output
        // limit. Standard input is the null device, so a plug-in reading it gets end of input at
        // once.
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardInputFile(QProcess::nullDevice());

        connect(process, &QProcess::readyRead, this, [run] { run->read(); });
        connect(process, &QProcess::errorOccurred, this, [this, run, dataFile, cannotStart](QProcess::ProcessError e) {
            // Only a failed start is handled here; other errors are left to the finished handler.
            // A run already over is ignored.
            if (e != QProcess::FailedToStart || run->over)
                return;
            QFile::remove(dataFile);
            const QString text = QStringLiteral("TfrmMain.RunPlugin -- > ") + cannotStart;
            m_ctx.log(text + QStringLiteral(" (") + run->process->errorString() + QLatin1Char(')'), true);
            m_ctx.appendError(kErrorPrefix + text);
            ended(run);
        });
        connect(process, &QProcess::finished, this, [this, run, dataFile](int exitCode, QProcess::ExitStatus status) {
            // The data file is removed before the over check, so it goes whichever way the run
            // ended.
            QFile::remove(dataFile);
            if (run->over)
                return;
            // Reads what is left in the buffer before reporting, since output may arrive together
            // with the end.
            run->read();
            QString text
                = run->timedOut || status == QProcess::CrashExit
                      ? QStringLiteral("Надстройка \"%1\" прервана").arg(run->name)
                      : QStringLiteral("Надстройка \"%1\" завершилась, код выхода %2").arg(run->name).arg(exitCode);
            const QString output = decodeOutput(run->output);
            if (!output.isEmpty())
                text += QStringLiteral(". Вывод:\r\n") + output;
            if (run->dropped > 0)
                text += QStringLiteral("\r\n(вывод обрезан: отброшено байт: %1)").arg(run->dropped);
            // The log entry is marked as an error for a timeout, a crash or a non-zero exit code.
            m_ctx.log(text, run->timedOut || status == QProcess::CrashExit || exitCode != 0);
            ended(run);
        });
        run->timer.setSingleShot(true);
        // On expiry, the run is marked timed out and killed. finished then logs it as interrupted
        // and ends it.
        connect(&run->timer, &QTimer::timeout, this, [this, run, limits] {
            if (run->over || !run->process)
                return;
            run->timedOut = true;
            const QString text
                = QStringLiteral("TfrmMain.RunPlugin -- > %1: надстройка не завершилась за %2 с и остановлена")
                      .arg(run->name)
                      .arg(limits.timeLimitMs / 1000);
            m_ctx.log(text, true);
            m_ctx.appendError(kErrorPrefix + text);
            run->process->kill();
        });

        m_ctx.log(QStringLiteral("Запускаем надстройку \"%1\": %2").arg(plugin.Name, plugin.Application));
        // The time limit is counted from just before the start call.
        run->timer.start(limits.timeLimitMs);
        process->start(program, arguments);
    });
}

void ExternalPlugins::ended(Run *run)
{
    // Marking the run over first makes any handler still to come ignore it, and removes it from
    // runningCount.
    run->over = true;
    run->timer.stop();
    const QString name = run->name;
    // The process's own signal is still being delivered: it goes on a later turn.
    QTimer::singleShot(0, this, [this, run] {
        for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
            if (it->get() == run) {
                m_runs.erase(it);
                break;
            }
        }
        // idle is emitted only after this run is erased and no other run is still going.
        if (runningCount() == 0)
            Q_EMIT idle();
    });
    // pluginEnded goes out at once, with a copy of the name, before the Run is erased.
    Q_EMIT pluginEnded(name);
}

int ExternalPlugins::runningCount() const
{
    int n = 0;
    for (const auto &run : m_runs)
        n += run->over ? 0 : 1;
    return n;
}

bool ExternalPlugins::beforeRoundRunning() const
{
    for (const auto &run : m_runs) {
        if (!run->over && run->beforeRound)
            return true;
    }
    return false;
}

void ExternalPlugins::AttachTo(RequestCycleHooks &hooks)
{
    // Stage 1, before a request round, returns whether a before-request plug-in was due. Stage 2
    // follows the round. Stage 0 is the timer tick, where the daily, weekly and monthly plug-ins
    // come due.
    hooks.beforeRequestPlugins = [this] { return ProcessPlugins(1); };
    hooks.beforeRequestPluginsRunning = [this] { return beforeRoundRunning(); };
    hooks.afterRequestPlugins = [this] { ProcessPlugins(2); };
    hooks.pluginTimerTick = [this] { ProcessPlugins(0); };
}

void ExternalPlugins::WaitUntilIdle()
{
    // With nothing tracked, no idle signal would ever come, so the call returns at once. Otherwise
    // a local event loop runs until idle, including when the only runs left are over and waiting
    // for their deferred erase.
    if (runningCount() == 0 && m_runs.empty())
        return;
    QEventLoop loop;
    connect(this, &ExternalPlugins::idle, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace sdm
