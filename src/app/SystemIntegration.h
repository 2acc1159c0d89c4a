#pragma once
// Where the program meets the desktop: start with the system, the program path kept for
// the installer, the installer's copy and shortcuts, and the warnings about folders the
// program should not run from.

#include <QString>

namespace sdm {

// Start with the system: the Run value on Windows, an XDG autostart entry elsewhere
// (autostartDir defaults to the user's autostart folder).
bool GetAutoStart(const QString &autostartDir = QString());
void SetAutoStart(bool on, const QString &programPath, const QString &autostartDir = QString());

// The program path as the installer reads it back: in double quotes when it holds a blank.
QString QuotedProgramPath(const QString &programPath);
void SaveProgramPathToRegistry(const QString &programPath);
QString ProgramPathFromRegistry();

// The warning shown before the program runs from the desktop or a temporary folder;
// empty when the folder is fine.
QString LocationWarning(const QString &workDir, const QString &desktopDir, const QString &tempDir);

struct InstallRequest
{
    QString folder;        // target folder
    QString sourceProgram; // the running program file
    bool desktopShortcut = true;
    bool menuShortcut = false;
    QString desktopDir;           // where the desktop shortcut goes
    QString menuDir;              // where the menu shortcut goes
    bool replaceExisting = false; // the user agreed to update an installed copy
};

enum class InstallResult { Installed, BadFolder, AlreadyInstalled, CannotDelete, CannotCreateFolder, CannotCopy };

// Copies the program into the folder and creates the shortcuts. `message` gets the text
// to show for every result but Installed.
InstallResult InstallProgram(const InstallRequest &request, QString *installedPath, QString *message);

// True when the program runs as its own installer (its file name holds "sdm_inst").
bool IsInstallerName(const QString &programPath);

} // namespace sdm
