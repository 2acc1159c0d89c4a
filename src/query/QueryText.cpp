/*
 * Turns logins, passwords, addresses and cookies into the exact text the query window puts into
 * pages or shows to the user. The two escaping helpers differ: ScriptText escapes text that goes
 * inside an existing quoted script string, while JsStringLiteral produces the whole quoted
 * literal. NetErrorText words a negative browser error code and IsConnectionFailure classifies the
 * same codes. PageAddressForMessage gives the form of an address that such texts name. Only
 * NoCacheRandom touches shared state, the global random generator.
 */
#include "query/QueryText.h"

#include "accounts/OperatorHosts.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace sdm {

QString ScriptText(const QString &text)
{
    QString s = text;
    // Backslashes are doubled first; doing it after the quotes would double the escapes just
    // added. Example: a\"b becomes a\\\"b.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    s.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return s;
}

QString LoginWithoutTwinSuffix(const QString &login)
{
    static const QRegularExpression twinSuffix(QStringLiteral(" #\\d\\d$"));
    QString s = login;
    // The length test keeps a login that is nothing but the suffix, such as " #12", whole.
    // "9001234567 #02" becomes "9001234567".
    if (s.length() > 4 && twinSuffix.match(s).hasMatch())
        s.chop(4);
    return s;
}

QString ScriptLogin(const QString &login) { return ScriptText(LoginWithoutTwinSuffix(login)); }

QString FillPlaceholders(const QString &templ, const QString &login, const QString &password)
{
    QString s = templ;
    s.replace(QStringLiteral("<%PhoneNumber%>"), login, Qt::CaseInsensitive);
    s.replace(QStringLiteral("<%Password%>"), password, Qt::CaseInsensitive);
    return s;
}

QString AddNoCacheParam(const QString &address, int random)
{
    // Example: "a.php?x=1" with 42 gives "a.php?x=1&sdm_no_cache=42", and "a.php" gives
    // "a.php?sdm_no_cache=42". A "?" anywhere in the text counts, including one in a fragment.
    const QChar joint = address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    return address + joint + QStringLiteral("sdm_no_cache=") + QString::number(random);
}

int NoCacheRandom(int limit) { return int(QRandomGenerator::global()->bounded(quint32(limit))); }

QString FirstPageAddress(const QString &address)
{
    QString s = address;
    if (s.contains(QStringLiteral("function=is_login")))
        s.replace(QStringLiteral("function=is_login"), QStringLiteral("function=is_newlog"), Qt::CaseInsensitive);
    return s;
}

bool TemplatePostNeedsFormHeader(const QString &loginUrl, const QString &shortName, const OperatorHosts &hosts)
{
    const QString url = loginUrl.toLower();
    // Both sides are lowercased. A mark missing from hosts is empty and never matches, so the test
    // simply moves on to the next condition.
    auto hasMark = [&](const char *mark) {
        const QString value = hosts.value(QLatin1String(mark)).toLower();
        return !value.isEmpty() && url.contains(value);
    };
    // Literal substrings of the lowered address and the lowered code are mixed with host marks,
    // and any one of the six tests is enough.
    return url.contains(QStringLiteral("pirelux")) || hasMark("SiteSantel")
           || shortName.toLower().contains(QStringLiteral("ifon"))
           || url.contains(QStringLiteral("mobifon/userdata/personal")) || hasMark("SiteSkyKuban")
           || hasMark("SiteMgfNW");
}

QString CookieValueFromString(const QString &cookies, const QString &name)
{
    // Items break at ";" and at blanks outside double quotes; the quotes themselves go.
    QStringList items;
    QString item;
    bool quoted = false;
    // Example: a=1; b="x y" splits into "a=1", "", "b=x y", so name "B" gives "x y".
    for (const QChar ch : cookies) {
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (ch == QLatin1Char(';') || ch == QLatin1Char(' '))) {
            items << item;
            item.clear();
        } else {
            item += ch;
        }
    }
    items << item;
    for (const QString &it : items) {
        const int eq = it.indexOf(QLatin1Char('='));
        // eq > 0 skips items with no name ("=v") and items with no "=". The first matching item
        // wins and later duplicates are ignored.
        if (eq > 0 && it.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return it.mid(eq + 1);
    }
    return QString();
}

QString CookieAssignment(const QString &name, const QString &value, const QString &path)
{
    // Example: name sid, value 1 and path / give "sid=1; Path=/". An empty path ends the text at
    // the semicolon.
    return name + QLatin1Char('=') + value + QLatin1Char(';')
           + (path.isEmpty() ? QString() : QStringLiteral(" Path=") + path);
}

QString JsStringLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (ch.unicode() < 0x20 || ch.unicode() == 0x2028 || ch.unicode() == 0x2029)
                out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString NetErrorText(int code, const QString &name)
{
    QString reason;
    switch (code) {
    case -100:
    case -324: reason = QStringLiteral("сайт закрыл соединение, не ответив"); break;
    case -101: reason = QStringLiteral("соединение сброшено"); break;
    case -102: reason = QStringLiteral("сайт отказал в соединении"); break;
    case -105:
    case -137: reason = QStringLiteral("адрес сайта не найден (DNS)"); break;
    case -106: reason = QStringLiteral("нет подключения к сети"); break;
    case -7:
    case -118: reason = QStringLiteral("сайт не ответил вовремя"); break;
    case -109: reason = QStringLiteral("адрес недоступен"); break;
    case -130: reason = QStringLiteral("нет соединения с прокси-сервером"); break;
    case -310: reason = QStringLiteral("слишком много перенаправлений"); break;
    default: break;
    }
    // Example: -102 with "net::ERR_CONNECTION_REFUSED" gives the refusal reason followed by "
    // (net::ERR_CONNECTION_REFUSED)". A code not listed gives just the name.
    return reason.isEmpty() ? name : reason + QStringLiteral(" (") + name + QLatin1Char(')');
}

bool IsConnectionFailure(int code)
{
    // Chromium's numbers. A proxy or a machine without a network is no fault of the site.
    switch (code) {
    case -7:   // TIMED_OUT
    case -100: // CONNECTION_CLOSED
    case -101: // CONNECTION_RESET
    case -102: // CONNECTION_REFUSED
    case -103: // CONNECTION_ABORTED
    case -104: // CONNECTION_FAILED
    case -105: // NAME_NOT_RESOLVED
    case -109: // ADDRESS_UNREACHABLE
    case -118: // CONNECTION_TIMED_OUT
    case -137: // NAME_RESOLUTION_FAILED
    case -324: // EMPTY_RESPONSE
        return true;
    default: return false;
    }
}

QString PageAddressForMessage(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid() || url.scheme().isEmpty())
        return address;
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

} // namespace sdm
