// An operator plug-in library for the tests: answers from the request it is given, and
// misbehaves on demand by login ("crash" ends the process, "throw" raises a C++ exception).
// Asked "Info", it names its operator in windows-1251; the short code ends with the buffer
// size and "NoRequest" when no request came, so the tests see how it was called.

#include <csignal>
#include <cstdio>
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

namespace {

std::string tag(const std::string &text, const std::string &name)
{
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    const auto a = text.find(open);
    if (a == std::string::npos)
        return std::string();
    const auto b = text.find(close, a + open.size());
    return b == std::string::npos ? std::string() : text.substr(a + open.size(), b - a - open.size());
}

} // namespace

SDM_EXPORT void SDM_PLUGIN_CALL IssaPlugin(const char *command, const char *request, char *answer, int size)
{
    if (std::strcmp(command, "Info") == 0) {
        // "Пример оператора" in windows-1251.
        std::snprintf(answer, size_t(size),
                      "<?xml version=\"1.0\" encoding=\"windows-1251\" ?><Response>"
                      "<Operator>\xcf\xf0\xe8\xec\xe5\xf0 \xee\xef\xe5\xf0\xe0\xf2\xee\xf0\xe0</Operator>"
                      "<ShortName>Ex%d%s</ShortName></Response>",
                      size, request ? "" : "NoRequest");
        return;
    }
    const std::string req(request);
    const std::string login = tag(req, "Login");
    if (login == "crash")
        std::raise(SIGSEGV);
    if (login == "throw")
        throw std::runtime_error("example plug-in failure");
    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1251\" ?><Response>";
    if (req.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n<Request>\r\n", 0) != 0)
        out += "<Error>Bad request</Error>";
    else if (tag(req, "Password") != "demo")
        out += "<Error>Wrong password</Error>";
    else
        out += "<Balance>123.45</Balance><LicSchet>" + login + "</LicSchet><AnyString>" + command + " "
               + tag(req, "ParentWindow") + "</AnyString>";
    out += "</Response>";
    std::snprintf(answer, size_t(size), "%s", out.c_str());
}
