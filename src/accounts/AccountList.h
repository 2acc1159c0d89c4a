#pragma once
// The account list as it is exported and imported (text file or workbook): login,
// password, alias and operator code per account, and how an imported list replaces the
// rows being edited in the settings window. The file formats live beside it
// (AccountListText, and the workbook in report/AccountListWorkbook).

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace sdm {

class PhoneSettings;
struct TPhoneSetting;

// Longest field of a list, in characters; longer values are cut.
constexpr int kListLoginMax = 50;
constexpr int kListPasswordMax = 50;
constexpr int kListAliasMax = 150;
constexpr int kListCodeMax = 20;

// One account of a list, fields trimmed and cut.
struct AccountListEntry
{
    QString login;
    QString password; // never exported
    QString alias;
    QString code; // operator ShortName, taken as it stands

    bool operator==(const AccountListEntry &o) const
    {
        return login == o.login && password == o.password && alias == o.alias && code == o.code;
    }
};

// An imported list: rows[k] is for account row k + 1; an empty slot leaves that row empty.
struct AccountList
{
    std::vector<std::optional<AccountListEntry>> rows;

    // The slots that fill a row.
    int used() const;
};

// Told the number of rows done while an import or export runs (the window's counter).
using AccountListProgress = std::function<void(int done)>;

// Trimmed, then cut to `max` characters.
QString listField(const QString &value, int max);

// A row as an import leaves it before filling: monitor and tray off, empty login,
// password and alias, code "МтсM", extended settings and custom definition cleared.
TPhoneSetting ClearedPhoneRow();

// The monitored rows 1..PhoneCount in order, cut for export, without passwords.
std::vector<AccountListEntry> ExportedAccounts(const PhoneSettings &phones);

// Replaces the rows by the list: checks every value first (a character the phones.ini file
// cannot hold raises SdmError and leaves the rows as they were), clears rows 1..PhoneCount
// (and the blocks kept beyond them: every account is replaced), fills row k from slot k
// with monitoring on for at most PhoneCount slots, and turns row 1's tray choice on.
// Returns the number of rows filled.
int ApplyAccountList(PhoneSettings &phones, const AccountList &list, const AccountListProgress &progress = {});

// Texts of the settings window around an import or export.
QString ImportConfirmText(); // "Внимание! Все номера и пароли будут заменены новыми. Продолжить?"
QString ImportDoneText(int count);
QString ExportDoneText(int count); // Yes opens the file
QString ImportButtonsCaption();    // "Импорт из"
QString ExportButtonsCaption();    // "Экспорт в"
QString TextButtonHint();          // hint of the two "CSV" buttons

// The file name with `suffix` (".csv") added when it has no extension.
QString WithDefaultSuffix(const QString &fileName, const QString &suffix);

} // namespace sdm
