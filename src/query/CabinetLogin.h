#pragma once
// Logging the user into his personal cabinet in a visible browser, without the browser: the
// phone as the window shows it, the cabinet script cut into its steps with the login and the
// password put in, the form-filling tries when no script applies, and the remembered
// passwords and per-login scripts of "GoToIssa.ini".

#include "accounts/OperatorCatalogue.h"
#include "util/IniFile.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace sdm {

// "(999) 123-4567" for a login of ten digits, else the login; " (" + alias + ")" when set.
QString CabinetPhoneLabel(const QString &login, const QString &alias);

struct CabinetStep
{
    enum Kind { Run, WaitBrowser, Sleep };
    Kind kind = Run;
    QString command; // Run: the script command with the login and password put in
    int ms = 0;      // WaitBrowser: at most this long for a document; Sleep: this long
};

// The script's commands (each ends with ";"), "<%LOGIN%>" and "<%PASSWORD%>" replaced in any
// letter case. Both are escaped for a JavaScript string literal, so a quote in a password
// cannot end the string it is put into.
std::vector<CabinetStep> CabinetScriptSteps(const QString &script, const QString &login, const QString &password);

// When no script applies: the groups of commands tried in turn on the log-in page (the
// entry's own form fields and its script first, then three known layouts).
std::vector<QStringList> CabinetFormFillGroups(const TGoToIssaRec &record, const QString &login,
                                               const QString &password);

// "GoToIssa.ini": section Phones (login = the stored form of a remembered password) and
// section Scripts (login = a cabinet script that replaces the entry's).
class GoToIssaStore
{
public:
    static const QString kFileName; // "GoToIssa.ini"

    explicit GoToIssaStore(const QString &path);
    QString password(const QString &login) const; // empty when none or unreadable
    // Remembers the password (stored scrambled), or forgets it when `remember` is off.
    // Raises SdmError when the file cannot be written.
    void setPassword(const QString &login, const QString &password, bool remember);
    // The login's own script, else the entry's.
    QString script(const QString &login, const QString &entryScript) const;

private:
    IniFile m_ini;
};

} // namespace sdm
