/*
 * Reads the first page of the LanB answer with regular expressions. The auth flag must be 1; then
 * one agreement block is chosen by alias, and its number, balance, currency, megabyte traffic and
 * time are read. When that gives neither a balance nor an account number, the legacy flat-tag
 * reader runs on the same pages. Both readers report an empty page list or failed authentication
 * as the operator's error.
 */
#include "parsers/BalanceParser_LanB.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_RegExp_Shared.h"
#include "parsers/BalanceParser_XmlDoc_Shared.h"
#include "parsers/RegExpr.h"
#include "util/SdmError.h"

namespace sdm {

namespace {

const char *const kRequestFailed = "Ошибка при запросе баланса. ";
const char *const kAuthFailed = "Ошибка аутентификации";

// The alias goes into the expression as it stands, so any expression characters in it take effect.
// When no agreement with that number matches, the first agreement block is returned; with none at
// all, empty text.
QString agreementText(const QString &page, const QString &alias)
{
    QString value;
    try {
        if (rxp::find(QStringLiteral("<agreement>.*?(<number>") + alias + QStringLiteral("</number>.*?</agreement>)"),
                      page, &value)) {
            return value;
        }
    } catch (const SdmError &) {
        // An alias that is no valid expression picks no agreement: the first one is read.
    }
    if (rxp::find(QStringLiteral("(<agreement>.*?</agreement>)"), page, &value))
        return value;
    return QString();
}

} // namespace

void ParseBalance_LanB(const QStringList &pages, const QString &alias, TIssa &issa)
{
    guarded("BalanceParser_LanB.ParseBalance_LanB", [&] {
        using namespace rxp;
        const QStringList all = pages; // the record's own list may be passed in
        ClearIssa(issa);
        if (all.isEmpty()) {
            xmldoc::setOperatorError(issa, QString::fromUtf8(kRequestFailed));
            return;
        }
        const QString page = all.first();
        // Anything but "1", including a missing auth tag, counts as failed authentication.
        if (group(QStringLiteral("<auth>(\\d)</auth>"), page) != QLatin1String("1")) {
            xmldoc::setOperatorError(issa, QString::fromUtf8(kAuthFailed));
            return;
        }
        issa.UserName = group(QStringLiteral("<name>(.*?)</name>"), page);

        const QString agreement = agreementText(page, alias);
        issa.LicSchet = group(QStringLiteral("<number>(.*?)</number>"), agreement);
        issa.Balance = amount(group(QStringLiteral("<balance>(.*?)</balance>"), agreement));
        issa.Currenc = group(QStringLiteral("<currency>(.*?)</currency>"), agreement);
        // The greedy ".*" takes the last volume counted in that unit.
        issa.Internet
            = amountNumber(group(QStringLiteral(".*<volume>(.*)</volume>.*?<measure>Мб</measure>"), agreement));
        // The time is read only when its measure tag starts a new line. ClockToMinSec leaves
        // minutes and seconds as ClearIssa set them when the text is not a clock form.
        ClockToMinSec(group(QStringLiteral(".*<volume>(.*)</volume>.*?\\n<measure>ЧЧ:ММ:СС</measure>"), agreement),
                      issa.Minutes, issa.Seconds);

        // A zero balance with no account number is taken as the old answer format. The legacy
        // reader overwrites its own fields without clearing again, so the minutes and seconds read
        // above stay.
        if (issa.Balance.isZero() && issa.LicSchet.isEmpty())
            ParseBalance_LanB_Legacy(all, issa);
    });
}

void ParseBalance_LanB_Legacy(const QStringList &pages, TIssa &issa)
{
    // Does not clear the record itself; fields it does not set keep whatever they held.
    guarded("BalanceParser_LanB.ParseBalance_LanB_Legacy", [&] {
        if (pages.isEmpty()) {
            xmldoc::setOperatorError(issa, QString::fromUtf8(kRequestFailed));
            return;
        }
        const QString page = pages.first();
        // Only an explicit "<auth>0</auth>" fails authentication here, unlike the main reader.
        if (page.contains(QLatin1String("<auth>0</auth>"))) {
            xmldoc::setOperatorError(issa, QString::fromUtf8(kAuthFailed));
            return;
        }
        issa.Balance = xmldoc::decimalMoney(GetTagValue(page, QStringLiteral("balance")));
        issa.LicSchet = GetTagValue(page, QStringLiteral("agrm_num"));
        issa.Internet = xmldoc::decimal(GetTagValue(page, QStringLiteral("trafic")));
        issa.UserName = GetTagValue(page, QStringLiteral("name"));
        issa.Currenc = GetTagValue(page, QStringLiteral("symbol"));
    });
}

} // namespace sdm
