#pragma once
// The information-window plug-ins: libraries the balance table's menu runs for one account,
// listed in InfoWindow.ini in the working folder as sections "Action_0", "Action_1", ... with
// the keys Name (the menu caption) and Path (relative to the working folder or absolute).

#include <QString>
#include <vector>

namespace sdm {

inline const QString kInfoWindowIni = QStringLiteral("InfoWindow.ini");

struct TInfoWindowPlugin
{
    QString Name;
    QString Path; // as written in the file

    bool operator==(const TInfoWindowPlugin &o) const { return Name == o.Name && Path == o.Path; }
};

// Sections from "Action_0" up to the first missing one; an entry is taken only when Name and
// Path are non-empty and the library file exists, so a removed library drops out of the list
// (and out of the file at the next save). Raises "TfrmSetup.LoadPlugins_InfoWindow -- > ".
std::vector<TInfoWindowPlugin> LoadInfoWindowPlugins(const QString &workDir);

// Deletes InfoWindow.ini and, when the list is not empty, writes it anew.
// Raises "TfrmSetup.SavePlugins -- > ".
void SaveInfoWindowPlugins(const QString &workDir, const std::vector<TInfoWindowPlugin> &plugins);

} // namespace sdm
