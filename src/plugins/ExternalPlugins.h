#pragma once
// External plug-ins: programs the user names in Plugins.ini, started with a text file of the
// latest results of all monitored accounts, before or after every full round or on a daily,
// weekly or monthly schedule. They run as separate processes; the program starts them without
// waiting (its event loop goes on), ends one that runs past its time limit, and writes its
// exit code and the head of its output to the log.

#include "app/AppContext.h"
#include "app/RequestCycle.h"

#include <QObject>
#include <QVector>
#include <memory>
#include <vector>

namespace sdm {

enum PluginRunPeriod : quint8 {
    RunBeforeEveryRequest = 1,
    RunEveryRequest = 2,
    RunEveryDay = 3,
    RunEveryWeek = 4,
    RunEveryMonth = 5,
};

// One configured plug-in; the times are seconds after midnight.
struct TPlugin
{
    QString Name = QStringLiteral("Новая надстройка");
    bool Active = false;
    QString Application; // the program, optionally with arguments of its own
    quint8 RunPeriod = RunEveryRequest;
    qint32 EveryDayTime = 1;
    qint32 EveryWeekDay = 1; // 1 = Monday .. 7 = Sunday
    qint32 EveryWeekTime = 1;
    qint32 EveryMonthDay = 1;
    qint32 EveryMonthTime = 1;
    qint32 ShowWindow = 1; // a window-state code for systems that have one

    bool operator==(const TPlugin &o) const;
};

// The plug-ins of Plugins.ini, in file order.
QVector<TPlugin> ReadPlugins(const IniFile &ini);
// Replaces the whole file with the list (the file is deleted and written only when the list
// is not empty); ShowWindow is read back from what was written.
void SavePlugins(IniFile &ini, QVector<TPlugin> &plugins);
// A time of day as Plugins.ini holds it ("07:05:01").
QString PluginTimeText(qint32 secondsOfDay);

// Whether the plug-in runs in this stage (0 the one-second tick, 1 before a full round's
// walk, 2 after its mail report) at this moment. The scheduled kinds run in any stage when
// the time of day matches to the second.
bool PluginDue(const TPlugin &plugin, int stage, const QDateTime &now);

// The program and arguments a plug-in is started with: the Application text (a path to an
// existing file as it is, otherwise split like a command line) and the data file as one
// more argument.
bool PluginCommand(const QString &application, const QString &dataFile, QString *program, QStringList *arguments);

struct PluginLimits
{
    int timeLimitMs = 600000;         // then the plug-in is ended
    int outputLimitBytes = 64 * 1024; // of its output kept for the log; the rest is read and dropped
    static PluginLimits fromOptions(const IniFile &options);
};

class ExternalPlugins : public QObject
{
    Q_OBJECT
public:
    explicit ExternalPlugins(AppContext &ctx, QObject *parent = nullptr);
    ~ExternalPlugins() override;

    // From ctx.pluginsIni.
    void Reload();
    void setPlugins(QVector<TPlugin> plugins) { m_plugins = std::move(plugins); }
    const QVector<TPlugin> &plugins() const { return m_plugins; }

    // Runs the plug-ins due in this stage; an error of one goes to Errors.txt and the others
    // run. True when a before-round plug-in was started.
    bool ProcessPlugins(int stage);
    // Writes the data file and starts the plug-in; returns at once. Throws SdmError when the
    // data file cannot be written; a program that does not start is reported to Errors.txt.
    void RunPlugin(const TPlugin &plugin);

    // Plug-ins still running; of them, started before a round.
    int runningCount() const;
    bool beforeRoundRunning() const;

    // Fills the cycle's plug-in hooks.
    void AttachTo(RequestCycleHooks &hooks);
    // For a process that does nothing else (batch mode): turns the event loop until the
    // running plug-ins have ended (each at most its time limit).
    void WaitUntilIdle();

Q_SIGNALS:
    // A started plug-in has ended (or could not start); then, when none runs any more, idle().
    void pluginEnded(const QString &name);
    void idle();

private:
    struct Run;
    void ended(Run *run);

    AppContext &m_ctx;
    QVector<TPlugin> m_plugins;
    std::vector<std::unique_ptr<Run>> m_runs;
    bool m_processing = false;
};

} // namespace sdm
