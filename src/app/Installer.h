#pragma once
// The installer's steps, shared by its window and its terminal form: the folder it proposes,
// the copy with its checks and the question before an installed copy is replaced, and the
// texts and titles of what it tells the user.

#include "app/SystemIntegration.h"

#include <QString>
#include <functional>

namespace sdm {

// How an installer form talks to the user.
struct InstallDialogue
{
    // A Yes/No question; true for Yes.
    std::function<bool(const QString &title, const QString &question)> ask;
    // A failure, or a shortcut that could not be made after the program was copied.
    std::function<void(InstallResult result, const QString &title, const QString &message)> tell;
};

class Installer
{
public:
    QString sourceProgram;        // the program file to copy
    QString lastInstalledProgram; // the copy the previous installation left, if any
    QString homeDir;
    QString desktopDir; // where the desktop shortcut goes
    QString menuDir;    // where the menu shortcut goes

    // Paths of the running program and of the user's folders.
    static Installer forThisProgram();

    // The folder of the last installed copy, else ~/Saldomir; with a trailing separator.
    QString proposedFolder() const;

    // A request for this program and these folders.
    InstallRequest request(const QString &folder, bool desktopShortcut, bool menuShortcut) const;

    // Installs; an installed copy is replaced only when the dialogue's question is answered
    // Yes. `installedPath` gets the program's new path.
    InstallResult install(InstallRequest request, const InstallDialogue &dialogue, QString *installedPath) const;

    // "Установка программы \"Saldomir\" v.18.03".
    static QString caption();
    // The title of the box that shows a result's message.
    static QString titleFor(InstallResult result);
    // Asked after a successful installation, titled "Запуск?".
    static QString launchQuestion();
    static QString launchTitle();
    // Starts the installed copy in its folder.
    static bool launch(const QString &installedPath);
};

} // namespace sdm
