#pragma once
// Resident memory of processes, read from /proc (Linux). Used to keep query workers and
// their browser processes within a limit, and by the benchmarks.

#include <QtGlobal>

namespace sdm {

// Resident memory of one process in KiB; 0 when it is gone or cannot be read.
qint64 residentKiB(qint64 pid);
// Resident memory of the process and every process below it (a worker and its browser's
// helper processes) in KiB.
qint64 processTreeResidentKiB(qint64 pid);

} // namespace sdm
