#include "app/WorkDirLock.h"

#include <QDir>

namespace sdm {

QString WorkDirLock::fileName() { return QStringLiteral(".saldomir.lock"); }

WorkDirLock::WorkDirLock(const QString &workDir) : m_workDir(workDir), m_lock(QDir(workDir).filePath(fileName()))
{
    // A lock is stale only when its process is gone, however long the run has lasted.
    m_lock.setStaleLockTime(0);
}

bool WorkDirLock::tryLock(QString *message)
{
    if (m_lock.tryLock(0))
        return true;
    if (m_lock.error() != QLockFile::LockFailedError)
        return true;
    qint64 pid = 0;
    QString host, app;
    m_lock.getLockInfo(&pid, &host, &app);
    if (message) {
        *message = QStringLiteral("Рабочая папка \"%1\" уже используется другой копией программы (процесс %2). "
                                  "Дождитесь её завершения или укажите другую папку (WorkDir=).")
                       .arg(QDir::toNativeSeparators(m_workDir))
                       .arg(pid);
    }
    return false;
}

} // namespace sdm
