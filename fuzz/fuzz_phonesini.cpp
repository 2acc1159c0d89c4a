// phones.ini and the INI reader take files a person may have edited by hand: any bytes
// must load without crashing or raising, and what a save writes must read back the same.
#include "accounts/PhoneSettings.h"
#include "util/Cp1251.h"
#include "util/IniFile.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

using namespace sdm;

namespace {

constexpr int kCount = 8; // small, so that long inputs also exercise the blocks kept as text

void checkIni(const QString &text)
{
    IniFile ini;
    ini.setText(text);
    for (const QString &section : ini.sections()) {
        // Look-ups are linear in the keys of a section: a sample keeps large inputs quick.
        for (const QString &key : ini.keys(section).mid(0, 64)) {
            ini.readString(section, key);
            ini.readInteger(section, key, 0);
            ini.readBool(section, key, false);
            ini.readFloat(section, key, 0);
        }
        ini.sectionLines(section);
    }
    // Writing what was read and reading it again changes nothing more.
    const QString once = ini.text();
    IniFile again;
    again.setText(once);
    if (again.text() != once)
        __builtin_trap();
}

// Line numbers move when a save adds lines (the keys of a user-defined operator).
QStringList withoutLineNumbers(QStringList problems)
{
    // Both "(строка 12)" and "строка 12: ..." name a line.
    static const QRegularExpression lineRef(QStringLiteral("строка \\d+"));
    for (QString &p : problems)
        p.remove(lineRef);
    return problems;
}

void checkPhones(const QString &text)
{
    const RegionResolver anyCode; // every code is taken as it stands
    PhoneSettings first(kCount);
    first.LoadPhonesInfoFromText(text, kCount, anyCode);
    PhoneSettings second(kCount);
    const PhonesLoadReport rep2 = second.LoadPhonesInfoFromText(first.PhonesInfoText(kCount), kCount, anyCode);
    const QString secondText = second.PhonesInfoText(kCount);
    PhoneSettings third(kCount);
    const PhonesLoadReport rep3 = third.LoadPhonesInfoFromText(secondText, kCount, anyCode);
    // What the program wrote itself reads back to the same rows, and whatever it could not
    // mend (a damaged stored password, blocks beyond the count) is reported the same way.
    if (withoutLineNumbers(rep2.problems) != withoutLineNumbers(rep3.problems))
        __builtin_trap();
    for (int n = 1; n <= kCount; ++n) {
        if (second.row(n) != third.row(n))
            __builtin_trap();
    }
    // Blocks beyond the count are neither lost nor multiplied.
    const QLatin1String header("[Phone] #");
    if (third.PhonesInfoText(kCount).count(header) != secondText.count(header))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fromCp1251(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    checkIni(text);
    checkPhones(text);
    return 0;
}
