/*
 * Reads memory figures from /proc: residentKiB takes the VmRSS line of one process's status file,
 * and processTreeResidentKiB maps every numeric /proc entry to its parent from its stat file, then
 * walks down from pid summing residentKiB.
 */
#include "util/ProcessMemory.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QVector>

namespace sdm {

qint64 residentKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 processTreeResidentKiB(qint64 pid)
{
    // Parent of every process, read once; then the tree below pid.
    QHash<qint64, QVector<qint64>> children;
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &p : all) {
        bool ok = false;
        const qint64 child = p.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and brackets.
        const int close = s.lastIndexOf(')');
        if (close < 0)
            continue;
        // For "12 (a b) S 1 …" the text after ") " is "S 1 …", so field 1 is the parent, 1.
        const qint64 parent = s.mid(close + 2).split(' ').value(1).toLongLong();
        children[parent].append(child);
    }
    qint64 total = 0;
    QVector<qint64> todo{pid};
    while (!todo.isEmpty()) {
        const qint64 p = todo.takeLast();
        // A process that ended since the scan adds 0.
        total += residentKiB(p);
        todo += children.value(p);
    }
    return total;
}

} // namespace sdm
