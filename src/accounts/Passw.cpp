/*
 * Scrambles a password into a hex text of fixed length and restores it. EncodePass writes a random
 * key byte a, one random digit, the cp1251 length as one digit, each byte XOR-ed with key b or a
 * in turn, then b, then random pairs. DecodePass checks the length and the digits, reads a, the
 * length and b from their fixed places, and reverses the XOR. Both run their work through guarded
 * with the routine's name.
 */
#include "accounts/Passw.h"

#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QRandomGenerator>

namespace sdm {
namespace {

const char kHexDigits[] = "0123456789ABCDEF";

void appendHexPair(QString &out, int byte)
{
    // High nibble first, so 0x3C becomes "3C".
    out += QLatin1Char(kHexDigits[(byte >> 4) & 0xF]);
    out += QLatin1Char(kHexDigits[byte & 0xF]);
}

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Byte of the two digits at 0-based position pos.
int hexPairAt(const QString &text, int pos)
{
    // DecodePass checks every character before calling this, so neither digit is -1 here.
    return hexDigitValue(text.at(pos)) * 16 + hexDigitValue(text.at(pos + 1));
}

int randomByte() { return int(QRandomGenerator::global()->bounded(255)); } // 0..254

} // namespace

QString EncodePass(const QString &password)
{
    return guarded("Passw.EncodePass", [&] {
        if (password.isEmpty())
            return QString();
        // A '?' in place of a character would store another password than the one typed.
        requireCp1251(password, QStringLiteral("пароль"));
        const QByteArray bytes = toCp1251(password.left(kMaxStoredPasswordChars));
        const int len = int(bytes.size());
        const int a = randomByte();
        const int b = randomByte();

        QString out;
        out.reserve(kStoredPasswordLength);
        appendHexPair(out, a);
        out += QLatin1Char(kHexDigits[QRandomGenerator::global()->bounded(16)]);
        // The length is a single hex digit at position 3, which DecodePass reads back.
        out += QLatin1Char(kHexDigits[len]);
        for (int i = 1; i <= len; ++i) {
            const int c = static_cast<unsigned char>(bytes.at(i - 1));
            // Odd positions use key b and even ones a: for the bytes x, y the pairs are x^b, y^a.
            appendHexPair(out, c ^ (i % 2 == 1 ? b : a));
        }
        // b follows the data, so its place moves with the length, at 2*len+4.
        appendHexPair(out, b);
        // Pads to 25 pairs after the four-character head, giving 4 + 50 = 54 characters whatever
        // the length.
        for (int i = len + 2; i <= 25; ++i)
            appendHexPair(out, randomByte());
        return out;
    });
}

QString DecodePass(const QString &stored)
{
    return guarded("Passw.DecodePass", [&] {
        if (stored.isEmpty())
            return QString();
        // The text itself stays out of the message: it is the password in thin disguise.
        if (stored.size() != kStoredPasswordLength)
            throw SdmError(QStringLiteral("Неверная длина сохранённого пароля: %1 символов вместо %2")
                               .arg(stored.size())
                               .arg(kStoredPasswordLength));
        for (int i = 0; i < stored.size(); ++i) {
            if (hexDigitValue(stored.at(i)) < 0)
                throw SdmError(
                    QStringLiteral("Сохранённый пароль содержит недопустимый символ в позиции %1").arg(i + 1));
        }
        const int a = hexPairAt(stored, 0);
        const int len = hexDigitValue(stored.at(3));
        // With len 3 the data pairs start at 4, 6 and 8, and b starts at 10.
        const int b = hexPairAt(stored, 2 * len + 4);
        QByteArray bytes;
        bytes.reserve(len);
        for (int i = 1; i <= len; ++i)
            bytes.append(char(hexPairAt(stored, 2 * i + 2) ^ (i % 2 == 1 ? b : a)));
        return fromCp1251(bytes);
    });
}

} // namespace sdm
