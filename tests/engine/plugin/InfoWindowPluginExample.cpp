// An information-window plug-in library for the tests: writes the command, the request and
// the two last arguments it was called with to the file named by SDM_INFOWINDOW_PLUGIN_OUT,
// and misbehaves on demand by phone number ("crash" ends the process, "throw" raises a C++
// exception). Asked "Info", it gives its menu caption: "Пример окна " + the buffer size, and
// " NoRequest" when no request came.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#define SDM_EXPORT extern "C" __declspec(dllexport)
#if defined(_M_IX86) || defined(__i386__)
#define SDM_PLUGIN_CALL __stdcall
#else
#define SDM_PLUGIN_CALL
#endif
#else
#define SDM_EXPORT extern "C" __attribute__((visibility("default")))
#define SDM_PLUGIN_CALL
#endif

SDM_EXPORT void SDM_PLUGIN_CALL InfoWindowPlugin(const char *command, const char *request, char *answer, int size)
{
    if (std::strcmp(command, "Info") == 0) {
        // "Пример окна" in windows-1251.
        std::snprintf(answer, size_t(size),
                      "<Response><Name>\xcf\xf0\xe8\xec\xe5\xf0 \xee\xea\xed\xe0 %d%s</Name></Response>", size,
                      request ? "" : " NoRequest");
        return;
    }
    const std::string req(request);
    if (req.find("<PhoneNumber>crash</PhoneNumber>") != std::string::npos)
        std::raise(SIGSEGV);
    if (req.find("<PhoneNumber>throw</PhoneNumber>") != std::string::npos)
        throw std::runtime_error("example plug-in failure");
    const char *out = std::getenv("SDM_INFOWINDOW_PLUGIN_OUT");
    if (!out)
        return;
    if (FILE *f = std::fopen(out, "wb")) {
        std::fprintf(f, "%s\n%s\n%s %d", command, request, answer ? "buffer" : "null", size);
        std::fclose(f);
    }
}
