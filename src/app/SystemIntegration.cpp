/*
 * Turns start with the session on and off, keeps the program path in per-user native settings,
 * warns about folders the program should not run from, and installs the program into a folder with
 * optional shortcuts. On Windows autostart is a value in the user's Run key. Elsewhere it is a
 * desktop entry in an autostart folder, and that file's existence is the "on" state. One helper
 * writes the desktop entries for both autostart and installer shortcuts. ProgramPathFromRegistry
 * strips the quotes that SaveProgramPathToRegistry adds.
 */
#include "app/SystemIntegration.h"

#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace sdm {
namespace {

// These names key both the per-user settings and the value under the Run key.
const QString kOrganisation = QStringLiteral("Korvex");
const QString kApplication = QStringLiteral("Vantorel");

// A non-empty dir is used as given; an empty one falls back to the writable config location plus
// "/autostart".
QString autostartFolder(const QString &dir)
{
    if (!dir.isEmpty())
        return dir;
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/autostart");
}

QString autostartFile(const QString &dir) { return autostartFolder(dir) + QStringLiteral("/Vantorel.desktop"); }

// Desktop entries quote arguments with double quotes and escape \, ", ` and $ inside.
QString desktopExec(const QString &path)
{
    QString p = path;
    // The backslash is escaped first; escaping it after the others would double the backslashes
    // just added. For example, a\b"c becomes "a\\b\"c".
    for (const char *c : {"\\", "\"", "`", "$"})
        p.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
    return QLatin1Char('"') + p + QLatin1Char('"');
}

void writeDesktopEntry(const QString &file, const QString &programPath, const QString &workDir, bool autostart)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Saldomir\nComment=Saldomir\n");
    text += QStringLiteral("Exec=") + desktopExec(programPath) + QLatin1Char('\n');
    // Only installer shortcuts pass a working folder; autostart passes an empty one, so its entry
    // has no Path line.
    if (!workDir.isEmpty())
        text += QStringLiteral("Path=") + workDir + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    if (autostart)
        text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    // The mkpath result is not checked; if the folder is still missing, open fails below and the
    // function throws.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    // Desktop files are UTF-8 by definition.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw SdmError(QStringLiteral("Не удается записать файл ") + file);
    f.close();
    // The owner's execute bit is added after the file is closed; a failure to set it is ignored.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

} // namespace

bool GetAutoStart(const QString &autostartDir)
{
    return guarded("TfrmMain.GetAutoStart", [&] {
#ifdef Q_OS_WIN
        QSettings run(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                      QSettings::NativeFormat);
        // Autostart counts as on when the Run value holds a non-empty string.
        return !run.value(kApplication).toString().isEmpty();
#else
        return QFileInfo::exists(autostartFile(autostartDir));
#endif
    });
}

void SetAutoStart(bool on, const QString &programPath, const QString &autostartDir)
{
    guarded("TfrmMain.SetAutoStart", [&] {
#ifdef Q_OS_WIN
        QSettings run(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                      QSettings::NativeFormat);
        if (on)
            run.setValue(kApplication, QuotedProgramPath(QDir::toNativeSeparators(programPath)));
        else
            run.remove(kApplication);
#else
        const QString file = autostartFile(autostartDir);
        if (on)
            writeDesktopEntry(file, programPath, QString(), true);
        else if (QFileInfo::exists(file) && !QFile::remove(file))
            throw SdmError(QStringLiteral("Не удается удалить файл ") + file);
#endif
    });
}

QString QuotedProgramPath(const QString &programPath)
{
    // Only a space triggers the quotes: /opt/my app/run is wrapped in double quotes, while
    // /opt/app/run stays bare.
    return programPath.contains(QLatin1Char(' ')) ? QLatin1Char('"') + programPath + QLatin1Char('"') : programPath;
}

void SaveProgramPathToRegistry(const QString &programPath)
{
    guarded("TfrmMain.SaveProgramPathToRegistry", [&] {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
        s.setValue(QStringLiteral("ProgramPath"), QuotedProgramPath(QDir::toNativeSeparators(programPath)));
        s.sync();
    });
}

QString ProgramPathFromRegistry()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
    QString p = s.value(QStringLiteral("ProgramPath")).toString();
    // One leading and one trailing quote are removed independently, so an unquoted value comes
    // back unchanged.
    if (p.startsWith(QLatin1Char('"')))
        p.remove(0, 1);
    if (p.endsWith(QLatin1Char('"')))
        p.chop(1);
    return p;
}

QString LocationWarning(const QString &workDir, const QString &desktopDir, const QString &tempDir)
{
    const QString dir = QDir::cleanPath(QDir::fromNativeSeparators(workDir));
    const QString last = QFileInfo(dir).fileName();
    // The desktop counts either as a case-insensitive exact match with desktopDir or as a last
    // folder name with one of three spellings; a subfolder of the desktop fails the first test.
    const bool onDesktop = (!desktopDir.isEmpty() && dir.compare(QDir::cleanPath(desktopDir), Qt::CaseInsensitive) == 0)
                           || last.compare(QStringLiteral("Рабочий стол"), Qt::CaseInsensitive) == 0
                           || last.compare(QLatin1String("Desctop"), Qt::CaseInsensitive) == 0
                           || last.compare(QLatin1String("Desktop"), Qt::CaseInsensitive) == 0;
    const bool inTemp
        = (!tempDir.isEmpty()
           && (dir + QLatin1Char('/')).startsWith(QDir::cleanPath(tempDir) + QLatin1Char('/'), Qt::CaseInsensitive))
          || dir.contains(QLatin1String("/temp"), Qt::CaseInsensitive);
    // The tail closes the quote opened around the folder in either message and suggests a folder
    // under the home path.
    const QString tail
        = QStringLiteral("\".\nОчень рекомендуем установить ее в другое место жесткого диска. К примеру, в папку ")
          + QDir::homePath() + QStringLiteral("/Saldomir/.\nПродолжить работу?");
    // When both conditions hold, the desktop message is the one returned.
    if (onDesktop)
        return QStringLiteral("Программа установлена на рабочем столе в директории \"")
               + QDir::toNativeSeparators(workDir) + tail;
    if (inTemp)
        return QStringLiteral("Программа запущена из временной директории \"") + QDir::toNativeSeparators(workDir)
               + tail;
    return QString();
}

bool IsInstallerName(const QString &programPath)
{
    // Only the file name is searched, case-insensitively; folder names do not count.
    return QFileInfo(programPath).fileName().toLower().contains(QLatin1String("sdm_inst"));
}

InstallResult InstallProgram(const InstallRequest &request, QString *installedPath, QString *message)
{
    // A blank or whitespace-only folder is rejected before anything on disk is touched.
    QString folder = request.folder.trimmed();
    if (folder.isEmpty()) {
        *message = QStringLiteral("Ошибка в названии каталога установки");
        return InstallResult::BadFolder;
    }
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
#ifdef Q_OS_WIN
    const QString target = folder + QStringLiteral("Saldomir.exe");
#else
    const QString target = folder + QStringLiteral("Saldomir");
#endif
    *installedPath = target;
    // From here on installedPath is set, on failure paths too.
    if (QFileInfo::exists(target)) {
        // Without replaceExisting nothing changes; the message asks whether to update, and the
        // caller can call again with replaceExisting set.
        if (!request.replaceExisting) {
            *message = QStringLiteral("Программа в этом каталоге уже установлена. Обновить?");
            return InstallResult::AlreadyInstalled;
        }
        if (!QFile::remove(target)) {
            *message = QStringLiteral("Не удается удалить файл %1.\nВозможно, что программа \"Saldomir\" уже запущена.")
                           .arg(QFileInfo(target).fileName());
            return InstallResult::CannotDelete;
        }
    }
    if (!QDir().mkpath(folder)) {
        *message = QStringLiteral("Не удается создать каталог ") + folder;
        return InstallResult::CannotCreateFolder;
    }
    // Copy through a temporary name so that a failed copy leaves no half program behind.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    // If either the copy or the rename fails, the partial file is removed and nothing stands under
    // the temporary name.
    if (!QFile::copy(request.sourceProgram, partial) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        *message = QStringLiteral("Не удается скопировать программу в ") + target;
        return InstallResult::CannotCopy;
    }
    // The source's permissions are copied so the execute bit carries over.
    QFile::setPermissions(target, QFile::permissions(request.sourceProgram));
    try {
        // A shortcut is written only when it is requested and its folder is known; its working
        // folder is the install folder.
        if (request.desktopShortcut && !request.desktopDir.isEmpty())
            writeDesktopEntry(request.desktopDir + QStringLiteral("/Saldomir.desktop"), target, folder, false);
        if (request.menuShortcut && !request.menuDir.isEmpty())
            writeDesktopEntry(request.menuDir + QStringLiteral("/Saldomir.desktop"), target, folder, false);
    } catch (const SdmError &e) {
        *message = e.message();
        // A failed shortcut still returns Installed but leaves a non-empty message, while full
        // success clears the message, so the caller can tell the two apart.
        return InstallResult::Installed; // the program is in place; only a shortcut is missing
    }
    message->clear();
    return InstallResult::Installed;
}

} // namespace sdm
