#include "app/ConsoleInstaller.h"

#include "app/CommandLine.h"
#include "app/SystemIntegration.h"
#include "util/Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace sdm {

ConsoleInstaller ConsoleInstaller::forThisProgram()
{
    ConsoleInstaller i;
    i.sourceProgram = QCoreApplication::applicationFilePath();
    i.lastInstalledProgram = ProgramPathFromRegistry();
    i.homeDir = QDir::homePath();
    i.desktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    i.menuDir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    return i;
}

int ConsoleInstaller::run(const QStringList &args, QTextStream &in, QTextStream &out, bool inputIsTerminal) const
{
    QString folder = prefixedValue(args, QStringLiteral("/Folder="));
    if (folder.isEmpty()) {
        folder = lastInstalledProgram.isEmpty() ? homeDir + QStringLiteral("/Saldomir")
                                                : QFileInfo(lastInstalledProgram).absolutePath();
    }
    InstallRequest r;
    r.folder = folder;
    r.sourceProgram = sourceProgram;
    r.desktopDir = desktopDir;
    r.menuDir = menuDir;
    r.menuShortcut = hasSwitch(args, QStringLiteral("MenuShortcut"));
    out << QStringLiteral("Установка программы \"Saldomir\" v.%1 в ").arg(QLatin1String(kProgramVersion)) << folder
        << Qt::endl;
    QString installed, message;
    InstallResult res = InstallProgram(r, &installed, &message);
    if (res == InstallResult::AlreadyInstalled && inputIsTerminal) {
        out << message << QStringLiteral(" [y/N] ") << Qt::flush;
        if (!in.readLine().trimmed().toLower().startsWith(QLatin1Char('y')))
            return 1;
        r.replaceExisting = true;
        res = InstallProgram(r, &installed, &message);
    }
    if (!message.isEmpty())
        out << message << Qt::endl;
    if (res != InstallResult::Installed)
        return 1;
    out << QStringLiteral("Программа \"Saldomir\" успешно установлена: ") << installed << Qt::endl;
    return 0;
}

} // namespace sdm
