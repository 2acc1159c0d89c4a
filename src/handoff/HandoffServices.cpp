/*
 * Decides when a login's services pages are due and, after a parse, either moves the parsed
 * services list into the store or gives the record back its previous list. NeedServicesRefresh
 * only reads the store, while KeepServicesAfterParse writes it.
 */
#include "handoff/HandoffServices.h"

#include "accounts/UslugiOnStore.h"
#include "util/DateTime.h"
#include "util/SdmError.h"

#include <cmath>

namespace sdm {

bool ServicesWanted(int cbUslugiOn) { return cbUslugiOn == 1 || cbUslugiOn == 2; }

bool NeedServicesRefresh(const QString &login, int cbUslugiOn, const UslugiOnStore &store, const QDateTime &now,
                         QString *problem)
{
    if (!ServicesWanted(cbUslugiOn))
        return false;
    double last = 0; // never requested: the date-time 0
    try {
        const QDateTime t = store.lastRequest(login);
        if (t.isValid())
            last = toOleDate(t);
        else if (!store.lastRequestText(login).isEmpty() && problem)
            *problem = QStringLiteral("UslugiOn.ini: LastRequest/%1: нет даты в \"%2\"")
                           .arg(login, store.lastRequestText(login));
    } catch (const SdmError &e) {
        if (problem)
            *problem = QStringLiteral("UslugiOn.ini: LastRequest/%1: %2").arg(login, e.message());
    }
    // A stored time that throws or holds no date leaves last at 0, so days is the whole OLE value
    // of now and the result is true. fabs measures a future stored time by its distance as well. A
    // last request 0.6 days ago gives floor 0, so no refresh.
    const double days = std::fabs(toOleDate(now) - last);
    // Whole days, with room for the rounding of the day fractions.
    return std::floor(days + 1e-9) > 0;
}

void KeepServicesAfterParse(TIssa &record, const TIssa &before, const QString &lastUrl, const QString &login,
                            UslugiOnStore &store, const QDateTime &now)
{
    const bool servicesPage
        = lastUrl.contains(QStringLiteral("product-view.aspx"), Qt::CaseInsensitive)
          || lastUrl.contains(QStringLiteral("product-2-view.aspx"), Qt::CaseInsensitive)
          || lastUrl.contains(QStringLiteral("VIPLoadPrepaidCtnServiceManagementAction.do"), Qt::CaseSensitive);
    // The store is written before the text is cleared, so a write that throws leaves the parsed
    // list in the record.
    if (servicesPage) {
        store.storeServices(login, record.UslugiOnText, now);
        record.UslugiOnText.clear();
    } else {
        record.UslugiOn = before.UslugiOn;
        record.UslugiOnText = before.UslugiOnText;
    }
}

} // namespace sdm
