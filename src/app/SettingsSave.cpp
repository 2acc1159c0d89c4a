#include "app/SettingsSave.h"

#include "app/AppContext.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryStore.h"
#include "util/SdmError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sdm {

namespace {

bool sameFolder(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Replaces `to` by a copy of `from`: the copy is made beside the target first, so a failed
// copy leaves the old file in place.
bool replaceByCopy(const QString &from, const QString &to)
{
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part))
        return false;
    if (QFile::exists(to) && !QFile::remove(to)) {
        QFile::remove(part);
        return false;
    }
    return QFile::rename(part, to);
}

// Puts a copy of a backup's history file in place of the live one. The copy is made beside
// the live file while the store is still open; the store closes only then. The live file's
// journal may hold rows the close could not fold into the file (another reader had it open):
// it stays beside the old file until the copy stands in its place, and then goes, so the
// restored file never gets it. Any step that fails puts the old file back with its journal.
bool replaceHistoryFile(AppContext &ctx, const QString &from, const QString &live, bool *historyClosed)
{
    const QString part = live + QStringLiteral(".part");
    const QString old = live + QStringLiteral(".old");
    const QString wal = live + QStringLiteral("-wal");
    const QString shm = live + QStringLiteral("-shm");
    QFile::remove(part);
    if (!QFile::copy(from, part)) {
        QFile::remove(part);
        return false;
    }
    if (ctx.history) {
        ctx.history.reset();
        *historyClosed = true;
    }
    const bool hadLive = QFile::exists(live);
    QFile::remove(old);
    if (hadLive && !QFile::rename(live, old)) {
        QFile::remove(part);
        return false;
    }
    const auto putBack = [&] {
        QFile::remove(live);
        if (hadLive)
            QFile::rename(old, live);
        QFile::remove(part);
        return false;
    };
    if (!QFile::rename(part, live))
        return putBack();
    // The index goes first: should the journal then stay, the old file is put back with it
    // and rebuilds its index from it.
    if (QFile::exists(shm) && !QFile::remove(shm))
        return putBack();
    if (QFile::exists(wal) && !QFile::remove(wal))
        return putBack();
    QFile::remove(old);
    return true;
}

bool isEmbeddedHistoryFile(const AppContext &ctx, const QString &name)
{
    return name == QLatin1String(kHistoryDbFile) && ctx.history && ctx.history->engine() == HistoryEngine::SQLite
           && sameFolder(ctx.history->config().sqlitePath, ctx.path(name));
}

} // namespace

PhoneSettings RowsForEditing(AppContext &ctx)
{
    ctx.phones.ReloadIfChanged(ctx.catalogue.regionResolver(), ctx.errors.get());
    return ctx.phones;
}

void SaveSettings(AppContext &ctx, const PhoneSettings &rows, const TOptions &options)
{
    guarded("TfrmSetup.SaveSettings", [&] {
        // The options are put into a copy first: a value they cannot store stops the save
        // before phones.ini is touched.
        IniFile ini = ctx.optionsIni;
        SaveIniFile(ini, options, DefaultPassCodec());
        PhoneSettings saved = rows;
        saved.SavePhonesInfoToIni(ctx.path(QStringLiteral("phones.ini")), saved.PhoneCount());
        ctx.phones = std::move(saved);
        ini.flush();
        ctx.optionsIni = std::move(ini);
        ctx.options = options;
    });
}

const QStringList &BackupFileNames()
{
    static const QStringList names{QLatin1String(kHistoryMdbFile), QLatin1String(kHistoryDbFile),
                                   QStringLiteral("Options.ini"),  QStringLiteral("phones.ini"),
                                   QStringLiteral("Plugins.ini"),  QStringLiteral("servers.ini")};
    return names;
}

BackupOutcome CreateBackup(AppContext &ctx, const QString &folder)
{
    BackupOutcome out;
    if (sameFolder(folder, ctx.workDir)) {
        out.message = QStringLiteral("Резервную копию нельзя создать в папке самой программы. Выберите другую папку.");
        return out;
    }
    for (const QString &name : BackupFileNames()) {
        const QString target = QDir(folder).filePath(name);
        bool copied = true;
        try {
            if (isEmbeddedHistoryFile(ctx, name))
                copied = ctx.history->CopyDatabaseTo(target);
            else if (QFile::exists(ctx.path(name)))
                copied = replaceByCopy(ctx.path(name), target);
        } catch (...) {
            copied = false;
        }
        if (!copied) {
            out.message = QStringLiteral("Произошла ошибка при копировании файла ") + name;
            return out;
        }
    }
    out.ok = true;
    out.message = QStringLiteral("Копия информации и настроек успешно создана!");
    return out;
}

BackupOutcome RestoreBackup(AppContext &ctx, const QString &folder)
{
    BackupOutcome out;
    if (sameFolder(folder, ctx.workDir)) {
        out.message = QStringLiteral("Это папка самой программы, а не папка резервной копии.");
        return out;
    }
    bool historyClosed = false;
    QString failed;
    for (const QString &name : BackupFileNames()) {
        const QString source = QDir(folder).filePath(name);
        if (!QFile::exists(source))
            continue;
        const QString target = ctx.path(name);
        const bool copied = name == QLatin1String(kHistoryDbFile)
                                ? replaceHistoryFile(ctx, source, target, &historyClosed)
                                : replaceByCopy(source, target);
        if (!copied) {
            failed = name;
            break;
        }
    }
    try {
        ctx.optionsIni.load();
        LoadOptions(ctx);
        ctx.phones.LoadPhonesInfoFromIni(ctx.path(QStringLiteral("phones.ini")), ctx.phones.PhoneCount(),
                                         ctx.catalogue.regionResolver(), ctx.errors.get());
    } catch (...) {
        if (failed.isEmpty())
            out.message = currentExceptionMessage();
    }
    if (historyClosed)
        StartHistoryStore(ctx);
    if (!failed.isEmpty()) {
        out.message = QStringLiteral("Произошла ошибка при восстановления файла ") + failed;
        return out;
    }
    if (!out.message.isEmpty())
        return out;
    out.ok = true;
    out.message = QStringLiteral("Информации и настройки успешно восстановлены из резервной копии!");
    return out;
}

} // namespace sdm
