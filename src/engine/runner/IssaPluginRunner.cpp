// SaldomirPluginRunner [/InfoWindow] <library>: calls a plug-in library in a process of its
// own, so that a library that crashes ends only this process. The request comes on standard
// input (bytes, windows-1251).
// Without a switch the library is an operator plug-in: its answer goes to standard output;
// exit code 0 when the export was called, 3 when the library cannot be loaded or has no
// export (the reason on standard error), 4 when the call raised an error.
// With /InfoWindow it is an information-window plug-in, which answers nothing: exit code 0
// when called, 3 when the library cannot be loaded, 5 when it has no export, 4 as above.

#include "query/InfoWindowPluginCall.h"
#include "query/IssaPluginCall.h"
#include "util/SdmError.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace {

int usage()
{
    std::fputs("usage: SaldomirPluginRunner [/InfoWindow] <library>\n", stderr);
    return 2;
}

QByteArray readRequest()
{
    QByteArray request;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
        request.append(chunk, qsizetype(n));
    return request;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef Q_OS_WIN
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    bool infoWindow = false;
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == sdm::kInfoWindowRunnerSwitch)
        infoWindow = true;
    else if (argc != 2)
        return usage();
    const QString library = QString::fromLocal8Bit(argv[argc - 1]);
    const QByteArray request = readRequest();
    try {
        if (infoWindow) {
            const sdm::TPluginCallResult r = sdm::CallInfoWindowPlugin(library, request);
            if (r.status == sdm::TPluginCallStatus::Called)
                return 0;
            std::fputs(r.error.toLocal8Bit().constData(), stderr);
            return r.status == sdm::TPluginCallStatus::NoExport ? sdm::kInfoWindowRunnerNoExport
                                                                : sdm::kIssaPluginRunnerNotLoaded;
        }
        const sdm::TPluginCallResult r = sdm::CallIssaPlugin(library, request);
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
