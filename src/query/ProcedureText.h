#pragma once
// Text rules of the request procedures that need no browser: values put into a form body or
// a query string, addresses derived from a site mark, and what the procedures look for in
// the answers (the Megafon cabinet's key and server time, the regional MTS assistant, the
// Beeline cabinet interface's token and balance).

#include "util/Money.h"

#include <QString>
#include <QStringList>

namespace sdm {

// A value for "name=value" pairs of a form body or query string: the characters that would
// end or re-shape the pair ("%", "&", "+", "=", "#", ";" and blanks) are percent-encoded,
// the rest is left as it is (the browser sends it in the pages' encoding).
QString FormValue(const QString &value);

// The address of a site named by a mark inside an entry's log-in address: everything up to
// and including the mark (letter case ignored), without a closing "/". Without the mark:
// the scheme and host of the address.
QString SiteUpToMark(const QString &url, const QString &mark);

// The LANBilling answer as the browser's XML view shows it, without the view's two-character
// fold marks ("- ", "+ " or two blanks) in front of its lines; lines without a mark (this
// browser's view has none) stay whole.
QString DropTwoCharsPerLine(const QString &text);

// The Megafon cabinet's one-time key ("CSRF":"...") and server time (var SERVER_TIME = n).
bool FindMgfCsrf(const QString &html, QString *value);
bool FindMgfServerTime(const QString &html, qint64 *value);

// The regional assistant address in url (the match of pattern), or defaultBase when none;
// *found tells which.
QString MtsAssistantBase(const QString &url, const QString &pattern, const QString &defaultBase, bool *found);

// The Beeline cabinet interface: the token of the log-in answer (empty when none), and the
// balance of a balance answer (kNoNumber when there is none or it is no number).
QString BeeToken(const QString &answer);
Money BeeBalance(const QString &answer);
// The balance as the parser reads it: a decimal text with "." and no trailing zeros.
QString BeeAmountText(Money amount);

} // namespace sdm
