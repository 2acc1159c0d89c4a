#pragma once
// Page files for the developer and for the user's own diagnostics. The account's password
// never reaches them in the clear.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace sdm {

// The developer switch: the debug flag file exists (the catalogue's DebugFlagPath).
bool DebugFlagExists(const QString &workDir);

// Name of a time-stamped page file: "yy-mm-dd_hh-nn-ss-zzz.html".
QString HtmlLogFileName(const QDateTime &now);

// Writes the page as a time-stamped file in dataDir (option Debug/SaveLogFiles); returns
// its path. Raises "TfrmWB.SaveHtmlLog -- > " + message.
QString SaveHtmlLog(const QString &dataDir, const QString &page, const QDateTime &now, const QString &password);

// "HtmlSource.html" (the page handed to the parser), "AllPages.html" (every kept page, each
// on a new line) and "Page_1.html", "Page_2.html", ... in dataDir. Raises
// "TfrmWB.SaveDebugPages -- > " + message.
void SaveDebugPages(const QString &dataDir, const QString &html, const QStringList &pages, const QString &password);

} // namespace sdm
