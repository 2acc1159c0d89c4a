// An account list file is whatever the user picked: any bytes must be refused with SdmError
// or give accounts within the field limits, and those accounts, applied to the rows and
// exported, must read back the same (unless what was written happens to be valid UTF-8).
#include "accounts/AccountListText.h"
#include "accounts/PhoneSettings.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <cstddef>
#include <cstdint>

using namespace sdm;

namespace {

constexpr int kCount = 16; // small, so that long inputs also have lines beyond the rows

std::vector<AccountListEntry> usedEntries(const AccountList &list)
{
    std::vector<AccountListEntry> out;
    for (const auto &slot : list.rows)
        if (slot)
            out.push_back(*slot);
    return out;
}

bool withinLimits(const AccountListEntry &e)
{
    return e.login.size() <= kListLoginMax && e.password.size() <= kListPasswordMax && e.alias.size() <= kListAliasMax
           && e.code.size() <= kListCodeMax;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AccountList list;
    try {
        list = ParseAccountListText(QByteArray(reinterpret_cast<const char *>(data), int(size)), kCount);
    } catch (const SdmError &) {
        return 0;
    }
    const std::vector<AccountListEntry> used = usedEntries(list);
    if (used.empty() || list.rows.size() > size_t(kCount))
        __builtin_trap();
    for (const AccountListEntry &e : used)
        if (!withinLimits(e))
            __builtin_trap();

    PhoneSettings phones(kCount);
    try {
        ApplyAccountList(phones, list);
    } catch (const SdmError &) {
        return 0; // a UTF-8 file with characters the rows cannot keep
    }
    const std::vector<AccountListEntry> exported = ExportedAccounts(phones);
    if (exported.size() != used.size())
        __builtin_trap();
    // A text whose letters happen to form UTF-8 throughout is taken for UTF-8.
    const QByteArray written = toCp1251(AccountListTextOf(exported));
    if (IsUtf8Text(written))
        return 0;
    const std::vector<AccountListEntry> again = usedEntries(ParseAccountListText(written, kCount));
    if (again.size() != used.size())
        __builtin_trap();
    for (size_t i = 0; i < used.size(); ++i) {
        const AccountListEntry &e = exported[i];
        if (e.login != used[i].login || e.alias != used[i].alias || e.code != used[i].code || !e.password.isEmpty())
            __builtin_trap();
        // A field cut at its limit may end in a blank that reading trims.
        if (again[i].login != e.login.trimmed() || again[i].alias != e.alias.trimmed()
            || again[i].code != e.code.trimmed())
            __builtin_trap();
    }
    return 0;
}
