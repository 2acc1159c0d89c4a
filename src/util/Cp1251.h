#pragma once
// Windows-1251 at every file and page boundary; QString inside the program.

#include <QByteArray>
#include <QString>

namespace sdm {

QString fromCp1251(const QByteArray &bytes);
// Characters that cp1251 cannot hold become '?'.
QByteArray toCp1251(const QString &text);
// True when every character of the text has a cp1251 byte.
bool fitsCp1251(const QString &text);

// Reads a whole text file: cp1251, or UTF-8 when it starts with a UTF-8 byte-order mark.
// Returns false (and leaves `text` empty) when the file cannot be read.
bool readTextFile(const QString &path, QString *text);
// Writes the text as cp1251 atomically (temporary file, then rename). Throws SdmError.
void writeTextFileAtomic(const QString &path, const QString &text);

} // namespace sdm
