#pragma once
// The services lists of the MTS and Beeline cabinets: when they are due again, and keeping
// them in "UslugiOn.ini" after a parse.

#include "accounts/Issa.h"

#include <QDateTime>
#include <QString>

namespace sdm {

class UslugiOnStore;

// The column setting cbUslugiOn: 0 hidden, 1 shown, 2 shown when some account has services.
// Services are fetched when it is checked or greyed (1 or 2).
bool ServicesWanted(int cbUslugiOn);

// The services pages are due for this login: services are wanted and at least one whole day
// has passed since the last services request (never requested counts as long ago). A stored
// time that cannot be read (wrong length or no date) counts as never requested, so the next
// services list rewrites it; the reason goes to *problem when given.
bool NeedServicesRefresh(const QString &login, int cbUslugiOn, const UslugiOnStore &store, const QDateTime &now,
                         QString *problem = nullptr);

// After the parser of a services-capable kind (6, 7, 65, 66, 78): when the last page was a
// services page, the parsed list goes to the store (LastRequest := now) and leaves the
// record; otherwise the record gets back the services it had before the parser ran, so a
// page without services does not wipe the last known list. Raises the store's write error.
void KeepServicesAfterParse(TIssa &record, const TIssa &before, const QString &lastUrl, const QString &login,
                            UslugiOnStore &store, const QDateTime &now);

} // namespace sdm
