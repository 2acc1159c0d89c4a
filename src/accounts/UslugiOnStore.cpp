/*
 * Keeps each login's fetched services list and the time of its last services request in an INI
 * file held by IniFile, with every login turned into its key form by ServicesKey and read back by
 * LoginOfServicesKey. Reads see only what load took from disk or what storeServices has since
 * written. storeServices writes the time, cleans the text into lines, replaces the login's list
 * section and flushes the file. lastRequest reads the time back through ParseServicesTime.
 */
#include "accounts/UslugiOnStore.h"

#include "util/Cp1251.h"
#include "util/SdmError.h"

namespace sdm {

const QString UslugiOnStore::kFileName = QStringLiteral("UslugiOn.ini");

namespace {
const QString kLastRequest = QStringLiteral("LastRequest");
QString listSection(const QString &login) { return QStringLiteral("List_") + ServicesKey(login); }

// The characters written as hex codes once a key is in escaped form. "%" is among them, so a "%"
// that is left in the key always begins a code.
bool escaped(QChar c)
{
    return c == QLatin1Char('%') || c == QLatin1Char('=') || c == QLatin1Char(';') || c == QLatin1Char('[')
           || c == QLatin1Char(']') || c.isSpace() || c.unicode() < 0x20 || !fitsCp1251(QString(c));
}

// A login that can serve as its own key. For example "user" stays "user", while "a=b" fails here
// and becomes "%a%3Db".
bool plainKey(const QString &login)
{
    if (login.isEmpty() || login.front().isSpace() || login.back().isSpace())
        return false;
    const QChar first = login.front();
    if (first == QLatin1Char('%') || first == QLatin1Char(';') || first == QLatin1Char('['))
        return false;
    for (const QChar c : login) {
        if (c == QLatin1Char('=') || c.unicode() < 0x20)
            return false;
    }
    return fitsCp1251(login);
}
} // namespace

QString ServicesKey(const QString &login)
{
    if (plainKey(login))
        return login;
    QString key = QStringLiteral("%");
    for (const QChar c : login) {
        if (!escaped(c))
            key += c;
        else if (c.unicode() < 0x100)
            key += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            key += QStringLiteral("%u") + QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return key;
}

QString LoginOfServicesKey(const QString &key)
{
    // A key without the leading "%" is the login itself. Decoding starts at index 1 to skip that
    // marker.
    if (!key.startsWith(QLatin1Char('%')))
        return key;
    QString login;
    for (int i = 1; i < key.size(); ++i) {
        // "%u" followed by four hex digits is a wide code, and "%" followed by two is a narrow
        // one. A "%" without enough valid hex digits after it is copied as it stands. For example
        // "%%20ab": at i=1 the digits "20" give a space and i jumps to 3, so the result is " ab".
        const bool wide = key.at(i) == QLatin1Char('%') && i + 1 < key.size() && key.at(i + 1) == QLatin1Char('u');
        const int from = i + (wide ? 2 : 1);
        const int digits = wide ? 4 : 2;
        bool ok = key.at(i) == QLatin1Char('%') && from + digits <= key.size();
        const uint code = ok ? key.mid(from, digits).toUInt(&ok, 16) : 0;
        if (!ok) {
            login += key.at(i);
            continue;
        }
        login += QChar(char16_t(code));
        // Set to the last digit because the loop's ++i then moves past it.
        i = from + digits - 1;
    }
    return login;
}

QString FormatServicesTime(const QDateTime &t) { return t.toString(QStringLiteral("yyyyMMddHHmmss")); }

QDateTime ParseServicesTime(const QString &text)
{
    // Only the length is checked. Fourteen characters that are not a valid time give an invalid
    // QDateTime, not an error.
    if (text.size() != 14)
        throw SdmError(QStringLiteral("Длина должна составлять 14 символов!"));
    return QDateTime::fromString(text, QStringLiteral("yyyyMMddHHmmss"));
}

UslugiOnStore::UslugiOnStore(const QString &path) : m_ini(path) {}

void UslugiOnStore::load() { m_ini.load(); }

void UslugiOnStore::flush() { m_ini.flush(); }

QString UslugiOnStore::lastRequestText(const QString &login) const
{
    return m_ini.readString(kLastRequest, ServicesKey(login));
}

QDateTime UslugiOnStore::lastRequest(const QString &login) const
{
    // An absent key gives an invalid time without parsing. A key that is present but empty still
    // raises, since its length is 0.
    if (!m_ini.valueExists(kLastRequest, ServicesKey(login)))
        return QDateTime();
    return ParseServicesTime(lastRequestText(login));
}

QString UslugiOnStore::services(const QString &login) const
{
    return m_ini.sectionLines(listSection(login)).join(QLatin1String("\r\n"));
}

bool UslugiOnStore::hasServices(const QString &login) const { return m_ini.sectionExists(listSection(login)); }

void UslugiOnStore::storeServices(const QString &login, const QString &servicesText, const QDateTime &now)
{
    guarded("UslugiOnStore.StoreServices", [&] {
        m_ini.writeString(kLastRequest, ServicesKey(login), FormatServicesTime(now));
        QString text = servicesText;
        // CR LF is replaced before a lone CR. In the other order each CR LF would become two
        // breaks and split into an extra line.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QStringList lines;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // A line that looked like a section header would split the list on the next read.
            const QString t = line.trimmed();
            if (t.isEmpty() || (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))))
                continue;
            // The list is the site's text, fetched again a day later: a sign the file
            // cannot hold (a rouble sign) is shown as "?" rather than losing the list.
            lines << cp1251Approximation(line);
        }
        // The old section is erased before the new lines are set, and the flush writes the file at
        // once rather than waiting for a later save.
        m_ini.eraseSection(listSection(login));
        m_ini.setSectionLines(listSection(login), lines);
        m_ini.flush();
    });
}

} // namespace sdm
