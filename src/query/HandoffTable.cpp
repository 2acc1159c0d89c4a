/*
 * Binds page kinds to the program's parsers through one static table. Each row lists up to four
 * kinds, the parser's entry-point name and an adapter that wraps the parser into the uniform
 * TParserFn taking a TParseInput and the record. BuiltIn runs every adapter with the program's
 * options, message callback and logger, and fills a TParserTable keyed by entry-point name, which
 * Set and Remove can change afterwards. ParserOfKind works the other way, from a kind to the names
 * of its first and second parser and the page text the first one reads.
 */
#include "query/HandoffTable.h"

#include "handoff/PageKinds.h"
#include "parsers/Parsers.h"

namespace sdm {

namespace {

// What parsers need of the program besides the page.
struct TParserDeps
{
    // This may be null; only the adapter that needs options then refuses to bind.
    IniFile *options = nullptr;
    TShowOperatorMessage showMessage;
    // Handed to the logged parsers as it is, null included.
    TLogger *logger = nullptr;
};

// Makes the function the table calls for one parser; an empty function when the program
// lacks what the parser needs.
using TBindFn = TParserFn (*)(const TParserDeps &deps);

// The adapters hand each parser what its signature asks for, so a parser bound with the
// wrong one does not compile.
template <void (*Parse)(const QString &, TIssa &)>
TParserFn OnPage(const TParserDeps &)
{
    // The captureless adapters ignore the dependencies; the parser is fixed by the template
    // argument, so each instantiation is a distinct function.
    return [](const TParseInput &in, TIssa &record) { Parse(in.page, record); };
}

template <void (*Parse)(const QStringList &, TIssa &)>
TParserFn OnPages(const TParserDeps &)
{
    return [](const TParseInput &in, TIssa &record) { Parse(in.pages, record); };
}

template <void (*Parse)(const QString &, TIssa &, const QDateTime &now)>
TParserFn OnPageAtNow(const TParserDeps &)
{
    return [](const TParseInput &in, TIssa &record) { Parse(in.page, record, in.now); };
}

template <void (*Parse)(const QString &, TIssa &, const QString &workDir)>
TParserFn OnPageInWorkDir(const TParserDeps &)
{
    return [](const TParseInput &in, TIssa &record) { Parse(in.page, record, in.workDir); };
}

template <void (*Parse)(const QStringList &, const QString &alias, TIssa &)>
TParserFn OnPagesOfAlias(const TParserDeps &)
{
    return [](const TParseInput &in, TIssa &record) { Parse(in.pages, in.alias, record); };
}

template <void (*Parse)(const QString &, const QStringList &, TIssa &)>
TParserFn OnPageAndPages(const TParserDeps &)
{
    return [](const TParseInput &in, TIssa &record) { Parse(in.page, in.pages, record); };
}

template <void (*Parse)(const QStringList &, const QString &url, TIssa &)>
TParserFn OnPagesAtUrl(const TParserDeps &)
{
    return [](const TParseInput &in, TIssa &record) { Parse(in.pages, in.lastUrl, record); };
}

template <void (*Parse)(const QStringList &, const QString &url, TIssa &, TLogger *)>
TParserFn OnPagesAtUrlLogged(const TParserDeps &deps)
{
    // The logger pointer is copied at bind time, so the table built by BuiltIn keeps the logger it
    // was given.
    TLogger *logger = deps.logger;
    return [logger](const TParseInput &in, TIssa &record) { Parse(in.pages, in.lastUrl, record, logger); };
}

template <void (*Parse)(const QStringList &, TIssa &, TLogger *)>
TParserFn OnPagesLogged(const TParserDeps &deps)
{
    TLogger *logger = deps.logger;
    return [logger](const TParseInput &in, TIssa &record) { Parse(in.pages, record, logger); };
}

// The operator's message is kept in the in-memory Options.ini: without it, no parser.
template <void (*Parse)(const QString &, TIssa &, IniFile &, const TShowOperatorMessage &)>
TParserFn OnPageWithOptions(const TParserDeps &deps)
{
    // An empty function here makes BuiltIn leave this parser's name out of the table.
    if (!deps.options)
        return {};
    IniFile *options = deps.options;
    TShowOperatorMessage show = deps.showMessage;
    // Options are captured by pointer, so the parser works on the same in-memory IniFile, which
    // must outlive the table.
    return [options, show](const TParseInput &in, TIssa &record) { Parse(in.page, record, *options, show); };
}

template <bool (*Parse)(const QString &, TIssa &, const TCustomOperator &)>
TParserFn OnPageOfDefinition(const TParserDeps &)
{
    // The parser's bool result is dropped.
    return [](const TParseInput &in, TIssa &record) { Parse(in.page, record, in.custom); };
}

// A kind a parser reads, and which text of the page it is handed. second: the parser is
// the kind's second one (what the kind's action fetches after the first).
struct TKindUse
{
    constexpr TKindUse() = default;
    // A bare kind converts implicitly, so a row can write {Kind} for a first-parser use on HTML,
    // or {{Kind, source}} for another source.
    constexpr TKindUse(int k, TParseSource s = TParseSource::Html, bool asSecond = false)
        : kind(k), source(s), second(asSecond)
    {
    }
    // Unused slots of a row stay at PageKind::None, which ParserOfKind never looks up.
    int kind = PageKind::None;
    TParseSource source = TParseSource::Html;
    bool second = false;
};

// For a kind whose action fetches a second page, the row written with SecondOf names the parser of
// that page; its source is always Html.
constexpr TKindUse SecondOf(int kind) { return TKindUse(kind, TParseSource::Html, true); }

struct TParserRow
{
    TKindUse kinds[4];
    const char *name;
    TBindFn bind;
};

// A parser the program has: its key is the name of its entry point.
#define SDM_PARSER(adapter, parse) #parse, &adapter < parse>

using namespace PageKind;
// Short names for the non-HTML sources used in the rows. Each row lists the kinds first, then the
// entry point's name as a string and its bound adapter, both made by SDM_PARSER.
constexpr TParseSource kText = TParseSource::Text;
constexpr TParseSource kSavedSource = TParseSource::SavedSource;

// Every page kind that ends in a parser, by its first kind; each entry point once.
const TParserRow kParsers[] = {
    {{TMobile}, SDM_PARSER(OnPage, ParseBalance_TMobile)},
    {{Motiv}, SDM_PARSER(OnPages, ParseBalance_Motiv)},
    {{MtsAlania}, SDM_PARSER(OnPage, ParseBalance_MtsAlania)},
    {{Mgts}, SDM_PARSER(OnPages, ParseBalance_MGTS)},
    {{Skype}, SDM_PARSER(OnPages, ParseBalance_SKYPE)},
    {{MtsLK, MtsLkAndIp, MtsAssistant, BmTelecom}, SDM_PARSER(OnPagesAtUrlLogged, ParseBalans_Mts)},
    {{BeeCorp}, SDM_PARSER(OnPages, ParseBalance_BeeCorp)},
    {{BeeNewLK}, SDM_PARSER(OnPagesLogged, ParseBalance_BeeNewLK_1)},
    {{Tele2}, SDM_PARSER(OnPages, ParseBalance_Tele2)},
    {{Utel}, SDM_PARSER(OnPages, ParseBalance_UTEL)},
    {{Velcom}, SDM_PARSER(OnPages, ParseBalance_Velcom)},
    {{SkyP2}, SDM_PARSER(OnPages, ParseBalance_SkyP2)},
    {{SkyP3}, SDM_PARSER(OnPages, ParseBalance_SkyP3)},
    {{{LightTarif, kSavedSource}}, SDM_PARSER(OnPageAtNow, ParseBalans_MegafonLight)},
    {{SkyM}, SDM_PARSER(OnPages, ParseBalance_SkyM)},
    {{LanB}, SDM_PARSER(OnPagesOfAlias, ParseBalance_LanB)},
    {{Custom}, SDM_PARSER(OnPageOfDefinition, ParseBalance_Custom)},
    {{IssaPlugin}, SDM_PARSER(OnPage, ParseBalance_IssaPlugin)},
    {{MegafonKV}, SDM_PARSER(OnPage, ParseBalance_MegafonKV)},
    {{SkyE}, SDM_PARSER(OnPage, ParseBalance_SkyE)},
    {{AlterPhone}, SDM_PARSER(OnPage, ParseBalance_AltPh)},
    {{MegafonAll}, SDM_PARSER(OnPage, ParseBalance_MegafonXml2)},
    {{{MegafonMoscowBalance, kText}, MegafonMoscowTray}, SDM_PARSER(OnPage, ParseBalance_MegafonXml)},
    {{MegafonLK}, SDM_PARSER(OnPages, ParseBalance_MegafonNewLK)},
    {{MegafonSib}, SDM_PARSER(OnPage, ParseBalance_MegafonSib)},
    {{MegafonDV}, SDM_PARSER(OnPage, ParseBalance_MegafonDV)},
    {{MegafonDVTray}, SDM_PARSER(OnPage, ParseBalance_MegafonDV_XML)},
    {{MegafonVolgaTray, MegafonUralTray}, SDM_PARSER(OnPage, ParseBalance_MegafonVolga_XML)},
    {{MegafonVolga}, SDM_PARSER(OnPage, ParseBalance_MegafonVolga)},
    {{MegafonUral}, SDM_PARSER(OnPage, ParseBalance_MegafonUral)},
    {{MegafonSZTray}, SDM_PARSER(OnPage, ParseBalance_MegafonSZ)},
    {{MegafonSibTray}, SDM_PARSER(OnPage, ParseBalance_MegafonSib_XML)},
    {{MegafonCentrTray}, SDM_PARSER(OnPage, ParseBalance_MegafonCentr_XML)},
    {{MegafonPV}, SDM_PARSER(OnPage, ParseBalance_MegafonPV)},
    {{MegafonCentr}, SDM_PARSER(OnPage, ParseBalance_MegafonCentr)},
    {{MegafonCentrSSever}, SDM_PARSER(OnPage, ParseBalance_MegafonCentrSSever)},
    {{MegafonCentrYug}, SDM_PARSER(OnPage, ParseBalance_MegafonCentrYug)},
    {{IFon}, SDM_PARSER(OnPage, ParseBalance_IFon)},
    {{IFon2}, SDM_PARSER(OnPageInWorkDir, ParseBalance_IFon_2)},
    {{SkylinkXml}, SDM_PARSER(OnPage, ParseBalance_SkylinkXml)},
    {{Emkah}, SDM_PARSER(OnPage, ParseBalance_EmkahXml)},
    {{SkylinkSpb}, SDM_PARSER(OnPageWithOptions, ParseBalance_SkylinkSpb)},
    {{Shupashkar}, SDM_PARSER(OnPage, ParseBalance_ShupkarXml)},
    {{YarGsm}, SDM_PARSER(OnPage, ParseBalance_YarGSM)},
    {{Kyivstar}, SDM_PARSER(OnPages, ParseBalance_Kyivstar)},
    {{SkyKuban}, SDM_PARSER(OnPage, ParseBalance_SkyKr)},
    {{Tatarstan}, SDM_PARSER(OnPage, ParseBalans_Tatarstan)},
    {{BeeOldAccount}, SDM_PARSER(OnPage, ParseBalans_Bee)},
    {{BeeProfile}, SDM_PARSER(OnPageAndPages, ParseBalans_BeeNew1)},
    {{BeePrepaidServices}, SDM_PARSER(OnPagesAtUrl, ParseBalans_BeeNew3)},
    {{BeeBalance}, SDM_PARSER(OnPageAndPages, ParseBalans_BeeNew2)},
    {{SecondOf(BeeBalance)}, SDM_PARSER(OnPageAndPages, ParseMinutes_BeeNew2)},
    {{Sonet}, SDM_PARSER(OnPage, ParseBalance_SonetXml)},
};

#undef SDM_PARSER

} // namespace

TParserTable TParserTable::BuiltIn(IniFile *options, TShowOperatorMessage showMessage, TLogger *logger)
{
    TParserDeps deps;
    deps.options = options;
    deps.showMessage = std::move(showMessage);
    deps.logger = logger;
    TParserTable t;
    for (const TParserRow &row : kParsers) {
        // Rows without a binder are skipped, and so are rows whose binder returns an empty
        // function, such as the options parser when options is null.
        if (!row.bind)
            continue;
        if (TParserFn fn = row.bind(deps))
            t.Set(QString::fromLatin1(row.name), std::move(fn));
    }
    return t;
}

void TParserTable::Set(const QString &name, TParserFn fn) { m_parsers.insert(name, std::move(fn)); }

void TParserTable::Remove(const QString &name) { m_parsers.remove(name); }

TParserFn TParserTable::Find(const QString &name) const { return m_parsers.value(name); }

TKindParser ParserOfKind(int kind)
{
    TKindParser k;
    // None returns at once, so the empty slots at PageKind::None never match.
    if (kind == PageKind::None)
        return k;
    // Every row and slot is scanned without stopping. For BeeBalance, the first row sets name to
    // "ParseBalans_BeeNew2" with Html, and the SecondOf row sets second to "ParseMinutes_BeeNew2".
    // If two rows named the same kind as a first use, the later one would win.
    for (const TParserRow &row : kParsers) {
        for (const TKindUse &use : row.kinds) {
            if (use.kind != kind)
                continue;
            if (use.second) {
                k.second = QString::fromLatin1(row.name);
            } else {
                k.name = QString::fromLatin1(row.name);
                k.source = use.source;
            }
        }
    }
    // A kind that is in no row comes back with k as constructed, with no name set.
    return k;
}

QString UnsupportedKindMessage(int kind)
{
    // The kind is shown as its number.
    return QStringLiteral("Разбор страниц этого вида (%1) пока не поддерживается программой").arg(kind);
}

} // namespace sdm
