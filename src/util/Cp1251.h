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
// The refusal of a value that a cp1251 file would change; `what` names the field and
// never quotes the value, which may be a secret.
QString outsideCp1251Message(const QString &what);
// Raises SdmError(outsideCp1251Message(what)) unless every character fits cp1251.
void requireCp1251(const QString &text, const QString &what);
// The text as a cp1251 file holds it, '?' for what it cannot: for texts fetched from the
// sites, which are shown again but need not survive exactly.
QString cp1251Approximation(const QString &text);

// A file's bytes as text: cp1251, or UTF-8 after a UTF-8 byte-order mark.
QString decodeTextFile(const QByteArray &bytes);
// Reads a whole text file as decodeTextFile does. Returns false (and leaves `text` empty)
// when the file cannot be read.
bool readTextFile(const QString &path, QString *text);
// Who may read a file the program makes. A file that exists keeps its mode either way.
enum class FileAccess {
    Shared,  // as the user's umask says: what the user asked to save or export
    Private, // the user only: accounts, settings, balances, pages, logs
};
// Writes the text as cp1251 atomically (temporary file, then rename). Throws SdmError.
void writeTextFileAtomic(const QString &path, const QString &text, FileAccess access = FileAccess::Shared);
// The same for a file the program reads back (settings, passwords): a text that cp1251
// cannot hold exactly is refused with SdmError and the old file stays as it was.
void writeExactTextFileAtomic(const QString &path, const QString &text, FileAccess access = FileAccess::Shared);

} // namespace sdm
