// Operator answers are outside input: every self-service XML parser and the shared text
// routines must take any bytes without crashing, hanging or raising.
#include "parsers/BalanceParser_Common.h"
#include "parsers/Parsers.h"
#include "parsers/RegExpr.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <cstddef>
#include <cstdint>

using namespace sdm;

namespace {

void runParsers(const QString &answer)
{
    using Parser = void (*)(const QString &, TIssa &);
    static const Parser all[]
        = {ParseBalance_MegafonXml, ParseBalance_MegafonVolga_XML, ParseBalance_MegafonDV_XML,   ParseBalance_MegafonKV,
           ParseBalance_MegafonSZ,  ParseBalance_MegafonSib_XML,   ParseBalance_MegafonCentr_XML};
    for (Parser parse : all) {
        TIssa issa;
        parse(answer, issa);
        if (!issa.ErrorMsg.isEmpty() && issa.RequestState != RequestFailedUser)
            __builtin_trap();
    }
}

void runHelpers(const QString &text)
{
    // The first two lines serve as markers, the rest as the page.
    const QStringList parts = text.split(QLatin1Char('\n'));
    const QString before = parts.value(0);
    const QString after = parts.value(1);
    const QString page = parts.mid(2).join(QLatin1Char('\n'));

    RemoveTags(text);
    HtmlToStr(text);
    IsTag(before);
    GetStringParam(page, before, after, QString());
    GetStringParam2(page, before, after, QString());
    GetSingleParam(page, before, after, kNoNumber);
    GetIntegerParam(page, before, after, kNoNumber);
    GetBetween(page, before, after, QString());
    PosNoCase(before, page);
    StrToCurrNorm(text, 0);
    Utf8ToAnsiIfNeeded(text);
    GetTagValue(page, before);
    qint32 a = 0;
    qint32 b = 0;
    ClockToMinSec(before, a, b);
    SplitColonPair(before, a, b);
    MinutesToMinSec(MinSecToMinutes(before), a, b);
    SecondsToMinSec(GetIntegerParam(page, before, after, 0), a, b);
    SplitLinesForWalk(page);

    // The first line as an expression of the dialect (user-defined operators write their own).
    try {
        RegExpr re(before);
        int matches = 0;
        for (bool ok = re.exec(page); ok && matches < 64; ok = re.execNext()) {
            re.match(re.subExprMatchCount());
            ++matches;
        }
    } catch (const SdmError &) {
        // an expression that does not compile is reported, not a fault
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = fromCp1251(bytes);
    runParsers(text);
    runHelpers(text);
    runHelpers(QString::fromUtf8(bytes));
    return 0;
}
