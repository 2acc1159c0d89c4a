#pragma once
// Keeps the account password out of what the query writes down: the activity log, the log
// list, Errors.txt, the address comments of kept pages and the debug page files. The
// password reaches them as typed, escaped inside script texts, as HTML entities, and
// percent-encoded in the addresses and bodies of log-in requests (UTF-8 or windows-1251
// bytes, either hex case, "+" for a blank), often with only some characters encoded.

#include <QRegularExpression>
#include <QString>

namespace sdm {

extern const QString kMaskedSecret; // "**********"

// Matches the secret with each character in any of the forms above; an empty secret gives
// a pattern that matches nothing.
QRegularExpression SecretPattern(const QString &secret);
// The text with every occurrence of the secret replaced by kMaskedSecret.
QString MaskSecret(const QString &text, const QString &secret);

} // namespace sdm
