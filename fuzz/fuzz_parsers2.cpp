// Operator answers are outside input: every regular-expression and HTML page parser and every
// XML document and tagged-answer parser must take any bytes without crashing or hanging. A
// form feed separates the pages of the parsers that read several; the first line also
// serves as an account alias.
#include "parsers/Parsers.h"
#include "util/Cp1251.h"
#include "util/IniFile.h"
#include "util/SdmError.h"

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <functional>

using namespace sdm;

namespace {

// An error in the record must say whether the user has to act; `preset` is a parser's own
// "nothing found" text that it leaves without a state.
void check(const TIssa &issa, const QString &preset)
{
    if (!preset.isEmpty() && issa.ErrorMsg == preset && issa.RequestState == RequestIdle)
        return;
    if (!issa.ErrorMsg.isEmpty() && issa.RequestState != RequestFailedUser && issa.RequestState != RequestFailedPassing)
        __builtin_trap();
}

void runOne(const std::function<void(TIssa &)> &parse, const QString &preset = QString())
{
    TIssa issa;
    try {
        parse(issa);
    } catch (const SdmError &) {
        return; // documents that are no XML, counters that are no integer: reported, not a fault
    }
    check(issa, preset);
}

void runAll(const QString &text)
{
    static QTemporaryDir workDir; // no debug flag in it: nothing is saved
    const QStringList pages = text.split(QChar(0x0C));
    const QString alias = text.section(QLatin1Char('\n'), 0, 0);

    using Page = void (*)(const QString &, TIssa &);
    static const Page pageParsers[] = {
        ParseBalance_MegafonXml2, ParseBalance_MegafonVolga, ParseBalance_MegafonUral, ParseBalance_IFon,
        ParseBalance_ShupkarXml,  ParseBalance_SonetXml,     ParseBalance_SkylinkXml,  ParseBalance_EmkahXml,
        ParseBalance_YarGSM,      ParseBalance_AltPh,        ParseBalance_IssaPlugin,  ParseBalance_SkyKr,
    };
    for (Page parse : pageParsers)
        runOne([&](TIssa &r) { parse(text, r); });

    using Pages = void (*)(const QStringList &, TIssa &);
    static const Pages pagesParsers[] = {
        ParseBalance_MegafonNewLK, ParseBalance_SKYPE, ParseBalance_Tele2,       ParseBalance_UTEL,
        ParseBalance_SkyP3,        ParseBalance_SkyM,  ParseBalance_LanB_Legacy, ParseBalance_MGTS,
        ParseBalance_Velcom,       ParseBalance_SkyP2, ParseBalance_BeeCorp,
    };
    for (Pages parse : pagesParsers)
        runOne([&](TIssa &r) { parse(pages, r); });

    static const Page lineWalkParsers[] = {
        ParseBalance_MtsAlania,    ParseBalans_Tatarstan,           ParseBalance_SkyE,
        ParseBalance_MegafonSib,   ParseBalance_MegafonDV,          ParseBalance_MegafonPV,
        ParseBalance_MegafonCentr, ParseBalance_MegafonCentrSSever, ParseBalance_MegafonCentrYug,
        ParseBalance_TMobile,
    };
    for (Page parse : lineWalkParsers)
        runOne([&](TIssa &r) { parse(text, r); });
    runOne([&](TIssa &r) { ParseBalance_Motiv(pages, r); });
    runOne([&](TIssa &r) { ParseBalance_Kyivstar(pages, r); });
    runOne([&](TIssa &r) { ParseBalans_Bee(text, r); }, QStringLiteral("Не удалось получить баланс"));

    runOne([&](TIssa &r) { ParseBalance_BeeNewLK_1(pages, r); });
    runOne([&](TIssa &r) { ParseBalans_BeeNew1(pages.last(), pages, r); });
    runOne([&](TIssa &r) {
        ParseBalans_BeeNew2(pages.first(), pages, r);
        ParseMinutes_BeeNew2(pages.last(), pages, r);
    });
    runOne([&](TIssa &r) {
        ParseBalans_BeeNew3(pages, QStringLiteral("/VIPLoadPrepaidCtnServiceManagementAction.do"), r);
    });
    runOne([&](TIssa &r) { ParseServices_Bee(text, r); });
    // A services address on the Belarusian site: the services list and every line rule run.
    runOne([&](TIssa &r) {
        ParseBalans_Mts(pages, QStringLiteral("https://ihelper.mts.by/selfcare/product-view.aspx"), r);
    });
    runOne([&](TIssa &r) { ParseBalans_MegafonLight(text, r, QDateTime(QDate(2026, 12, 12), QTime(10, 0))); });
    runOne([&](TIssa &r) { ParseBalance_IFon_2(text, r, workDir.path()); });
    runOne([&](TIssa &r) { ParseBalance_LanB(pages, alias, r); });
    runOne([&](TIssa &r) { ParseBalance_LanB(pages, QStringLiteral("2002"), r); });
    IniFile options;
    runOne([&](TIssa &r) { ParseBalance_SkylinkSpb(text, r, options, [](const QString &, const QString &) {}); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    runAll(fromCp1251(bytes));
    runAll(QString::fromUtf8(bytes));
    return 0;
}
