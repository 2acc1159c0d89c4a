/*
 * Collects the running program's path, the last installed copy and the user's folders, proposes a
 * target folder and builds install requests from them. install calls InstallProgram and, when it
 * reports an installed copy, asks through the dialogue; only a Yes repeats the call with
 * replaceExisting set. Any message left afterwards is shown with a title chosen from the result,
 * and launch starts the new copy.
 */
#include "app/Installer.h"

#include "util/Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace sdm {

Installer Installer::forThisProgram()
{
    Installer i;
    i.sourceProgram = QCoreApplication::applicationFilePath();
    i.lastInstalledProgram = ProgramPathFromRegistry();
    i.homeDir = QDir::homePath();
    i.desktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    i.menuDir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    return i;
}

QString Installer::proposedFolder() const
{
    // With a last copy at "/opt/x/Saldomir" this gives "/opt/x/"; without one it is the home
    // folder plus "/Saldomir/".
    QString folder = lastInstalledProgram.isEmpty() ? homeDir + QStringLiteral("/Saldomir")
                                                    : QFileInfo(lastInstalledProgram).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

InstallRequest Installer::request(const QString &folder, bool desktopShortcut, bool menuShortcut) const
{
    InstallRequest r;
    r.folder = folder;
    r.sourceProgram = sourceProgram;
    r.desktopDir = desktopDir;
    r.menuDir = menuDir;
    r.desktopShortcut = desktopShortcut;
    r.menuShortcut = menuShortcut;
    return r;
}

InstallResult Installer::install(InstallRequest request, const InstallDialogue &dialogue, QString *installedPath) const
{
    QString message;
    InstallResult result = InstallProgram(request, installedPath, &message);
    if (result == InstallResult::AlreadyInstalled) {
        // A No returns AlreadyInstalled without telling the user anything more.
        if (!dialogue.ask(titleFor(result), message))
            return result;
        request.replaceExisting = true;
        result = InstallProgram(request, installedPath, &message);
    }
    // A plain success leaves the message empty and shows nothing; an Installed result with a
    // message is only a warning.
    if (!message.isEmpty())
        dialogue.tell(result, titleFor(result), message);
    return result;
}

QString Installer::caption()
{
    return QStringLiteral("Установка программы \"Saldomir\" v.") + QLatin1String(kProgramVersion);
}

QString Installer::titleFor(InstallResult result)
{
    switch (result) {
    case InstallResult::AlreadyInstalled: return QStringLiteral("Обновить?");
    case InstallResult::CannotDelete: return QStringLiteral("Ошибка удаления");
    case InstallResult::Installed: return QStringLiteral("Предупреждение"); // only a shortcut is missing
    case InstallResult::BadFolder:
    case InstallResult::CannotCreateFolder:
    case InstallResult::CannotCopy: break;
    }
    // The three failure cases that break out of the switch all get this generic title.
    return QStringLiteral("Ошибка");
}

QString Installer::launchQuestion()
{
    return QStringLiteral("Программа \"Saldomir\" успешно установлена.\nЗапустить ее сейчас?");
}

QString Installer::launchTitle() { return QStringLiteral("Запуск?"); }

bool Installer::launch(const QString &installedPath)
{
    // Detached, so the new copy keeps running after the installer exits; its working folder is its
    // own folder.
    return QProcess::startDetached(installedPath, {}, QFileInfo(installedPath).absolutePath());
}

} // namespace sdm
