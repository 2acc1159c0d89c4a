#pragma once
// The installer as it runs from a terminal (or without a display): the installer's steps with
// /Folder= for the folder and /MenuShortcut for the menu entry. On a terminal it asks before it
// replaces an installed copy; without one it leaves that copy alone.

#include "app/Installer.h"

#include <QStringList>
#include <QTextStream>

namespace sdm {

class ConsoleInstaller
{
public:
    Installer installer;

    static ConsoleInstaller forThisProgram() { return ConsoleInstaller{Installer::forThisProgram()}; }

    // Reads the answer from `in` only when `inputIsTerminal`; returns the exit code.
    int run(const QStringList &args, QTextStream &in, QTextStream &out, bool inputIsTerminal) const;
};

} // namespace sdm
