#pragma once
// The stored form of every password the program keeps: a 54-character text of upper-case
// hexadecimal digits. It hides a password from a casual look at a file; it is a scrambling,
// not a cipher.

#include <QString>

namespace sdm {

// Length of every non-empty stored form.
constexpr int kStoredPasswordLength = 54;
// Longer passwords are cut to this many characters before they are stored.
constexpr int kMaxStoredPasswordChars = 15;

// Empty text gives empty text. Works on the cp1251 bytes of the text; a text with a
// character cp1251 has no byte for is refused. Errors come back as
// "Passw.EncodePass -- > " + message.
QString EncodePass(const QString &password);

// Empty text gives empty text. A text that is no stored form (wrong length, a character
// that is no hexadecimal digit) raises "Passw.DecodePass -- > " + message.
QString DecodePass(const QString &stored);

} // namespace sdm
