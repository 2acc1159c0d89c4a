/*
 * Reads two values that stand between the page's "<!--VALUE-->" and "<!--ENDVALUE-->" markers.
 * AmountBetween gives 0 when a marker is missing, so a page of another layout yields zeros rather
 * than stray text.
 */
#include "parsers/BalanceParser_SkyKr.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_PageList_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_SkyKr(const QString &page, TIssa &issa)
{
    guarded("BalanceParser_SkyKr.ParseBalance_SkyKr", [&] {
        ClearIssa(issa);
        const QString end = QStringLiteral("<!--ENDVALUE-->");
        issa.Balance = pagelist::AmountBetween(page, QStringLiteral("составляет <B><!--VALUE-->"), end, 0);
        issa.Internet
            = pagelist::AmountBetween(page, QStringLiteral("израсходовано <B><!--VALUE-->"), end, 0).toDouble();
    });
}

} // namespace sdm
