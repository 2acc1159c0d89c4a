#include "accounts/UslugiOnStore.h"

#include "util/SdmError.h"

namespace sdm {

const QString UslugiOnStore::kFileName = QStringLiteral("UslugiOn.ini");

namespace {
const QString kLastRequest = QStringLiteral("LastRequest");
QString listSection(const QString &login) { return QStringLiteral("List_") + login; }
} // namespace

QString FormatServicesTime(const QDateTime &t) { return t.toString(QStringLiteral("yyyyMMddHHmmss")); }

QDateTime ParseServicesTime(const QString &text)
{
    if (text.size() != 14)
        throw SdmError(QStringLiteral("Длина должна составлять 14 символов!"));
    return QDateTime::fromString(text, QStringLiteral("yyyyMMddHHmmss"));
}

UslugiOnStore::UslugiOnStore(const QString &path) : m_ini(path) {}

void UslugiOnStore::load() { m_ini.load(); }

void UslugiOnStore::flush() { m_ini.flush(); }

QString UslugiOnStore::lastRequestText(const QString &login) const { return m_ini.readString(kLastRequest, login); }

QDateTime UslugiOnStore::lastRequest(const QString &login) const
{
    if (!m_ini.valueExists(kLastRequest, login))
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
        m_ini.writeString(kLastRequest, login, FormatServicesTime(now));
        QString text = servicesText;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QStringList lines;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // A line that looked like a section header would split the list on the next read.
            const QString t = line.trimmed();
            if (t.isEmpty() || (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))))
                continue;
            lines << line;
        }
        m_ini.eraseSection(listSection(login));
        m_ini.setSectionLines(listSection(login), lines);
        m_ini.flush();
    });
}

} // namespace sdm
