#pragma once
// Keeps the account password out of what the query writes down: the activity log, the log
// list, Errors.txt, the address comments of kept pages and the debug page files. The
// password reaches them as typed, inside script texts, and percent-encoded in the addresses
// and bodies of log-in requests (UTF-8 or windows-1251 bytes, either hex case).

#include <QString>
#include <QStringList>

namespace sdm {

extern const QString kMaskedSecret; // "**********"

// The forms in which secret can appear in a text, longest first; none for an empty secret.
QStringList SecretForms(const QString &secret);
// The text with every form of the secret replaced by kMaskedSecret.
QString MaskSecret(const QString &text, const QString &secret);

} // namespace sdm
