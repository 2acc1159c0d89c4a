/*
 * Reads iFon's second cabinet page with regular expressions. It clears the record and, when the
 * debug flag file exists, first saves the raw page. The page then goes through Utf8ToAnsi, and the
 * balance, bonus balance, spending and plan name are taken from fixed markup patterns.
 */
#include "parsers/BalanceParser_IFon_2.h"

#include "accounts/OperatorCatalogue.h"
#include "parsers/BalanceParser_RegExp_Shared.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QDir>
#include <QFileInfo>

namespace sdm {

QString IFon2DebugFilePath(const QString &workDir)
{
#ifdef Q_OS_WIN
    Q_UNUSED(workDir);
    return QStringLiteral("d:\\output.sdm.txt");
#else
    return QDir(workDir).filePath(QStringLiteral("output.sdm.txt"));
#endif
}

void ParseBalance_IFon_2(const QString &page, TIssa &issa, const QString &workDir)
{
    guarded("BalanceParser_IFon_2.ParseBalance_IFon_2", [&] {
        using namespace rxp;
        ClearIssa(issa);
        if (QFileInfo::exists(DebugFlagPath(workDir)))
            writeTextFileAtomic(IFon2DebugFilePath(workDir), page);
        const QString text = Utf8ToAnsi(page);
        issa.Balance = amount(group(QStringLiteral("balance_.*?>(.*?)<"), text));
        issa.Balance2 = amount(group(QStringLiteral("bonus\\.png.*?>(.*?)<"), text));
        // Only digits and points are captured, so a comma decimal or a blank-parted sum stops at
        // the first such character.
        issa.SpendBalance = amount(group(QStringLiteral("costs.*?>.*?>([\\d\\.]+)"), text));
        // The plan's name follows the eighth ">" after the list of plans.
        issa.TarifPlan = group(QStringLiteral("rate-plans(.*?>){8}(.*?)<"), text, 2);
    });
}

} // namespace sdm
