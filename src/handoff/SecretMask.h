#pragma once
// Keeps the account password out of everything the program writes down or keeps beside a
// page: the activity log, the query's log list, Errors.txt, the address and cookie comments
// of kept pages and the page files. The password reaches them as typed, escaped inside
// script texts, as HTML entities, percent-encoded in addresses, bodies and cookies (UTF-8
// or windows-1251 bytes, either hex case, "+" or "%20" for a blank), as JSON escapes
// ("\u0041", "\/"), often with only some characters encoded, and as the windows-1251 bytes
// of a page read as Latin-1. Its bytes also come whole as hex or base64 (a cookie or a header
// value, often with the login before it); a base64 value that holds them is masked whole.
//
// Every occurrence is masked, also inside a longer word or value: a short password masks
// more than itself ("12" masks those digits of a phone number too). Masking too much is
// the safe side of this rule.

#include <QString>

namespace sdm {

// What stands in for a masked password.
extern const QString kSecretMask; // "**********"

// The text with every occurrence of the password, in any mix of the forms above, replaced
// by kSecretMask (the longest form where several match). An empty password masks nothing.
QString MaskPassword(const QString &text, const QString &password);

} // namespace sdm
