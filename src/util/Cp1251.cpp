/*
 * Converts between QString and Windows-1251 bytes using a fixed table for the upper half, and
 * builds reading and atomic writing of text files on top of it. fromCp1251 reads the table
 * directly, while toCp1251 and fitsCp1251 share a reverse hash built from it. The exact writer
 * refuses unfit text before the plain writer would replace it with '?'.
 */
#include "util/Cp1251.h"

#include "util/SdmError.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace sdm {
namespace {

// Unicode code points of the bytes 0x80..0xFF. 0x98 has no letter; it maps to U+0098 as
// Windows does, so every byte survives a round trip.
const char16_t kUpperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

const QHash<char16_t, char> &reverseTable()
{
    // Built once on first use and maps each code point of the table back to its byte; the language
    // makes this static initialization thread-safe.
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 128; ++i)
            t.insert(kUpperHalf[i], char(0x80 + i));
        return t;
    }();
    return table;
}

} // namespace

QString fromCp1251(const QByteArray &bytes)
{
    // One character per byte, so the size is known in advance.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = b < 0x80 ? QChar(b) : QChar(kUpperHalf[b - 0x80]);
    }
    return out;
}

QByteArray toCp1251(const QString &text)
{
    // One byte per UTF-16 unit: a character outside the BMP is a surrogate pair and becomes two
    // '?'.
    QByteArray out(text.size(), Qt::Uninitialized);
    char *dst = out.data();
    const auto &rev = reverseTable();
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            *dst++ = char(u);
        } else {
            const auto it = rev.constFind(u);
            *dst++ = it == rev.constEnd() ? '?' : it.value();
        }
    }
    return out;
}

bool fitsCp1251(const QString &text)
{
    const auto &rev = reverseTable();
    for (const QChar ch : text) {
        // ASCII always fits; any other character must be in the table.
        if (ch.unicode() >= 0x80 && !rev.contains(ch.unicode()))
            return false;
    }
    return true;
}

QString outsideCp1251Message(const QString &what)
{
    return QStringLiteral("Символы вне кодировки Windows-1251 не могут быть сохранены: ") + what;
}

void requireCp1251(const QString &text, const QString &what)
{
    if (!fitsCp1251(text))
        throw SdmError(outsideCp1251Message(what));
}

// Unfit text goes through a round trip, which turns each unmappable unit into '?'.
QString cp1251Approximation(const QString &text) { return fitsCp1251(text) ? text : fromCp1251(toCp1251(text)); }

QString decodeTextFile(const QByteArray &bytes)
{
    // Only a UTF-8 byte-order mark selects UTF-8, and it is stripped; text without it is read as
    // cp1251.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return fromCp1251(bytes);
}

bool readTextFile(const QString &path, QString *text)
{
    // Cleared first, so a failed open leaves text empty.
    text->clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *text = decodeTextFile(f.readAll());
    return true;
}

void writeTextFileAtomic(const QString &path, const QString &text, FileAccess access)
{
    // Checked before QSaveFile creates anything, since the file's presence decides whether the
    // private mode applies.
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw SdmError(QStringLiteral("Не удалось открыть файл для записи: %1 (%2)").arg(path, f.errorString()));
    // The temporary file gets the mode before it takes the name (an existing file's mode is
    // carried over by QSaveFile itself).
    if (isNew && access == FileAccess::Private)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = toCp1251(text);
    // A short write or a failed commit throws. The uncommitted temporary file is discarded, and
    // the file at path stays as it was.
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw SdmError(QStringLiteral("Не удалось записать файл: %1 (%2)").arg(path, f.errorString()));
}

void writeExactTextFileAtomic(const QString &path, const QString &text, FileAccess access)
{
    if (!fitsCp1251(text)) {
        int line = 1;
        for (const QChar ch : text) {
            if (ch == QLatin1Char('\n'))
                ++line;
            else if (!fitsCp1251(QString(ch)))
                break;
        }
        throw SdmError(outsideCp1251Message(
            QStringLiteral("файл %1, строка %2; файл оставлен без изменений").arg(path).arg(line)));
    }
    writeTextFileAtomic(path, text, access);
}

} // namespace sdm
