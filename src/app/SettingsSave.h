#pragma once
// What the settings window keeps and restores, without the window: the account rows it
// edits (a copy of the program's, from phones.ini), the save of OK and Apply once the
// checks passed, and the backup of the settings and history into a folder and back.

#include "accounts/Options.h"
#include "accounts/PhoneSettings.h"

#include <QString>
#include <QStringList>

namespace sdm {

struct AppContext;

// The rows the window starts from: the program's, read again when phones.ini changed on
// disk since the program read or wrote it.
PhoneSettings RowsForEditing(AppContext &ctx);

// Writes the rows to phones.ini (atomically), then the options into Options.ini, and the
// program takes both over. Nothing is written and nothing taken over when a value cannot
// be stored (SdmError "TfrmSetup.SaveSettings -- > ..."); a failure to write Options.ini
// after phones.ini was written leaves the program with the new rows and the options it had.
void SaveSettings(AppContext &ctx, const PhoneSettings &rows, const TOptions &options);

// The files of a backup, in the order they are copied.
const QStringList &BackupFileNames();

struct BackupOutcome
{
    bool ok = false;
    QString message; // the box to show: success or the failure
};

// Copies each of the files that exists in the working folder into `folder`, replacing
// files of the same name; the embedded history is copied consistently while it is open.
// Stops at the first failure; files copied before it stay copied.
BackupOutcome CreateBackup(AppContext &ctx, const QString &folder);
// Copies each of the files that exists in `folder` back into the working folder, then
// reads the options, the rows and the history again. Each file is copied beside its target
// first; the history store is closed only once its copy is made, so a failed copy leaves the
// live history whole, its journal included.
BackupOutcome RestoreBackup(AppContext &ctx, const QString &folder);

} // namespace sdm
