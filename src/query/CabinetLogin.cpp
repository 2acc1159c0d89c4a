/*
 * Prepares what the visible-browser cabinet login needs from a phone entry: the login as shown,
 * the cabinet script cut into run, wait and sleep steps, the fallback form-filling command groups,
 * and an INI store of remembered passwords and per-login scripts. The builders are pure functions
 * of their arguments. The store loads its file once when it is constructed and writes it back
 * after each password change.
 */
#include "query/CabinetLogin.h"

#include "accounts/Passw.h"
#include "query/QueryText.h"

#include <QRegularExpression>

namespace sdm {

const QString GoToIssaStore::kFileName = QStringLiteral("GoToIssa.ini");

QString CabinetPhoneLabel(const QString &login, const QString &alias)
{
    // Only exactly ten digits count as a number; any other login, an empty one included, is shown
    // as it is.
    bool number = login.size() == 10;
    for (QChar c : login)
        number = number && c.isDigit();
    // For example, "9991234567" gives "(999) 123-4567".
    QString out = number ? QStringLiteral("(%1) %2-%3").arg(login.left(3), login.mid(3, 3), login.mid(6)) : login;
    if (!alias.isEmpty())
        out += QStringLiteral(" (") + alias + QLatin1Char(')');
    return out;
}

std::vector<CabinetStep> CabinetScriptSteps(const QString &script, const QString &login, const QString &password)
{
    static const QRegularExpression command(QStringLiteral(".*?;"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression waitBrowser(QStringLiteral("waitbrowser.*?\\((\\d+)\\)"));
    static const QRegularExpression sleep(QStringLiteral("sleep.*?\\((\\d+)\\)"));
    std::vector<CabinetStep> steps;
    // The appended ";" lets text after the last semicolon form a command too. A script that
    // already ends in ";" then yields a lone ";", which the check below skips.
    for (auto it = command.globalMatch(script + QLatin1Char(';')); it.hasNext();) {
        const QString raw = it.next().captured().trimmed();
        if (raw.isEmpty() || raw == QLatin1String(";"))
            continue;
        QString c = raw;
        c.replace(QStringLiteral("<%LOGIN%>"), ScriptText(login), Qt::CaseInsensitive);
        c.replace(QStringLiteral("<%PASSWORD%>"), ScriptText(password), Qt::CaseInsensitive);
        CabinetStep step;
        // The kind is decided on the lowered text after the login and password are put in, while a
        // Run step keeps the original letter case; "WaitBrowser(3000);" becomes a WaitBrowser step
        // of 3000 ms.
        const QString lower = c.toLower();
        if (const QRegularExpressionMatch m = waitBrowser.match(lower); m.hasMatch()) {
            step.kind = CabinetStep::WaitBrowser;
            step.ms = m.captured(1).toInt();
        } else if (const QRegularExpressionMatch s = sleep.match(lower); s.hasMatch()) {
            step.kind = CabinetStep::Sleep;
            step.ms = s.captured(1).toInt();
        } else {
            step.command = c;
        }
        steps.push_back(step);
    }
    return steps;
}

std::vector<QStringList> CabinetFormFillGroups(const TGoToIssaRec &record, const QString &login,
                                               const QString &password)
{
    const QString l = ScriptText(login);
    const QString p = ScriptText(password);
    const auto set = [](const QString &field, const QString &value) {
        return QStringLiteral("document.all.%1.value=\"%2\"").arg(field, value);
    };
    std::vector<QStringList> groups;
    // The entry's own group comes first: its login and password fields, then its script as one
    // more command when it has one.
    QStringList own{set(record.LoginField, l), set(record.PasswordField, p)};
    if (!record.Script.isEmpty())
        own << record.Script;
    groups.push_back(own);
    groups.push_back({set(QStringLiteral("ctl00$placer$phoneNumberEdit"), l),
                      set(QStringLiteral("ctl00$placer$passwordEdit"), p),
                      QStringLiteral("document.all.ctl00$placer$btnEnter.click()")});
    // These two layouts differ only in the container name, which makes four groups in all; the
    // agreement box is ticked only where the page has one.
    for (const char *area : {"phContent", "MainContent"}) {
        const QString a = QLatin1String(area);
        groups.push_back(
            {set(QStringLiteral("ctl00$%1$tbPhoneNumber").arg(a), l),
             set(QStringLiteral("ctl00$%1$tbPassword").arg(a), p),
             QStringLiteral("if (document.all.ctl00$%1$cbAgreement) document.all.ctl00$%1$cbAgreement.checked=true")
                 .arg(a),
             QStringLiteral("document.all.ctl00$%1$btnEnter.click()").arg(a)});
    }
    return groups;
}

GoToIssaStore::GoToIssaStore(const QString &path) : m_ini(path) { m_ini.load(); }

QString GoToIssaStore::password(const QString &login) const
{
    const QString stored = m_ini.readString(QStringLiteral("Phones"), login);
    if (stored.isEmpty())
        return QString();
    // A stored value that DecodePass rejects by throwing gives an empty string, the same result as
    // no stored value.
    try {
        return DecodePass(stored);
    } catch (...) {
        return QString();
    }
}

void GoToIssaStore::setPassword(const QString &login, const QString &password, bool remember)
{
    // An empty password is never stored: with remember on, it removes the key just as remember off
    // does.
    if (remember && !password.isEmpty())
        m_ini.writeString(QStringLiteral("Phones"), login, EncodePass(password));
    else
        m_ini.deleteKey(QStringLiteral("Phones"), login);
    m_ini.flush();
}

QString GoToIssaStore::script(const QString &login, const QString &entryScript) const
{
    const QString own = m_ini.readString(QStringLiteral("Scripts"), login);
    // An empty per-login script counts as absent.
    return own.isEmpty() ? entryScript : own;
}

} // namespace sdm
