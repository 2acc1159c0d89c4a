// SaldomirPluginRunner [/InfoWindow | /Info | /InfoWindowInfo] <library>: calls a plug-in
// library in a process of its own, so that a library that crashes ends only this process.
// The request comes on standard input (bytes, windows-1251).
// Without a switch the library is an operator plug-in: its answer goes to standard output;
// exit code 0 when the export was called, 3 when the library cannot be loaded or has no
// export (the reason on standard error), 4 when the call raised an error.
// With /InfoWindow it is an information-window plug-in, which answers nothing: exit code 0
// when called, 3 when the library cannot be loaded, 5 when it has no export, 4 as above.
// /Info (operator library) and /InfoWindowInfo (information-window library) ask the library
// who it is: the command "Info" without a request; the answer goes to standard output; exit
// codes as for /InfoWindow. The settings window adds libraries this way.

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
    std::fputs("usage: SaldomirPluginRunner [/InfoWindow | /Info | /InfoWindowInfo] <library>\n", stderr);
    return 2;
}

int answerInfo(const sdm::TPluginCallResult &r)
{
    if (r.status != sdm::TPluginCallStatus::Called) {
        std::fputs(r.error.toLocal8Bit().constData(), stderr);
        return r.status == sdm::TPluginCallStatus::NoExport ? sdm::kPluginRunnerNoExport
                                                            : sdm::kIssaPluginRunnerNotLoaded;
    }
    std::fwrite(r.answer.constData(), 1, size_t(r.answer.size()), stdout);
    std::fflush(stdout);
    return 0;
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
    const QString mode = argc == 3 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool infoWindow = mode == sdm::kInfoWindowRunnerSwitch;
    if (argc != 2 && !infoWindow && mode != sdm::kIssaInfoRunnerSwitch && mode != sdm::kInfoWindowInfoRunnerSwitch)
        return usage();
    const QString library = QString::fromLocal8Bit(argv[argc - 1]);
    try {
        if (mode == sdm::kIssaInfoRunnerSwitch)
            return answerInfo(sdm::CallIssaPluginInfo(library));
        if (mode == sdm::kInfoWindowInfoRunnerSwitch)
            return answerInfo(sdm::CallInfoWindowPluginInfo(library));
        const QByteArray request = readRequest();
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
