/*
 * Reads and writes the information-window plug-in list in InfoWindow.ini in the working folder.
 * Each body runs inside guarded with the context name that the header's error texts carry.
 */
#include "accounts/InfoWindowPlugins.h"

#include "accounts/OperatorCatalogue.h"
#include "util/IniFile.h"
#include "util/SdmError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sdm {

namespace {

QString actionSection(std::size_t i) { return QStringLiteral("Action_") + QString::number(i); }

} // namespace

std::vector<TInfoWindowPlugin> LoadInfoWindowPlugins(const QString &workDir)
{
    return guarded("TfrmSetup.LoadPlugins_InfoWindow", [&] {
        IniFile ini(QDir(workDir).filePath(kInfoWindowIni));
        ini.load();
        std::vector<TInfoWindowPlugin> out;
        // Scans Action_0, Action_1, ... and stops at the first missing section. With Action_0 and
        // Action_2 present but no Action_1, only Action_0 is read. A skipped entry does not end
        // the scan.
        for (std::size_t i = 0;; ++i) {
            const QString section = actionSection(i);
            if (!ini.sectionExists(section))
                break;
            TInfoWindowPlugin p;
            p.Name = ini.readString(section, QStringLiteral("Name"));
            p.Path = ini.readString(section, QStringLiteral("Path"));
            if (p.Name.isEmpty() || p.Path.isEmpty())
                continue;
            // The existence test uses the resolved path, while the entry keeps Path as written.
            if (!QFileInfo(ResolvePluginPath(p.Path, workDir)).isFile())
                continue;
            out.push_back(p);
        }
        return out;
    });
}

void SaveInfoWindowPlugins(const QString &workDir, const std::vector<TInfoWindowPlugin> &plugins)
{
    guarded("TfrmSetup.SavePlugins", [&] {
        const QString fileName = QDir(workDir).filePath(kInfoWindowIni);
        // Filled first: a caption the file's encoding cannot hold raises before the old file
        // is gone.
        IniFile ini(fileName);
        // Sections are numbered from 0 without gaps, so the loader's scan reaches every entry
        // written.
        for (std::size_t i = 0; i < plugins.size(); ++i) {
            ini.writeString(actionSection(i), QStringLiteral("Name"), plugins[i].Name);
            ini.writeString(actionSection(i), QStringLiteral("Path"), plugins[i].Path);
        }
        if (QFile::exists(fileName) && !QFile::remove(fileName))
            throw SdmError(QStringLiteral("не удалось удалить ") + fileName);
        // With an empty list the old file is deleted and no new one is written.
        if (plugins.empty())
            return;
        ini.flush();
    });
}

} // namespace sdm
