// SaldomirPluginRunner <library>: calls the operator plug-in library in a process of its own,
// so that a library that crashes ends only this process. The request comes on standard
// input, the answer goes to standard output (both as bytes, windows-1251); exit code 0 when
// the export was called, 3 when the library cannot be loaded or has no export (the reason on
// standard error), 4 when the call raised an error.

#include "query/IssaPluginCall.h"
#include "util/SdmError.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char **argv)
{
#ifdef Q_OS_WIN
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc != 2) {
        std::fputs("usage: SaldomirPluginRunner <library>\n", stderr);
        return 2;
    }
    QByteArray request;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
        request.append(chunk, qsizetype(n));
    try {
        const sdm::TPluginCallResult r = sdm::CallIssaPlugin(QString::fromLocal8Bit(argv[1]), request);
        if (r.status != sdm::TPluginCallStatus::Called) {
            std::fputs(r.error.toLocal8Bit().constData(), stderr);
            return sdm::kIssaPluginRunnerNotLoaded;
        }
        std::fwrite(r.answer.constData(), 1, size_t(r.answer.size()), stdout);
        std::fflush(stdout);
        return 0;
    } catch (const sdm::SdmError &e) {
        std::fputs(e.message().toLocal8Bit().constData(), stderr);
        return 4;
    }
}
