#pragma once
// One copy of the program per working directory. The normal run, batch mode and the one-shot
// query all write the files there (the logs, phones.ini, Options.ini, the history); a lock
// file held for the whole run keeps a second copy from damaging the files of the first.

#include <QLockFile>
#include <QString>

namespace sdm {

class WorkDirLock
{
public:
    explicit WorkDirLock(const QString &workDir);
    // False when another live copy holds the folder; `message` then says which.
    // A folder where no lock file can be made at all is not locked (and not refused).
    bool tryLock(QString *message);
    static QString fileName();

private:
    QString m_workDir;
    QLockFile m_lock;
};

} // namespace sdm
