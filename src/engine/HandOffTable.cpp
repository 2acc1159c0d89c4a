/*
 * Builds the table that maps parser names to callable parsers, and the table that maps a page kind
 * to the parser name and page source used for it. BuiltIn wraps each balance parser in a TParserFn
 * so that every entry takes the same TParseInput and TIssa record, whatever arguments the parser
 * itself needs. Callers can then add or replace entries with Set, drop them with Remove, and look
 * them up by name with Find. ParserOfKind only returns names, which are then looked up in such a
 * table, so a kind's parser runs only if its name has an entry there.
 */
#include "engine/HandOffTable.h"

#include "handoff/PageKinds.h"
#include "parsers/BalanceParser_AltPh.h"
#include "parsers/BalanceParser_BeeNewLK.h"
#include "parsers/BalanceParser_Emkah.h"
#include "parsers/BalanceParser_IFon.h"
#include "parsers/BalanceParser_IFon_2.h"
#include "parsers/BalanceParser_IssaPlugin.h"
#include "parsers/BalanceParser_LanB.h"
#include "parsers/BalanceParser_MegafonCentr_XML.h"
#include "parsers/BalanceParser_MegafonDV_XML.h"
#include "parsers/BalanceParser_MegafonKV.h"
#include "parsers/BalanceParser_MegafonSZ.h"
#include "parsers/BalanceParser_MegafonSib_XML.h"
#include "parsers/BalanceParser_MegafonVolga_XML.h"
#include "parsers/BalanceParser_MegafonNewLK.h"
#include "parsers/BalanceParser_MegafonUral.h"
#include "parsers/BalanceParser_MegafonVolga.h"
#include "parsers/BalanceParser_MegafonXML.h"
#include "parsers/BalanceParser_MegafonXML2.h"
#include "parsers/BalanceParser_SKYPE.h"
#include "parsers/BalanceParser_ShupkarXML.h"
#include "parsers/BalanceParser_SkyLink.h"
#include "parsers/BalanceParser_SkyM.h"
#include "parsers/BalanceParser_SkyP3.h"
#include "parsers/BalanceParser_SonetXml.h"
#include "parsers/BalanceParser_Tele2.h"
#include "parsers/BalanceParser_UTEL.h"
#include "parsers/BalanceParser_YarGSM.h"

namespace sdm {

namespace {

// A parser that reads one page text.
template<typename F>
TParserFn onPage(F parse)
{
    // The parser is copied into the closure, and only the current page text of the input is passed
    // on.
    return [parse](const TParseInput &in, TIssa &record) { parse(in.page, record); };
}

// A parser that reads the kept pages.
template<typename F>
TParserFn onPages(F parse)
{
    // Same as onPage, but the parser gets all kept pages in in.pages instead of the single page.
    return [parse](const TParseInput &in, TIssa &record) { parse(in.pages, record); };
}

} // namespace

TParserTable TParserTable::BuiltIn(IniFile *options, TShowOperatorMessage showMessage, TLogger *logger)
{
    TParserTable t;
    // Self-service XML answers.
    t.Set(QStringLiteral("ParseBalance_MegafonXml"), onPage(ParseBalance_MegafonXml));
    t.Set(QStringLiteral("ParseBalance_MegafonVolga_XML"), onPage(ParseBalance_MegafonVolga_XML));
    t.Set(QStringLiteral("ParseBalance_MegafonDV_XML"), onPage(ParseBalance_MegafonDV_XML));
    t.Set(QStringLiteral("ParseBalance_MegafonKV"), onPage(ParseBalance_MegafonKV));
    t.Set(QStringLiteral("ParseBalance_MegafonSZ"), onPage(ParseBalance_MegafonSZ));
    t.Set(QStringLiteral("ParseBalance_MegafonSib_XML"), onPage(ParseBalance_MegafonSib_XML));
    t.Set(QStringLiteral("ParseBalance_MegafonCentr_XML"), onPage(ParseBalance_MegafonCentr_XML));
    // Pages read with regular expressions.
    t.Set(QStringLiteral("ParseBalance_MegafonNewLK"), onPages(ParseBalance_MegafonNewLK));
    t.Set(QStringLiteral("ParseBalance_MegafonXml2"), onPage(ParseBalance_MegafonXml2));
    t.Set(QStringLiteral("ParseBalance_MegafonVolga"), onPage(ParseBalance_MegafonVolga));
    t.Set(QStringLiteral("ParseBalance_MegafonUral"), onPage(ParseBalance_MegafonUral));
    // IFon_2 also needs the input's working directory, so it gets its own closure rather than
    // onPage.
    t.Set(QStringLiteral("ParseBalance_IFon_2"), [](const TParseInput &in, TIssa &record) {
        ParseBalance_IFon_2(in.page, record, in.workDir);
    });
    t.Set(QStringLiteral("ParseBalance_SKYPE"), onPages(ParseBalance_SKYPE));
    t.Set(QStringLiteral("ParseBalance_Tele2"), onPages(ParseBalance_Tele2));
    t.Set(QStringLiteral("ParseBalance_UTEL"), onPages(ParseBalance_UTEL));
    t.Set(QStringLiteral("ParseBalance_SkyP3"), onPages(ParseBalance_SkyP3));
    // The logger pointer is captured as it is, so the logger must outlive the table.
    t.Set(QStringLiteral("ParseBalance_BeeNewLK_1"), [logger](const TParseInput &in, TIssa &record) {
        ParseBalance_BeeNewLK_1(in.pages, record, logger);
    });
    // XML documents and tagged answers.
    t.Set(QStringLiteral("ParseBalance_IFon"), onPage(ParseBalance_IFon));
    t.Set(QStringLiteral("ParseBalance_ShupkarXml"), onPage(ParseBalance_ShupkarXml));
    t.Set(QStringLiteral("ParseBalance_SonetXml"), onPage(ParseBalance_SonetXml));
    t.Set(QStringLiteral("ParseBalance_SkylinkXml"), onPage(ParseBalance_SkylinkXml));
    t.Set(QStringLiteral("ParseBalance_EmkahXml"), onPage(ParseBalance_EmkahXml));
    t.Set(QStringLiteral("ParseBalance_YarGSM"), onPage(ParseBalance_YarGSM));
    t.Set(QStringLiteral("ParseBalance_AltPh"), onPage(ParseBalance_AltPh));
    t.Set(QStringLiteral("ParseBalance_SkyM"), onPages(ParseBalance_SkyM));
    // LanB takes the alias between the pages and the record, an order neither wrapper provides.
    t.Set(QStringLiteral("ParseBalance_LanB"), [](const TParseInput &in, TIssa &record) {
        ParseBalance_LanB(in.pages, in.alias, record);
    });
    t.Set(QStringLiteral("ParseBalance_IssaPlugin"), onPage(ParseBalance_IssaPlugin));
    // SkylinkSpb is added only when an options file is given. The closure dereferences the
    // captured pointer on every call, so the IniFile must outlive the table.
    if (options) {
        t.Set(QStringLiteral("ParseBalance_SkylinkSpb"), [options, showMessage](const TParseInput &in, TIssa &record) {
            ParseBalance_SkylinkSpb(in.page, record, *options, showMessage);
        });
    }
    return t;
}

// Inserting a name that is already present replaces its parser. This lets callers override a
// built-in entry after BuiltIn.
void TParserTable::Set(const QString &name, TParserFn fn)
{
    m_parsers.insert(name, std::move(fn));
}

void TParserTable::Remove(const QString &name)
{
    // Removing a name that is not in the table leaves the table unchanged.
    m_parsers.remove(name);
}

TParserFn TParserTable::Find(const QString &name) const
{
    // For an unknown name, value() gives a default-constructed TParserFn, which is empty. Callers
    // must test it before calling it.
    return m_parsers.value(name);
}

TKindParser ParserOfKind(int kind)
{
    using namespace PageKind;
    // Builds one TKindParser. The source is Html unless given, and second is set only when a name
    // is passed. For example, BeeBalance yields name "ParseBalans_BeeNew2", source Html and second
    // "ParseMinutes_BeeNew2", while most kinds leave second unset.
    auto p = [](const char *name, TParseSource source = TParseSource::Html, const char *second = nullptr) {
        TKindParser k;
        k.name = QString::fromLatin1(name);
        k.source = source;
        if (second)
            k.second = QString::fromLatin1(second);
        return k;
    };
    switch (kind) {
    case TMobile: return p("ParseBalance_TMobile");
    case Motiv: return p("ParseBalance_Motiv");
    case MtsAlania: return p("ParseBalance_MtsAlania");
    case Mgts: return p("ParseBalance_MGTS");
    case Skype: return p("ParseBalance_SKYPE");
    // These four kinds fall through to one shared parser name.
    case MtsLK:
    case MtsLkAndIp:
    case MtsAssistant:
    case BmTelecom: return p("ParseBalans_Mts");
    case BeeCorp: return p("ParseBalance_BeeCorp");
    case BeeNewLK: return p("ParseBalance_BeeNewLK_1");
    case Tele2: return p("ParseBalance_Tele2");
    case Utel: return p("ParseBalance_UTEL");
    case Velcom: return p("ParseBalance_Velcom");
    case SkyP2: return p("ParseBalance_SkyP2");
    case SkyP3: return p("ParseBalance_SkyP3");
    // This kind is parsed from the saved document source rather than the HTML.
    case LightTarif: return p("ParseBalans_MegafonLight", TParseSource::SavedSource);
    case SkyM: return p("ParseBalance_SkyM");
    case LanB: return p("ParseBalance_LanB");
    case Custom: return p("ParseBalance_Custom");
    case IssaPlugin: return p("ParseBalance_IssaPlugin");
    case MegafonKV: return p("ParseBalance_MegafonKV");
    case SkyE: return p("ParseBalance_SkyE");
    case AlterPhone: return p("ParseBalance_AltPh");
    case MegafonAll: return p("ParseBalance_MegafonXml2");
    // This kind and the next use the same parser but read different sources: the document text
    // here, the default HTML for the tray kind.
    case MegafonMoscowBalance: return p("ParseBalance_MegafonXml", TParseSource::Text);
    case MegafonMoscowTray: return p("ParseBalance_MegafonXml");
    case MegafonLK: return p("ParseBalance_MegafonNewLK");
    case MegafonSib: return p("ParseBalance_MegafonSib");
    case MegafonDV: return p("ParseBalance_MegafonDV");
    case MegafonDVTray: return p("ParseBalance_MegafonDV_XML");
    // Both tray kinds fall through to the Volga XML parser.
    case MegafonVolgaTray:
    case MegafonUralTray: return p("ParseBalance_MegafonVolga_XML");
    case MegafonVolga: return p("ParseBalance_MegafonVolga");
    case MegafonUral: return p("ParseBalance_MegafonUral");
    case MegafonSZTray: return p("ParseBalance_MegafonSZ");
    case MegafonSibTray: return p("ParseBalance_MegafonSib_XML");
    case MegafonCentrTray: return p("ParseBalance_MegafonCentr_XML");
    case MegafonPV: return p("ParseBalance_MegafonPV");
    case MegafonCentr: return p("ParseBalance_MegafonCentr");
    case MegafonCentrSSever: return p("ParseBalance_MegafonCentrSSever");
    case MegafonCentrYug: return p("ParseBalance_MegafonCentrYug");
    case IFon: return p("ParseBalance_IFon");
    case IFon2: return p("ParseBalance_IFon_2");
    case SkylinkXml: return p("ParseBalance_SkylinkXml");
    case Emkah: return p("ParseBalance_EmkahXml");
    case SkylinkSpb: return p("ParseBalance_SkylinkSpb");
    case Shupashkar: return p("ParseBalance_ShupkarXml");
    case YarGsm: return p("ParseBalance_YarGSM");
    case Kyivstar: return p("ParseBalance_Kyivstar");
    case SkyKuban: return p("ParseBalance_SkyKr");
    case Tatarstan: return p("ParseBalans_Tatarstan");
    case BeeOldAccount: return p("ParseBalans_Bee");
    case BeeProfile: return p("ParseBalans_BeeNew1");
    case BeePrepaidServices: return p("ParseBalans_BeeNew3");
    case BeeBalance: return p("ParseBalans_BeeNew2", TParseSource::Html, "ParseMinutes_BeeNew2");
    case Sonet: return p("ParseBalance_SonetXml");
    // An unknown kind gets a default TKindParser, whose name is empty.
    default: return {};
    }
}

QString UnsupportedKindMessage(int kind)
{
    // A user-facing message saying pages of this kind are not yet supported, with the kind number
    // in place of %1.
    return QStringLiteral("Разбор страниц этого вида (%1) пока не поддерживается программой").arg(kind);
}

} // namespace sdm
