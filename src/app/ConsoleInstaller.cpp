/*
 * Installs into the /Folder= folder, or the installer's proposed folder when that is empty. The
 * result maps to exit code 0 for Installed and 1 for anything else.
 */
#include "app/ConsoleInstaller.h"

#include "app/CommandLine.h"

namespace sdm {

int ConsoleInstaller::run(const QStringList &args, QTextStream &in, QTextStream &out, bool inputIsTerminal) const
{
    QString folder = prefixedValue(args, QStringLiteral("/Folder="));
    if (folder.isEmpty())
        folder = installer.proposedFolder();
    out << Installer::caption() << QStringLiteral(" в ") << folder << Qt::endl;
    InstallDialogue dialogue;
    // Only an answer starting with "y" or "Y" after trimming means yes, so an empty line means no.
    // Without a terminal the question is printed and answered no.
    dialogue.ask = [&](const QString &, const QString &question) {
        if (!inputIsTerminal) {
            out << question << Qt::endl; // nobody can answer: the installed copy stays
            return false;
        }
        out << question << QStringLiteral(" [y/N] ") << Qt::flush;
        return in.readLine().trimmed().toLower().startsWith(QLatin1Char('y'));
    };
    dialogue.tell = [&](InstallResult, const QString &, const QString &message) { out << message << Qt::endl; };
    QString installed;
    const InstallResult res = installer.install(
        installer.request(folder, true, hasSwitch(args, QStringLiteral("MenuShortcut"))), dialogue, &installed);
    if (res != InstallResult::Installed)
        return 1;
    out << QStringLiteral("Программа \"Saldomir\" успешно установлена: ") << installed << Qt::endl;
    return 0;
}

} // namespace sdm
