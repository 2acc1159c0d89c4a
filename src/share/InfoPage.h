#pragma once
// The information page of the built-in web server and the mail report: the balance table
// as one HTML page, and the log-in page that asks for the server's password. Both are built
// from a snapshot of the records, so the page can be answered from anywhere once taken.

#include "accounts/BalanceColumns.h"
#include "accounts/Issa.h"
#include "accounts/Options.h"
#include "accounts/PhoneSettings.h"
#include "util/Version.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace sdm {

struct AppContext;

// The version the pages and the server's name carry: the program's.
inline const QString kInfoPageVersion = QString::fromLatin1(kProgramVersion);

struct InfoPageAccount
{
    int n = 0; // the account's number in the list
    TIssa issa;
    TPhoneSetting setting;
    bool markBalance = false;
    bool markTurnOff = false;
};

struct InfoPageInput
{
    QString programName;
    TColumnSet columns;
    int digits = 0; // the money precision choice
    bool showSumm = false;
    std::vector<InfoPageAccount> accounts; // the monitored ones, in list order
};

// Copies what the page needs; call it on the thread that owns the records.
InfoPageInput InfoPageSnapshot(const AppContext &ctx);

// The page's columns: NN and Balance always, the others by the balance table's rule.
std::vector<Col> SetupColumns(const InfoPageInput &in);
void AddPageHeader(QStringList &lines, const InfoPageInput &in);
void AddTableHeaders(QStringList &lines, const std::vector<Col> &cols);
void AddTableContent(QStringList &lines, const InfoPageInput &in, const std::vector<Col> &cols);
void AddPageFooter(QStringList &lines);

// The whole information page, each line ended by "\r\n".
QString WWW_InfoPage(const InfoPageInput &in);

// The log-in form; `message` (may be empty) is shown in red above the password field.
QString LoginPage(const QString &programName, const QString &message);

} // namespace sdm
