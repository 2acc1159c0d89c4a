// servers.ini and Options.ini are files a person may edit by hand: any bytes must load
// without crashing or raising, and saving loaded options a second time must change nothing.
#include "accounts/OperatorCatalogue.h"
#include "accounts/Options.h"
#include "util/Cp1251.h"
#include "util/IniFile.h"

#include <cstddef>
#include <cstdint>

using namespace sdm;

namespace {

void checkCatalogue(const QString &text)
{
    static TOperatorCatalogue *catalogue = [] {
        auto *c = new TOperatorCatalogue;
        c->unical_ChangeStaticOperators();
        return c;
    }();
    catalogue->setServersIniText(text);
    QStringList codes = {QString(), QStringLiteral("ТЕСТ"), QStringLiteral("МтсЛК"), QStringLiteral("Custom")};
    for (const QString &s : catalogue->serversIni().sections())
        codes << catalogue->serversIni().readString(s, QStringLiteral("ShortName"));
    for (const QString &code : codes) {
        const TIssaUrlInfo info = catalogue->GetIssaUrlByShortName(code);
        const bool found = catalogue->ShortNameExists(code);
        // A code that resolves to a servers.ini section must also count as existing.
        if (!info.LongName.isEmpty() && !found)
            __builtin_trap();
    }
}

void checkOptions(const QString &text)
{
    const TPassCodec codec = DefaultPassCodec();
    IniFile ini;
    ini.setText(text);
    const TOptions first = LoadIniFile(ini, codec);
    SaveIniFile(ini, first, codec);
    const QString saved = ini.text();

    IniFile again;
    again.setText(saved);
    const TOptions second = LoadIniFile(again, codec);
    SaveIniFile(again, second, codec);
    if (again.text() != saved)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fromCp1251(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    checkCatalogue(text);
    checkOptions(text);
    return 0;
}
