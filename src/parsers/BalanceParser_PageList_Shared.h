#pragma once
// What the HTML page parsers that read kept pages or whole pages share: the check of the
// page count, and reads that give nothing unless the value is seen whole on the page.
//
// A read by GetStringParam whose before-marker is missing reads from the start of the text,
// one whose after-marker is missing reads to its end. On a page of another design, or one
// cut short, that is not the value but some other text, and a number there would be a wrong
// balance. The reads below give no value in both cases.

#include "accounts/Issa.h"
#include "util/Money.h"

#include <QString>
#include <QStringList>

namespace sdm {
namespace pagelist {

// False, with the log-in error in the record (RequestState 3), when fewer than `needed`
// pages were kept: the site did not let the query as far as the account's pages.
bool HavePages(const QStringList &pages, int needed, TIssa &issa);

// Whether GetStringParam would find both markers: `before` in the text it searches and
// `after` following it (an empty marker always counts as found).
bool MarkersFound(const QString &text, const QString &before, const QString &after);

// GetStringParam when `before` occurs in the text it searches and `after` follows it (an
// empty marker always counts as found); else empty.
QString StringBetween(const QString &text, const QString &before, const QString &after);
// GetSingleParam under the same condition; else `def`.
Money AmountBetween(const QString &text, const QString &before, const QString &after, double def);
// The sum that starts the raw text right after `before` (LeadingMoney), whatever words or
// tags follow it; 0 when `before` is missing, when the text there starts with no sum, or when
// nothing but what could belong to the number follows it (the page may be cut inside it).
Money LeadingAmountAfter(const QString &text, const QString &before);
// GetIntegerParam under the same condition; else `def`.
int IntegerBetween(const QString &text, const QString &before, const QString &after, int def);
// GetBetween when `after` follows the place where the value starts; else empty. The
// before-marker keeps GetBetween's rule (when it is missing, as many characters as it is
// long are dropped): some layouts are read that way.
QString BetweenClosed(const QString &text, const QString &before, const QString &after);

// A closing tag follows `anchor` on the line, and the line does not end inside a tag: a
// line cut short gives no value.
bool ClosedAfter(const QString &line, const QString &anchor);

} // namespace pagelist
} // namespace sdm
