#pragma once
// The start of a run that works with the account data (the normal run, batch mode, the
// one-shot query): logs and files prepared, the warning about a folder the program should
// not run from, the catalogue and the accounts loaded, the windows created.

#include "app/AppContext.h"
#include "app/AppWindows.h"

#include <QString>
#include <QTextStream>

namespace sdm {

class QtMessageRouting;

struct StartUp
{
    QString workDirWarning; // resolveWorkDir's warning: it also goes to Errors.txt
    QString desktopDir;     // the folders the program should not run from
    QString tempDir;
    QtMessageRouting *qtMessages = nullptr; // gets the log as soon as it exists

    // False when the program must end (exit code 1); what the user must read went to `err`.
    bool run(AppContext &ctx, AppWindows &windows, QTextStream &err) const;
};

} // namespace sdm
