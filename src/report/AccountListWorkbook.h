#pragma once
// The account list as a spreadsheet workbook (.xlsx): on the first sheet, one row per
// account from row 1 down, column 1 login, 2 password (left empty by an export), 3 alias,
// 4 operator code, all four columns formatted as text.
//
// The settings window reads the file first (ReadAccountListWorkbook), which refuses a file
// it cannot use without touching anything, then asks ImportConfirmText and on Yes applies
// the list (ApplyAccountList, accounts/AccountList.h).

#include "accounts/AccountList.h"

#include <QString>

namespace sdm {

class PhoneSettings;

// The extension an export adds to a name that has none.
inline QString AccountListWorkbookSuffix() { return QStringLiteral(".xlsx"); }

// Writes the monitored rows to `path` (".xlsx" added when it has no extension) through a
// temporary file, so a failure leaves an existing file as it was. Returns the number of
// rows written. Raises SdmError ("TfrmSetup.bnSavePhonesToExcelClick -- > ...").
int SaveAccountListWorkbook(const PhoneSettings &phones, const QString &path, const AccountListProgress &progress = {});

// The list on the first sheet of an .xlsx workbook for rows 1..phoneCount: from sheet row 1
// down, up to the first row whose column 1 is empty after trimming; columns 1-4 as the text
// the cells hold (shared or inline strings, numbers without a trailing ".0"), trimmed and
// cut. Raises SdmError ("TfrmSetup.bnLoadPhonesFromExcelClick -- > ...") when the file is
// no such workbook, is damaged, or its first row is empty.
AccountList ReadAccountListWorkbook(const QString &path, int phoneCount);

// Read, then apply: returns the number of rows filled. Nothing changes when it raises.
int LoadAccountListWorkbook(PhoneSettings &phones, const QString &path, const AccountListProgress &progress = {});

} // namespace sdm
