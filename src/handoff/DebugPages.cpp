/*
 * Writes page text to files in a data folder, masking the account password before each write.
 * Every file goes through an atomic private write, and each function runs under guarded with its
 * own context name.
 */
#include "handoff/DebugPages.h"

#include "accounts/OperatorCatalogue.h"
#include "handoff/SecretMask.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QDir>
#include <QFileInfo>

namespace sdm {

bool DebugFlagExists(const QString &workDir) { return QFileInfo::exists(DebugFlagPath(workDir)); }

QString HtmlLogFileName(const QDateTime &now)
{
    // The millisecond part gives two logs written in the same second different names.
    return now.toString(QStringLiteral("yy-MM-dd_HH-mm-ss-zzz")) + QStringLiteral(".html");
}

QString SaveHtmlLog(const QString &dataDir, const QString &page, const QDateTime &now, const QString &password)
{
    return guarded("TfrmWB.SaveHtmlLog", [&] {
        const QString path = QDir(dataDir).filePath(HtmlLogFileName(now));
        writeTextFileAtomic(path, MaskPassword(page, password), FileAccess::Private);
        return path;
    });
}

void SaveDebugPages(const QString &dataDir, const QString &html, const QStringList &pages, const QString &password)
{
    guarded("TfrmWB.SaveDebugPages", [&] {
        const QDir dir(dataDir);
        writeTextFileAtomic(dir.filePath(QStringLiteral("HtmlSource.html")), MaskPassword(html, password),
                            FileAccess::Private);
        writeTextFileAtomic(dir.filePath(QStringLiteral("AllPages.html")),
                            MaskPassword(pages.join(QStringLiteral("\r\n")), password), FileAccess::Private);
        // Pages are numbered from 1. With an empty list, only HtmlSource.html and an AllPages.html
        // holding no pages are written.
        for (int i = 0; i < pages.size(); ++i)
            writeTextFileAtomic(dir.filePath(QStringLiteral("Page_%1.html").arg(i + 1)),
                                MaskPassword(pages.at(i), password), FileAccess::Private);
    });
}

} // namespace sdm
