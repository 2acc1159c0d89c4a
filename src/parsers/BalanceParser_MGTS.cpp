/*
 * Takes the user name, account number and balance from the second page of the MGTS answer. The
 * list is copied, the record is cleared and two pages are required; then each line of the second
 * page is tested against three fixed markers. Name and account keep the last matching line, and
 * the balance keeps the first one that gives a non-zero sum.
 */
#include "parsers/BalanceParser_MGTS.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_PageList_Shared.h"
#include "util/SdmError.h"

namespace sdm {

namespace {

const QString kName = QStringLiteral("class=\"UserName\">");
const QString kAccount = QStringLiteral("id=\"lblUniqueNumber\" class=\"linkText\">");
const QString kBalance = QStringLiteral("id=\"lblBalance\"");

// The site groups thousands with a non-breaking space ("1&nbsp;234,56").
Money balanceOf(const QString &line)
{
    // Reads the line's value with no markers and converts it; text that is no sum gives Money().
    return MoneyTextDef(GetStringParam(line, QString(), QString(), QString()), Money());
}

} // namespace

void ParseBalance_MGTS(const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_MGTS.ParseBalance_MGTS", [&] {
        // The copy keeps the pages readable after ClearIssa below resets the record.
        const QStringList all = pages; // the record's own list may be passed in
        ClearIssa(issa);
        // With fewer than two pages HavePages returns false and nothing is read.
        if (!pagelist::HavePages(all, 2, issa))
            return;
        const QStringList lines = SplitLinesForWalk(all.at(1));
        const qsizetype count = lines.size() - kLineWalkPadding;
        for (qsizetype i = 0; i < count; ++i) {
            const QString &line = lines.at(i);
            // A line cut inside its value gives none.
            if (line.contains(kName, Qt::CaseInsensitive) && pagelist::ClosedAfter(line, kName))
                issa.UserName = GetStringParam(line, QString(), QString(), QString());
            if (line.contains(kAccount, Qt::CaseInsensitive) && pagelist::ClosedAfter(line, kAccount))
                issa.LicSchet = GetStringParam(line, QString(), QString(), QString());
            // The isZero test keeps the first non-zero balance, whereas name and account are
            // overwritten by every later matching line.
            if (line.contains(kBalance, Qt::CaseInsensitive) && pagelist::ClosedAfter(line, kBalance)
                && issa.Balance.isZero())
                issa.Balance = balanceOf(line);
        }
    });
}

} // namespace sdm
