#pragma once
// Hosts of the operator sites: the marks by which the engine recognises a site in an address
// or a page, and the hosts the request procedures address. One built-in table; the file
// "OperatorHosts.ini" in the working directory (section [Hosts], key = entry name) overrides
// any entry, so tests and the demo can point every operator at local servers.

#include <QMap>
#include <QString>
#include <QStringList>

namespace sdm {

class IniFile;

class OperatorHosts
{
public:
    // The demo operator site as the built-in table and the built-in servers.ini name it.
    static const QString kBuiltInDemoSite;
    static const QString kFileName; // "OperatorHosts.ini"
    static const QString kSection;  // "Hosts"

    // The built-in table.
    OperatorHosts();

    // Built-in table with the overrides of "OperatorHosts.ini" in workDir, when that file
    // exists. Names the file does not know are ignored and listed in *unknown.
    static OperatorHosts load(const QString &workDir, QStringList *unknown = nullptr);

    // Overrides entries from section [Hosts]; returns the key names that are no entries.
    QStringList applyOverrides(const IniFile &ini);

    // Value of an entry; raises SdmError for a name that is no entry, since a mistyped name
    // would otherwise make the engine miss its site silently.
    QString value(const QString &name) const;
    bool contains(const QString &name) const;
    void setValue(const QString &name, const QString &value);
    QStringList names() const;

    QString demoSite() const { return value(QStringLiteral("DemoSite")); }
    // The text with every occurrence of the built-in demo site replaced by the current one.
    QString applyDemoSite(const QString &text) const;

    // Regular expression that finds the regional Internet-assistant address the MTS assistant
    // redirects to: scheme, the assistant's first host label, the shortest run, the escaped
    // rest of its host and "/selfcare/". Built from HostMtsIP so an override follows.
    QString mtsAssistantRegionPattern() const;

private:
    QMap<QString, QString> m_values; // lower-cased name -> value
    QMap<QString, QString> m_names;  // lower-cased name -> name as spelled in the table
};

} // namespace sdm
