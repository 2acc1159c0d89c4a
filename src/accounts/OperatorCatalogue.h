#pragma once
// The operator catalogue: the built-in operator list, the operators declared by JavaScript
// plug-ins ("Operators.ini") and the sections of "servers.ini", searched in that order.

#include "accounts/OperatorHosts.h"
#include "accounts/Options.h"
#include "accounts/PhoneSettings.h"
#include "util/IniFile.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace sdm {

// Placeholders of LoginURL / LoginStr and of LoginScript.
inline const QString kPhPhoneNumber = QStringLiteral("<%PhoneNumber%>");
inline const QString kPhPassword = QStringLiteral("<%Password%>");
inline const QString kPhLOGIN = QStringLiteral("<%LOGIN%>");
inline const QString kPhPASSWORD = QStringLiteral("<%PASSWORD%>");
// LoginURL of a plug-in operator.
inline const QString kIssaPluginUrl = QStringLiteral("IssaPlugin");
inline const QString kCustomShortName = QStringLiteral("Custom");

// How to open the personal cabinet: address, the two field names and a script to run
// after they are filled.
struct TGoToIssaRec
{
    bool Enabled = false;
    QString URL;
    QString LoginField;
    QString PasswordField;
    QString Script;

    bool operator==(const TGoToIssaRec &o) const;
};

// Splits "address loginField passwordField script" at blanks; a part in double quotes may
// contain blanks (the quotes are dropped). Anything but exactly four parts gives a disabled
// record with empty fields.
TGoToIssaRec ParseGoToIssa(const QString &text);

struct TIssaUrlInfo
{
    QString LongName;
    QString Description;
    TColor Color = 0;
    QString LoginURL;
    QString ShortName;
    QString LoginStr;
    QString LoginName;
    QString PasswName;
    QString Login;    // the account's login, set by the query engine for its query
    QString Password; // the account's password, likewise
    QString SMS_URL;
    QString SMS_Number;
    QString PhoneRegExpr;
    QString DetailMethod;
    QString HintPicture;
    qint32 PhoneLength = 0;
    QString PhoneLengthHint;
    QStringList PhonePrefixes;
    QString PhonePrefixHint;
    QString PluginPath;
    TGoToIssaRec GoToIssa;
    QString LoginScript;
    QString Reserved;
};

// An operator declared by a JavaScript plug-in, as "Operators.ini" lists it.
struct TPluginOperator
{
    QString Name;
    QString Path; // as written in the file
    QString ShortName;
};

// Absolute when the second character is ":" (a drive) or, outside Windows, when it starts
// with "/"; otherwise relative to baseDir.
bool IsAbsolutePluginPath(const QString &path);
QString ResolvePluginPath(const QString &path, const QString &baseDir);

// Sections "Operator_0", "Operator_1", ... up to the first missing one; an entry is used only
// when Name, Path and ShortName are non-empty and the file exists.
std::vector<TPluginOperator> ReadOperatorsIni(const IniFile &ini, const QString &workDir);
// Deletes workDir/Operators.ini and, when the list is not empty, writes it anew in the same
// form (ShortName only when not empty). Raises SdmError when a value has no form in the
// file's encoding (the old file is then kept) or the file cannot be replaced.
void SaveOperatorsIni(const QString &workDir, const std::vector<TPluginOperator> &ops);

// The 24 built-in records. Raises "UnicalNames.SetupStaticOperators -- > " + message.
std::vector<TIssaUrlInfo> SetupStaticOperators(const OperatorHosts &hosts);

// "c:\debug.flg" on Windows, "debug.flg" in the working directory elsewhere.
QString DebugFlagPath(const QString &workDir);
// The built-in copy of servers.ini, as stored (cp1251, CR LF).
QByteArray BuiltInServersIni();

// A problem found in the account logins, for the settings window to show.
struct TLoginProblem
{
    int row = 0;     // account position
    QString message; // the text to show
};

// One account row as the login check needs it.
struct TLoginCheckRow
{
    int row = 0;
    bool monitored = false;
    QString login;
    QString region;
};

class TOperatorCatalogue
{
public:
    static const QString kServersIni;   // "servers.ini"
    static const QString kOperatorsIni; // "Operators.ini"

    explicit TOperatorCatalogue(OperatorHosts hosts = OperatorHosts());

    // Fills the 24 built-in records, then the list of the edition (edition 0: eight).
    // Raises "UnicalNames.unical_ChangeStaticOperators -- > " + message.
    void unical_ChangeStaticOperators();
    const std::vector<TIssaUrlInfo> &staticOperators() const { return m_static; }
    const std::vector<TIssaUrlInfo> &editionOperators() const { return m_edition; }
    // A built-in record by its ShortName among all 24 (ignoring case); null when none.
    const TIssaUrlInfo *staticOperator(const QString &shortName) const;

    // Once per run (later calls return the cached answer): unless the debug flag file exists,
    // writes the built-in copy over workDir/servers.ini (a failed write is ignored); writes
    // it when the file still does not exist; then reads the file and marks it in use. When
    // no file can be read at all, the built-in copy is used from memory, so accounts of its
    // operators are not taken for unknown ones.
    bool PrepareServersIni(const QString &workDir);
    // Uses this text as servers.ini (for tests and the fuzz target).
    void setServersIniText(const QString &text);
    bool serversIniInUse() const { return m_serversInUse; }
    const IniFile &serversIni() const { return m_servers; }

    void LoadPluginOperators(const QString &workDir);
    void setPluginOperators(std::vector<TPluginOperator> ops) { m_plugins = std::move(ops); }
    const std::vector<TPluginOperator> &pluginOperators() const { return m_plugins; }

    // Raises "TfrmSetup.GetIssaUrlByShortName -- > " + message.
    TIssaUrlInfo GetIssaUrlByShortName(const QString &code) const;
    // The entry of account n's Region.
    TIssaUrlInfo GetIssaUrlByPhoneID(const PhoneSettings &phones, int n) const;
    bool ShortNameExists(const QString &code) const;
    // The account loader's rule for Region codes.
    RegionResolver regionResolver() const;

    // Login check of the settings window for the monitored rows, in order: empty, repeated,
    // wrong length, wrong prefix; each failing test replaces the message of the one before.
    std::vector<TLoginProblem> CheckLogins(const std::vector<TLoginCheckRow> &rows) const;

    const OperatorHosts &hosts() const { return m_hosts; }

private:
    OperatorHosts m_hosts;
    std::vector<TIssaUrlInfo> m_static;
    std::vector<TIssaUrlInfo> m_edition;
    std::vector<TPluginOperator> m_plugins;
    IniFile m_servers;
    bool m_serversPrepared = false;
    bool m_serversInUse = false;
};

} // namespace sdm
