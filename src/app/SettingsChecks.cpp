/*
 * Checks the settings window's account rows and options before a save and returns the first
 * problem found, or nothing. Each problem carries the page, the 1-based row (0 outside the rows),
 * the control to focus and the text to show. The row checks walk rows 1 to PhoneCount and stop at
 * the first row that fails. CheckPhoneNum leaves login rules to the catalogue and reports only the
 * first problem it returns. CheckRowTexts also builds each row's block text and turns an SdmError
 * into a problem. CheckSettings runs six checks in a fixed order, and only the web server's
 * problems are warnings.
 */
#include "app/SettingsChecks.h"

#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <functional>

namespace sdm {

namespace {

// Every row problem lands on the Phones page; `warning` keeps its default false, so the window
// shows these as errors.
SetupProblem rowProblem(int n, const QString &field, const QString &message)
{
    SetupProblem p;
    p.page = SetupPage::Phones;
    p.row = n;
    p.field = field;
    p.message = message;
    return p;
}

// Allows ASCII letters and digits, compared as UTF-16 code units, plus the nine listed symbols; a
// Cyrillic letter or a space is rejected.
bool webPasswordChar(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    return QStringLiteral("#$%&()*@^").contains(c);
}

} // namespace

QString PasswordTooLongText(int length)
{
    // The 15 in the text matches kMaxPasswordLength; a length of 17 ends the message with ": 17".
    return QStringLiteral("Длина пароля не должна превышать 15 символов. Длина данного пароля: %1").arg(length);
}

std::optional<SetupProblem> CheckPhoneNum(const PhoneSettings &rows, const TOperatorCatalogue &catalogue)
{
    return guarded("TfrmSetup.CheckPhoneNum", [&]() -> std::optional<SetupProblem> {
        std::vector<TLoginCheckRow> check;
        // Every row goes to the catalogue with its Monitor flag, unmonitored ones included, so the
        // catalogue decides which rows matter.
        for (int n = 1; n <= rows.PhoneCount(); ++n) {
            const TPhoneSetting &r = rows.row(n);
            check.push_back({n, r.Monitor, r.Number, r.Region});
        }
        const std::vector<TLoginProblem> problems = catalogue.CheckLogins(check);
        if (problems.empty())
            return std::nullopt;
        // Only the first problem in the catalogue's list is reported, at the row the catalogue
        // names, on the login control.
        return rowProblem(problems.front().row, kFieldLogin, problems.front().message);
    });
}

std::optional<SetupProblem> CheckPassword(const PhoneSettings &rows)
{
    return guarded("TfrmSetup.CheckPassword", [&]() -> std::optional<SetupProblem> {
        for (int n = 1; n <= rows.PhoneCount(); ++n) {
            const TPhoneSetting &r = rows.row(n);
            // Unmonitored rows skip both password checks.
            if (!r.Monitor)
                continue;
            const QString trimmed = r.Password.trimmed();
            // A password of blanks only, such as "   ", trims to empty and fails, unless the row
            // uses the custom operator or still holds an undecoded stored password.
            if (trimmed.isEmpty() && r.Region != kCustomShortName && r.UndecodedPassword.isEmpty())
                return rowProblem(n, kFieldPassword, QStringLiteral("Незаполнен пароль"));
            // The stored form keeps 15 characters; blanks around a longer password would be
            // cut away unseen, so the whole text counts.
            if (r.Password.size() > kMaxPasswordLength)
                return rowProblem(n, kFieldPassword, PasswordTooLongText(int(r.Password.size())));
        }
        return std::nullopt;
    });
}

std::optional<SetupProblem> CheckOperators(const PhoneSettings &rows, const TOperatorCatalogue &catalogue)
{
    for (int n = 1; n <= rows.PhoneCount(); ++n) {
        const TPhoneSetting &r = rows.row(n);
        // Only monitored rows need a known operator code; an unmonitored row may keep a code the
        // catalogue no longer has.
        if (r.Monitor && !catalogue.ShortNameExists(r.Region))
            return rowProblem(
                n, kFieldOperator,
                QStringLiteral("Оператор \"%1\" телефона № %2 больше не известен программе (удалён плагин или раздел "
                               "servers.ini). Выберите оператора заново.")
                    .arg(r.Region)
                    .arg(n));
    }
    return std::nullopt;
}

std::optional<SetupProblem> CheckRowTexts(const PhoneSettings &rows)
{
    for (int n = 1; n <= rows.PhoneCount(); ++n) {
        const TPhoneSetting &r = rows.row(n);
        // References into the row; they are valid for this iteration only.
        const struct
        {
            const QString &value;
            const QString &field;
            const char *what;
        } visible[] = {{r.Number, kFieldLogin, "номер"},
                       {r.Password, kFieldPassword, "пароль"},
                       {r.Alias, kFieldAlias, "псевдоним"}};
        // Number, password and alias are checked in that order, so a row whose number and alias
        // both fail reports the number.
        for (const auto &v : visible)
            if (!fitsCp1251(v.value))
                return rowProblem(
                    n, v.field,
                    outsideCp1251Message(QStringLiteral("телефон №%1, %2").arg(n).arg(QString::fromUtf8(v.what))));
        // The rest of the row (extended settings, own operator) as the file writes it.
        try {
            // The result is discarded; the call is made only to see whether the row can be
            // written. An exception other than SdmError passes out through CheckSettings.
            rows.PhoneBlockText(n);
        } catch (const SdmError &e) {
            return rowProblem(n, kFieldOperator, e.message());
        }
    }
    return std::nullopt;
}

std::optional<SetupProblem> CheckMailSettings(const TOptions &o)
{
    SetupProblem p;
    p.page = SetupPage::Mail;
    p.field = kFieldSmtpPassword;
    // Length is tested before the code page, so a 20-character Latin password reports its length.
    // An empty SMTP password passes.
    if (o.SmtpPassword.size() > kMaxPasswordLength)
        p.message = PasswordTooLongText(int(o.SmtpPassword.size()));
    else if (!fitsCp1251(o.SmtpPassword))
        p.message = outsideCp1251Message(QStringLiteral("пароль SMTP-сервера"));
    else
        return std::nullopt;
    return p;
}

std::optional<SetupProblem> CheckWWWSettings(const TOptions &o)
{
    // With the server off, neither port nor password is checked.
    if (!o.WWWEnabled)
        return std::nullopt;
    SetupProblem p;
    p.page = SetupPage::WWW;
    // Every web-server problem is shown as a warning rather than an error.
    p.warning = true;
    p.field = kFieldWWWPort;
    // Port 0 or -1 gives the first message; 65536 gives the second.
    if (o.WWWPort <= 0) {
        p.message = QStringLiteral("Номер порта должен быть больше нуля");
        return p;
    }
    if (o.WWWPort > 65535) {
        p.message = QStringLiteral("Номер порта должен быть не больше 65535");
        return p;
    }
    p.field = kFieldWWWPassword;
    const QString password = o.WWWPassword.trimmed();
    if (password.isEmpty()) {
        p.message = QStringLiteral("Введите пароль для доступа к информации!");
        return p;
    }
    // Characters are tested on the trimmed text, but the length below counts the untrimmed text:
    // "abc" followed by 14 blanks passes here and fails at 17 characters.
    for (QChar c : password)
        if (!webPasswordChar(c)) {
            p.message
                = QStringLiteral("В пароле присутствуют недопустимые символы. Используйте только англ.буквы и цифры");
            return p;
        }
    if (o.WWWPassword.size() > kMaxPasswordLength) {
        p.message = PasswordTooLongText(int(o.WWWPassword.size()));
        return p;
    }
    return std::nullopt;
}

std::optional<SetupProblem> CheckSettings(const PhoneSettings &rows, const TOptions &options,
                                          const TOperatorCatalogue &catalogue)
{
    // The array order decides which problem wins when several exist. The lambdas capture by
    // reference and are used only within this call.
    const std::function<std::optional<SetupProblem>()> checks[]
        = {[&] { return CheckPhoneNum(rows, catalogue); },  [&] { return CheckPassword(rows); },
           [&] { return CheckOperators(rows, catalogue); }, [&] { return CheckRowTexts(rows); },
           [&] { return CheckMailSettings(options); },      [&] { return CheckWWWSettings(options); }};
    for (const auto &check : checks)
        if (std::optional<SetupProblem> problem = check())
            return problem;
    return std::nullopt;
}

} // namespace sdm
