/*
 * Checks that at least three pages were kept, then walks the lines of the second page for the
 * balance span. The amount is taken only where it opens the text after " <b>".
 */
#include "parsers/BalanceParser_SkyP2.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_PageList_Shared.h"
#include "util/SdmError.h"

namespace sdm {

void ParseBalance_SkyP2(const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_SkyP2.ParseBalance_SkyP2", [&] {
        const QStringList all = pages; // the record's own list may be passed in
        ClearIssa(issa);
        // ClearIssa runs first, so a failed log-in leaves a cleared record carrying only the
        // error.
        if (!pagelist::HavePages(all, 3, issa))
            return;
        const QStringList lines = SplitLinesForWalk(Utf8ToAnsiIfNeeded(all.at(1)));
        const qsizetype count = lines.size() - kLineWalkPadding;
        for (qsizetype i = 0; i < count; ++i) {
            const QString &line = lines.at(i);
            // <span id="..._lb_bal">Баланс: <b>77,70 руб.</b></span>: the amount after " <b>".
            if (line.contains(QLatin1String("ctl00_pageContent_TabContainer1_TabPanel1_lb_bal"), Qt::CaseInsensitive))
                issa.Balance = pagelist::LeadingAmountAfter(line, QStringLiteral(" <b>"));
        }
    });
}

} // namespace sdm
