#pragma once
// Keeps account passwords out of everything the hand-off writes or keeps beside a page:
// address and cookie comments, debug page files, time-stamped page logs.

#include <QString>

namespace sdm {

// What stands in for a masked secret.
extern const QString kSecretMask; // "**********"

// The text with every occurrence of the password masked: as written, percent-encoded (either
// hex case, "+" or "%20" for a blank), and every query or form value ("name=value") whose
// decoded value equals it. An empty password masks nothing.
QString MaskPassword(const QString &text, const QString &password);

} // namespace sdm
