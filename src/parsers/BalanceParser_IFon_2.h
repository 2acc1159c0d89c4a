#pragma once
// Reads the page of iFon's second cabinet form (delivered in UTF-8).

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

// With the debug flag file present in workDir (empty: the current directory), the raw page
// is first saved for the developer (IFon2DebugFilePath); failing to save fails the parse.
void ParseBalance_IFon_2(const QString &page, TIssa &issa, const QString &workDir = QString());

// "d:\output.sdm.txt" on Windows, "output.sdm.txt" in workDir elsewhere.
QString IFon2DebugFilePath(const QString &workDir);

} // namespace sdm
