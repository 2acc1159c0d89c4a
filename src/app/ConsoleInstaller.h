#pragma once
// The installer as it runs from a terminal: copies the program into its folder (the one of
// the last installed copy, or ~/Saldomir) and puts a shortcut on the desktop. On a terminal
// it asks before it replaces an installed copy; without one it leaves that copy alone.

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace sdm {

class ConsoleInstaller
{
public:
    QString sourceProgram;        // the program file to copy
    QString lastInstalledProgram; // the copy the previous installation left, if any
    QString homeDir;
    QString desktopDir;
    QString menuDir;

    // Paths of the running program and of the user's folders.
    static ConsoleInstaller forThisProgram();

    // Reads the answer from `in` only when `inputIsTerminal`; returns the exit code.
    int run(const QStringList &args, QTextStream &in, QTextStream &out, bool inputIsTerminal) const;
};

} // namespace sdm
