#pragma once
// The checks the settings window runs before it saves (OK and Apply), in order, stopping at
// the first that fails: the logins of the monitored accounts, their passwords, the operator
// codes, the texts of the rows as the file can hold them, the stored passwords of the
// options, and the web server's port and password when the server is on. Each problem names
// the page and the control to show, so that the window can take the user there.

#include "accounts/OperatorCatalogue.h"
#include "accounts/Options.h"
#include "accounts/PhoneSettings.h"

#include <QString>
#include <optional>

namespace sdm {

// The pages of the settings window, in the order of its page list.
enum class SetupPage {
    Phones,
    Columns,
    Connection,
    Colors,
    Additional,
    Mail,
    WWW,
    PluginsOverview,
    PluginOperators,
    PluginInfoWindow,
    PluginAfterRun,
};

// The controls a problem can point at (object names of the settings window).
inline const QString kFieldLogin = QStringLiteral("edPhone");
inline const QString kFieldPassword = QStringLiteral("edPassword");
inline const QString kFieldOperator = QStringLiteral("bnIssa");
inline const QString kFieldAlias = QStringLiteral("edAlias");
inline const QString kFieldSmtpPassword = QStringLiteral("edSmtpPassword");
inline const QString kFieldWWWPort = QStringLiteral("edWWWPort");
inline const QString kFieldWWWPassword = QStringLiteral("edWWWPassword");

struct SetupProblem
{
    SetupPage page = SetupPage::Phones;
    int row = 0;   // account position for the rows' checks, else 0
    QString field; // the control to focus
    QString message;
    bool warning = false; // a warning box; otherwise an error box
};

// The longest password the stored form keeps whole.
constexpr int kMaxPasswordLength = 15;
QString PasswordTooLongText(int length);

std::optional<SetupProblem> CheckPhoneNum(const PhoneSettings &rows, const TOperatorCatalogue &catalogue);
std::optional<SetupProblem> CheckPassword(const PhoneSettings &rows);
// A monitored row whose code names no operator any more (a removed plug-in or servers.ini
// section) would never be queried; the user chooses again.
std::optional<SetupProblem> CheckOperators(const PhoneSettings &rows, const TOperatorCatalogue &catalogue);
// Every text of the rows must have a form in the file's code page.
std::optional<SetupProblem> CheckRowTexts(const PhoneSettings &rows);
// The mail server's password: stored like the accounts', so it must fit the stored form.
std::optional<SetupProblem> CheckMailSettings(const TOptions &options);
std::optional<SetupProblem> CheckWWWSettings(const TOptions &options);

// All of the above in order; the first problem, or nothing.
std::optional<SetupProblem> CheckSettings(const PhoneSettings &rows, const TOptions &options,
                                          const TOperatorCatalogue &catalogue);

} // namespace sdm
