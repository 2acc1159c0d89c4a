#include "parsers/BalanceParser_BeeCorp.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_PageList_Shared.h"
#include "util/SdmError.h"

#include <QRegularExpression>

namespace sdm {

namespace {

// "Финансовая информация для&nbsp;9031234567, ООО ..." The account follows a non-breaking
// space. In the tag-free text the entity "&nbsp;" has become a blank, so the label is
// rewritten as "...для&nbsp" directly before the account, whichever way the space was written
// ("&nbsp;", "&nbsp" or the character itself).
QString accountOf(const QString &menuPage)
{
    static const QRegularExpression label(QStringLiteral("(Финансовая информация для)(?:&nbsp;?|\\x{00A0})"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString page = menuPage;
    page.replace(label, QStringLiteral("\\1&nbsp"));
    return TrimBlanks(
               pagelist::StringBetween(page, QStringLiteral("Финансовая информация для&nbsp"), QStringLiteral(",")))
        .left(45);
}

} // namespace

void ParseBalance_BeeCorp(const QStringList &pages, TIssa &issa)
{
    guarded("BalanceParser_BeeCorp.ParseBalance_BeeCorp", [&] {
        const QStringList all = pages; // the record's own list may be passed in
        ClearIssa(issa);
        if (!pagelist::HavePages(all, 4, issa))
            return;
        const QString &menu = all.at(1);
        const QString &charges = all.at(3);
        issa.UserName
            = pagelist::StringBetween(charges, QStringLiteral("Содержимое дерева:&nbsp;<b>"), QStringLiteral("</b>"));
        issa.Balance = pagelist::AmountBetween(charges, QStringLiteral("Общая сумма начислений</td><td>"),
                                               QStringLiteral("</td>"), kNoNumber);
        if (IsNoNumber(issa.Balance)) {
            issa.Balance = Money();
            issa.ErrorMsg = QStringLiteral("Баланс недоступен");
            issa.RequestState = RequestFailedPassing;
        }
        issa.LicSchet = accountOf(menu);
    });
}

} // namespace sdm
