/*
 * Builds the table of named operator site marks and hosts from a fixed list, then lets the [Hosts]
 * section of an INI file in the working directory replace single values. Names are matched without
 * regard to case: one map holds each value under the lower-cased name, a second keeps the spelling
 * the name had when first added, so names() lists readable names. load() is the usual entry point
 * and reports the file's keys that are no entries instead of adding them. applyDemoSite() and
 * mtsAssistantRegionPattern() derive text from the current values, so an override also changes
 * what they produce.
 */
#include "accounts/OperatorHosts.h"

#include "util/IniFile.h"
#include "util/SdmError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace sdm {

const QString OperatorHosts::kBuiltInDemoSite = QStringLiteral("http://127.0.0.1:19780");
const QString OperatorHosts::kFileName = QStringLiteral("OperatorHosts.ini");
const QString OperatorHosts::kSection = QStringLiteral("Hosts");

namespace {

// One row of the built-in list; both strings are read as Latin-1 when the table is built.
struct HostEntry
{
    const char *name;
    const char *value;
};

// Each mark has the form the engine compares it in: "scheme and host with a closing /",
// a bare host, or a domain; procedure hosts are scheme and host without a closing "/".
const HostEntry kBuiltIn[] = {
    // Site marks.
    {"SiteMts", "https://www.mts.ru/"},
    {"SiteMtsBy", "https://ihelper.mts.by"},
    {"SiteMtsTatarstan", "issa.mts-tatarstan.ru"},
    {"SiteMobill", "mobill.ru"},
    {"SiteSantel", "issa.santel.ru"},
    {"SiteBmTelecom", "bmtelecom.ru"},
    {"SiteUtel", "https://cabinet.utel.ru/"},
    {"SiteKyivstar", "my.kyivstar.ua"},
    {"SiteVelcom", "https://ihelper.velcom.by/"},
    {"SiteMotiv", "motivtelecom.ru"},
    {"SiteSkyKuban", "stat.skylink-kuban.ru"},
    {"SiteMgfDV", "sg-dv.megafon"},
    {"SiteMgfCentr", "sg-center.megafon"},
    {"SiteMgfUral", "sg-ural.megafon"},
    {"SiteMgfVolga", "sg-volga.megafon"},
    {"SiteMgfSib", "sg-sib.megafon"},
    {"SiteMgfSZ", "sg-nw.megafon"},
    {"SiteMgfUralOld", "https://old-sg.ural.megafon.ru"},
    {"SiteMgsm", "sg.mgsm.ru"},
    {"SiteMgfCenterShop", "shop.center.megafon.ru"},
    {"SiteMgfCenter", "center.megafon.ru"},
    {"SiteMgfNW", "nw.megafon.ru"},
    {"SiteBeeRu", "uslugi.beeline.ru"},
    {"SiteBeeUa", "uslugi.beeline.ua"},
    {"SiteBeeKz", "uslugi.beeline.kz"},
    {"SiteAstraGsm", "https://issa.astragsm.ru/"},
    {"SiteSmartsIvanovo", "issa.ivanovo.smarts.ru"},
    // Hosts of the request procedures and of the built-in catalogue entries.
    {"HostTMobile", "https://my.t-mobile.com"},
    {"HostMgfMoscowGuide", "https://sg-moscow.megafon.ru"},
    {"HostMgfVolgaGuide", "https://sg-volga.megafon.ru"},
    {"HostMgfKavkazGuide", "https://sg-kavkaz.megafon.ru"},
    {"HostMgfNWGuide", "https://sg-nw.megafon.ru"},
    {"HostMgfLK", "https://lk.megafon.ru"},
    {"MgfBalanceWidget",
     "https://widgets.megafon.ru/balance/?access_token=5d5047d7c1b6b660&layout=compact&theme=light"},
    {"HostSkylinkService", "https://service.skylink.ru"},
    {"HostSkylinkLK", "https://lk.skylink.ru"},
    {"HostSkylinkEkb", "https://issa.skylink-ekb.ru"},
    {"HostMtsLogin", "https://login.mts.ru"},
    {"HostMtsLK", "https://lk.mts.ru"},
    {"HostMtsApi", "https://api.mts.ru"},
    {"HostMtsGadget", "https://gadgets.mts.ru"},
    {"HostMtsIP", "https://ihelper.mts.ru"},
    {"HostMtsTraffic", "https://internet.mts.ru"},
    {"HostSkype", "https://secure.skype.com"},
    {"HostSkypeLogin", "https://login.skype.com"},
    {"HostTele2LK", "https://my.tele2.ru"},
    {"HostTele2Login", "https://login.tele2.ru"},
    {"HostBeeLK", "https://my.beeline.ru"},
    {"HostBeeApi", "https://my.beeline.ru"},
    {"HostBeeCorp", "https://uslugi.beeline.ru"},
    {"HostAlterfon", "https://stat.alterfon.ru"},
    {"HostSonet", "https://issa.sonet.ru"},
    {"HostShupashkarGsm", "https://issa.shupashkar-gsm.ru"},
    {"HostYarGsm", "https://issa.yar-gsm.ru"},
    // Pages for sending short messages.
    {"SmsMts", "https://www.mts.ru/messaging/sms/"},
    {"SmsBeeline", "https://www.beeline.ru/customers/sms/"},
    {"SmsMegafon", "https://sendsms.megafon.ru/"},
    {"SmsTele2", "https://tele2.ru/sms/"},
    {"SmsSkype", "https://secure.skype.com/portal/sms"},
    {"SmsSmarts", "https://www.shupashkar-gsm.ru/sms/"},
    // The demo operator site (the operator simulator).
    {"DemoSite", "http://127.0.0.1:19780"},
};

} // namespace

// Every built-in row is inserted under its lower-cased name, so "SiteMts" and "sitemts" address
// the same entry; a later row with the same name would replace the value but keep the first
// spelling in m_names.
OperatorHosts::OperatorHosts()
{
    for (const HostEntry &e : kBuiltIn) {
        const QString name = QString::fromLatin1(e.name);
        m_values.insert(name.toLower(), QString::fromLatin1(e.value));
        m_names.insert(name.toLower(), name);
    }
}

OperatorHosts OperatorHosts::load(const QString &workDir, QStringList *unknown)
{
    OperatorHosts hosts;
    const QString path = QDir(workDir).filePath(kFileName);
    QStringList bad;
    // Without the file the built-in table is returned as it is and the unknown list stays empty.
    if (QFileInfo::exists(path)) {
        IniFile ini(path);
        ini.load();
        bad = hosts.applyOverrides(ini);
    }
    // The caller's list is always replaced, even when no file exists, so it never keeps names from
    // an earlier call.
    if (unknown)
        *unknown = bad;
    return hosts;
}

QStringList OperatorHosts::applyOverrides(const IniFile &ini)
{
    QStringList unknown;
    const QStringList keys = ini.keys(kSection);
    for (const QString &key : keys) {
        // Only names already in the table are overridden; a mistyped key is collected rather than
        // added, since a new entry would never be looked up.
        if (contains(key))
            setValue(key, ini.readString(kSection, key));
        else
            unknown << key;
    }
    return unknown;
}

QString OperatorHosts::value(const QString &name) const
{
    const auto it = m_values.constFind(name.toLower());
    // Unknown names raise instead of returning an empty string, which the engine would otherwise
    // treat as a mark that matches nothing.
    if (it == m_values.constEnd())
        throw SdmError(QStringLiteral("OperatorHosts.Value -- > no operator host named ") + name);
    return it.value();
}

bool OperatorHosts::contains(const QString &name) const { return m_values.contains(name.toLower()); }

void OperatorHosts::setValue(const QString &name, const QString &value)
{
    const QString key = name.toLower();
    // A name that is not yet present becomes a new entry; an existing entry keeps its original
    // spelling and only gets the new value.
    if (!m_names.contains(key))
        m_names.insert(key, name);
    m_values.insert(key, value);
}

// The order is that of the lower-cased keys in the sorted map, not the order of the built-in list.
QStringList OperatorHosts::names() const { return m_names.values(); }

QString OperatorHosts::applyDemoSite(const QString &text) const
{
    const QString current = demoSite();
    // The text is returned untouched when DemoSite still has its built-in value or when the text
    // does not mention the built-in demo site at all.
    if (current == kBuiltInDemoSite || !text.contains(kBuiltInDemoSite))
        return text;
    QString out = text;
    return out.replace(kBuiltInDemoSite, current);
}

QString OperatorHosts::mtsAssistantRegionPattern() const
{
    QString host = value(QStringLiteral("HostMtsIP"));
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    const int schemeEnd = host.indexOf(QLatin1String("://"));
    const int labelStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
    int labelEnd = host.indexOf(QLatin1Char('.'), labelStart);
    if (labelEnd < 0)
        labelEnd = host.size();
    return QRegularExpression::escape(host.left(labelEnd)) + QStringLiteral(".*?")
           + QRegularExpression::escape(host.mid(labelEnd)) + QStringLiteral("/selfcare/");
}

} // namespace sdm
