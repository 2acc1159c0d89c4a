#pragma once
// The account list as tab-separated text: one account per line, login, password, alias and
// operator code, in cp1251 with CR LF line ends (".csv" files that spreadsheets open).
//
// The settings window reads the file first (ReadAccountListText), which refuses a file it
// cannot use without touching anything, then asks ImportConfirmText and on Yes applies the
// list (ApplyAccountList, AccountList.h).

#include "accounts/AccountList.h"

#include <QByteArray>
#include <QString>

namespace sdm {

class PhoneSettings;

// The extension an export adds to a name that has none.
inline QString AccountListTextSuffix() { return QStringLiteral(".csv"); }

// The export's text: one line per monitored row, "login\t\talias\tcode" + CR LF; the
// password field stays empty.
QString AccountListTextOf(const std::vector<AccountListEntry> &accounts);

// Writes the monitored rows to `path` (".csv" added when it has no extension) through a
// temporary file, so a failure leaves an existing file as it was. Returns the number of
// rows written. Raises SdmError ("TfrmSetup.bnSavePhonesToCsvClick -- > ...").
int SaveAccountListText(const PhoneSettings &phones, const QString &path, const AccountListProgress &progress = {});

// The list a file's bytes hold for rows 1..phoneCount: line k (from 1) fills slot k when it
// has at least three tabs (login, password, alias, then the rest as the code; each trimmed
// and cut), and leaves it empty otherwise; lines beyond phoneCount are ignored. Raises
// SdmError when the text is not cp1251 (UTF-8 with Cyrillic, UTF-16; UTF-8 after a
// byte-order mark is read as such, see IsUtf8Text) or when no line fills a row.
AccountList ParseAccountListText(const QByteArray &bytes, int phoneCount);

// Whether the bytes are taken for UTF-8 rather than cp1251: not plain ASCII, and valid
// UTF-8 throughout (a byte-order mark included).
bool IsUtf8Text(const QByteArray &bytes);

// ParseAccountListText on a file. Raises SdmError ("TfrmSetup.bnLoadPhonesFromCSVClick -- >
// ...") when it cannot be read or used.
AccountList ReadAccountListText(const QString &path, int phoneCount);

// Read, then apply: returns the number of rows filled. Nothing changes when it raises.
int LoadAccountListText(PhoneSettings &phones, const QString &path, const AccountListProgress &progress = {});

} // namespace sdm
