/*
 * Builds an AppContext at start-up and saves it at exit. resolveWorkDir gives workDir, which every
 * ctx.path call needs, so it comes first. InitCommon then opens Options.ini, the logs,
 * Plugins.ini, the services store and the history store. LoadCatalogueAndAccounts passes
 * ctx.errors, so it follows InitCommon. LoadHistoryIntoRecords reads the loaded rows and options,
 * so it follows both loads. SaveState writes the options and, only when they changed, the phone
 * rows.
 */
#include "app/AppContext.h"

#include "accounts/Passw.h"
#include "util/SdmError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace sdm {

void AppContext::log(const QString &text, bool isError) const
{
    // Before InitCommon creates the logger, logging does nothing.
    if (logger)
        logger->Log(text, isError);
}

void AppContext::appendError(const QString &text) const
{
    if (!errors)
        return;
    // A failing Errors.txt is reported only to the main log and never thrown.
    try {
        errors->AppendStringToFile(text);
    } catch (...) {
        log(QStringLiteral("Не удалось записать в Errors.txt: ") + text, true);
    }
}

namespace {

QString withSeparator(QString dir)
{
    // The trailing "/" lets ctx.path join a file name by plain concatenation.
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

bool folderWritable(const QString &dir)
{
    // Writability is tested by creating a temporary file, which QTemporaryFile removes when the
    // probe goes out of scope.
    QTemporaryFile probe(withSeparator(dir) + QStringLiteral(".saldomir-write-test-XXXXXX"));
    return probe.open();
}

} // namespace

bool isInstalledProgram(const QString &programPath)
{
    // For example "/usr/lib/saldomir/saldomir" gives the folder "/usr/lib/saldomir", which counts
    // as installed.
    const QString dir = QDir::cleanPath(QFileInfo(programPath).absolutePath());
    return dir.endsWith(QLatin1String("/lib/saldomir"));
}

QString userDataWorkDir()
{
    const QString dir
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Saldomir");
    // Made here, the folder is the user's alone: it holds accounts, passwords and balances. A
    // folder that exists keeps what the user set.
    if (!QFileInfo::exists(dir) && QDir().mkpath(dir))
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

QString resolveWorkDir(const QString &programPath, const QStringList &args, QString *warning)
{
    QString dir;
    for (const QString &a : args) {
        // The match may stand anywhere in the argument and ignores case. The name starts 8
        // characters after it, past "WorkDir" and one more character, and is capped at 260. For
        // example "WorkDir=/data" gives "/data". A later valid argument replaces an earlier one.
        const int at = a.indexOf(QLatin1String("WorkDir"), 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        const QString named = a.mid(at + 8, 260).trimmed();
        if (!named.isEmpty() && QFileInfo(named).isDir()) {
            dir = named;
        } else if (warning) {
            *warning = QStringLiteral("Папка WorkDir \"%1\" не найдена, используется папка программы").arg(named);
        }
    }
    // The default only without a usable WorkDir=, so that a worker started with one creates no
    // folder. An installed program keeps its data with the user, never beside the program
    // file, even when it runs as root and could write there.
    if (dir.isEmpty())
        dir = isInstalledProgram(programPath) ? userDataWorkDir() : QFileInfo(programPath).absolutePath();
    // Even a named folder falls back to the user's data folder when it cannot be written. A
    // warning already set is kept.
    if (!folderWritable(dir)) {
        const QString fallback = userDataWorkDir();
        if (warning && warning->isEmpty())
            *warning = QStringLiteral("Папка \"%1\" недоступна для записи, используется \"%2\"").arg(dir, fallback);
        dir = fallback;
    }
    return withSeparator(QFileInfo(dir).absoluteFilePath());
}

void resolveProgramName(AppContext &ctx, const QStringList &args)
{
    // Only the general edition exists; any other name still runs as Saldomir.
    ctx.programName = QStringLiteral("Saldomir");
    ctx.edition = 0;
    Q_UNUSED(args);
}

void InitCommon(AppContext &ctx)
{
    try {
        ctx.startTime = ctx.now();
        ctx.optionsIni.setFileName(ctx.path(QStringLiteral("Options.ini")));
        ctx.optionsIni.load();
        const bool erase = ctx.optionsIni.readBool(QStringLiteral("Debug"), QStringLiteral("EraseLogFile"), true);
        QString logFile = logFileNameForProgram(ctx.programPath);
        // The log goes beside the program unless the program is installed or that folder is
        // unwritable. Otherwise a file of the same name is used in workDir.
        if (isInstalledProgram(ctx.programPath) || !folderWritable(QFileInfo(logFile).absolutePath()))
            logFile = ctx.path(QFileInfo(logFile).fileName());
        ctx.logger = std::make_unique<TLogger>(logFile, erase, ctx.clock);
        // LoadOptions later replaces this with the value from the loaded options.
        ctx.logger->EnableLogFile
            = ctx.optionsIni.readBool(QStringLiteral("Debug"), QStringLiteral("EnableLogFile"), true);
        ctx.logger->ProgramName = ctx.programName;
        ctx.errors = std::make_unique<TErrorLog>(ctx.path(QStringLiteral("Errors.txt")), ctx.clock);
        ctx.errors->ProgramName = ctx.programName;
        ctx.pluginsIni.setFileName(ctx.path(QStringLiteral("Plugins.ini")));
        ctx.pluginsIni.load();
        ctx.services = std::make_unique<UslugiOnStore>(ctx.path(UslugiOnStore::kFileName));
        ctx.services->load();
        ctx.log(QStringLiteral("Старт программы"));

        // The history store starts last, once ctx.errors exists to receive the reason it fails.
        StartHistoryStore(ctx);
    } catch (...) {
        // The failure goes to Errors.txt when that log was already created, and is raised again
        // with the "Common.Init" prefix.
        const QString msg = QStringLiteral("Common.Init --> ") + currentExceptionMessage();
        ctx.appendError(msg);
        throw SdmError(msg);
    }
}

void StartHistoryStore(AppContext &ctx)
{
    // The previous store is destroyed before a new one starts.
    ctx.history.reset();
    HistoryStartParams hp;
    hp.workDir = ctx.workDir;
    hp.connectionString = ctx.optionsIni.readString(QStringLiteral("DataBase"), QStringLiteral("ConnectionString"));
    hp.banUseDataBase = ctx.optionsIni.readBool(QStringLiteral("Additional"), QStringLiteral("BanUseDataBase"), false);
    hp.realAverageDaysCount
        = ctx.optionsIni.readInteger(QStringLiteral("Hidden"), QStringLiteral("RealAverageDaysCount"), 30);
    HistoryHooks hooks;
    // The hooks capture ctx by reference, so the context must outlive the store.
    hooks.log = [&ctx](const QString &t) { ctx.log(t); };
    hooks.appendError = [&ctx](const QString &t) { ctx.appendError(t); };
    hooks.warn = [&ctx](const QString &t) { ctx.appendError(t); };
    try {
        ctx.history = StartHistory(hp, hooks, ctx.clock);
    } catch (...) {
        // A store that fails leaves history null, so historyEnabled is false and the program goes
        // on.
        ctx.history.reset();
        ctx.appendError(QStringLiteral("Ведение истории баланса невозможно по следующей причине: ")
                        + currentExceptionMessage());
    }
}

void LoadCatalogueAndAccounts(AppContext &ctx)
{
    guarded("TfrmMain.FormCreate", [&] {
        // The catalogue is built before the rows load, because regionResolver decides how their
        // Region codes are checked and replaced.
        ctx.catalogue = TOperatorCatalogue(OperatorHosts::load(ctx.workDir));
        ctx.catalogue.unical_ChangeStaticOperators();
        ctx.catalogue.PrepareServersIni(ctx.workDir);
        ctx.catalogue.LoadPluginOperators(ctx.workDir);
        ctx.phones.LoadPhonesInfoFromIni(ctx.path(QStringLiteral("phones.ini")), ctx.phones.PhoneCount(),
                                         ctx.catalogue.regionResolver(), ctx.errors.get());
    });
}

void LoadOptions(AppContext &ctx)
{
    guarded("TfrmMain.LoadIniFile", [&] {
        const TPassCodec codec = DefaultPassCodec();
        ctx.options = LoadIniFile(ctx.optionsIni, codec);
        ctx.misc = LoadMiscOptions(ctx.optionsIni);
        ctx.proxy = LoadProxyOptions(ctx.optionsIni, codec);
        // The logger is checked for null, since it exists only after InitCommon.
        if (ctx.logger) {
            ctx.logger->EnableLogFile = ctx.options.EnableLogFile;
        }
    });
}

void SaveState(AppContext &ctx)
{
    guarded("TfrmMain.SaveIniFile", [&] {
        SaveIniFile(ctx.optionsIni, ctx.options, DefaultPassCodec());
        // The options are flushed before the phone rows. The phone save writes only when rows
        // changed.
        ctx.optionsIni.flush();
        ctx.phones.SavePhonesInfoIfChanged(ctx.catalogue.regionResolver(), ctx.errors.get());
    });
}

void LoadHistoryIntoRecords(AppContext &ctx)
{
    if (!ctx.history)
        return;
    guarded("TfrmMain.StartWork", [&] {
        std::vector<HistoryAccount> accounts;
        for (int n = 1; n <= ctx.phones.PhoneCount(); ++n) {
            const TPhoneSetting &r = ctx.phones.row(n);
            // Rows with neither a number nor monitoring are skipped. Each account keeps its row
            // position n.
            if (r.Number.isEmpty() && !r.Monitor)
                continue;
            accounts.push_back({n, r.Number, r.Alias, r.Monitor});
        }
        ctx.history->LoadHistoryInformation(ctx.issas, accounts, ctx.options.refreshHours());
    });
}

} // namespace sdm
