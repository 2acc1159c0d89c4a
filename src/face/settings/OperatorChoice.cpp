/*
 * Builds and queries the operator list behind the operator dialog. SourcesOf gathers the edition's
 * built-in entries, the plug-ins and, when servers.ini is in use, its sections. OperatorLines
 * turns these into display lines and keeps them alongside the sources, so a line's kind and source
 * index lead back to its entry. lineFor maps an account code to a line, hintFor maps a line's text
 * to a code and an address, and checkChosen and CheckCustomDefinition produce the warnings that
 * keep the dialog open. ApplyOperatorChoice writes the result back into an account row.
 */
#include "face/settings/OperatorChoice.h"

#include "face/table/BalanceCells.h"
#include "util/IniFile.h"

namespace sdm {

namespace {

bool sameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Names are compared without regard to letter case, and the first matching section wins.
const ServersSection *sectionNamed(const std::vector<ServersSection> &sections, const QString &name)
{
    for (const ServersSection &s : sections) {
        if (sameText(s.name, name))
            return &s;
    }
    return nullptr;
}

} // namespace

void ApplyOperatorChoice(const OperatorChoice &choice, TPhoneSetting &row)
{
    row.Region = choice.code;
    // Any code other than Custom clears the definition, so choosing another operator drops it from
    // the row.
    row.Custom = choice.code == kCustomShortName ? choice.custom : TCustomOperator();
    // AddUrl is cleared for every operator except LanB.
    row.ExSetup.AddUrl = choice.code == kLanBShortName ? choice.address : QString();
}

std::vector<ServersSection> ReadServersSections(const IniFile &servers)
{
    std::vector<ServersSection> out;
    // One entry per section, in the order IniFile::sections() returns them.
    for (const QString &name : servers.sections()) {
        out.push_back({name, servers.readString(name, QStringLiteral("ShortName")),
                       servers.readString(name, QStringLiteral("LoginURL"))});
    }
    return out;
}

OperatorSources SourcesOf(const TOperatorCatalogue &catalogue, std::vector<TPluginOperator> plugins)
{
    OperatorSources s;
    s.builtIn = catalogue.editionOperators();
    // The LanB LongName comes from the static entry, whether or not the edition's list contains
    // it.
    if (const TIssaUrlInfo *lanB = catalogue.staticOperator(kLanBShortName))
        s.lanBLongName = lanB->LongName;
    s.plugins = std::move(plugins);
    if (catalogue.serversIniInUse())
        s.servers = ReadServersSections(catalogue.serversIni());
    return s;
}

OperatorLines::OperatorLines(OperatorSources sources) : m_sources(std::move(sources))
{
    // The order is built-in entries, then the heading only when plug-ins exist, then plug-ins,
    // then servers.ini sections. source is the index within each line's own vector.
    for (int i = 0; i < int(m_sources.builtIn.size()); ++i)
        m_lines.push_back({m_sources.builtIn[i].LongName, OperatorLineKind::BuiltIn, i});
    if (!m_sources.plugins.empty())
        m_lines.push_back({kPluginHeadingLine, OperatorLineKind::PluginHeading, -1});
    for (int i = 0; i < int(m_sources.plugins.size()); ++i)
        m_lines.push_back({m_sources.plugins[i].Name, OperatorLineKind::Plugin, i});
    for (int i = 0; i < int(m_sources.servers.size()); ++i)
        m_lines.push_back({m_sources.servers[i].name, OperatorLineKind::ServersSection, i});
}

int OperatorLines::lineFor(const QString &code) const
{
    if (m_lines.empty())
        return -1;
    // An empty code selects the first line without searching.
    if (code.isEmpty())
        return 0;
    int found = -1;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const OperatorLine &l = m_lines[i];
        if (l.kind == OperatorLineKind::BuiltIn && found < 0 && sameText(m_sources.builtIn[l.source].ShortName, code))
            found = i;
        else if (l.kind == OperatorLineKind::Plugin && sameText(m_sources.plugins[l.source].ShortName, code))
            found = i;
    }
    if (found >= 0)
        return found;
    // Each line's text is looked up as a section name, so this finds the line that carries the
    // matching section's name.
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const ServersSection *s = sectionNamed(m_sources.servers, m_lines[i].text);
        if (s && sameText(s->shortName, code))
            return i;
    }
    // When nothing matches, the first line is used.
    return 0;
}

OperatorLineHint OperatorLines::hintFor(const QString &text, const QString &rowAddress) const
{
    OperatorLineHint h;
    for (const TIssaUrlInfo &e : m_sources.builtIn) {
        if (!sameText(e.LongName, text))
            continue;
        h.code = e.ShortName;
        // The address of a built-in entry is its Description, or its LongName when the Description
        // is empty.
        h.address = e.Description.isEmpty() ? e.LongName : e.Description;
        if (isLanB(text)) {
            // LanB shows the account's own AddUrl, or the prompt while the account has none, and
            // its field becomes editable.
            h.address = rowAddress.isEmpty() ? kLanBAddressPrompt : rowAddress;
            h.editable = true;
        }
        return h;
    }
    for (const TPluginOperator &p : m_sources.plugins) {
        if (sameText(p.Name, text)) {
            h.code = p.ShortName;
            h.address = kPluginAddressText;
            return h;
        }
    }
    if (const ServersSection *s = sectionNamed(m_sources.servers, text)) {
        h.code = s->shortName;
        h.address = s->loginUrl;
    }
    return h;
}

QString OperatorLines::checkChosen(const QString &text, const QString &address) const
{
    if (isLanB(text) && !address.contains(QLatin1String("http://")) && !address.contains(QLatin1String("https://")))
        return kLanBAddressWarning;
    return QString();
}

QString CheckCustomDefinition(const TCustomOperator &definition)
{
    return definition.URL.isEmpty() ? kCustomUrlWarning : QString();
}

std::vector<TextMark> PlaceholderMarks(const QString &text)
{
    std::vector<TextMark> marks;
    for (const QLatin1String placeholder : {QLatin1String("[login]"), QLatin1String("[password]")}) {
        // Only the first occurrence of each placeholder is found. "u=[Login]&p=[password]" yields
        // {2, 7} and {12, 10}.
        const int at = int(text.indexOf(placeholder, 0, Qt::CaseInsensitive));
        if (at >= 0)
            marks.push_back({at, int(placeholder.size())});
    }
    return marks;
}

OperatorLineLook LookOf(const OperatorLine &line, const OperatorSources &sources, bool selected)
{
    OperatorLineLook look;
    switch (line.kind) {
    case OperatorLineKind::BuiltIn:
        look.text = toQColor(sources.builtIn[line.source].Color);
        look.bold = true;
        look.textLeft = 25;
        break;
    case OperatorLineKind::Plugin:
        look.text = QColor(Qt::blue);
        look.textLeft = 25;
        look.picture = true;
        break;
    case OperatorLineKind::PluginHeading:
    case OperatorLineKind::ServersSection: look.text = QColor(Qt::black); break;
    }
    // Selection turns the text yellow, but a line starting with "-" overrides this below, so the
    // plug-in heading keeps its colours even when selected.
    if (selected)
        look.text = QColor(Qt::yellow);
    if (line.text.startsWith(QLatin1Char('-'))) {
        look.background = toQColor(0xEAFFFF);
        look.text = QColor(0x80, 0x00, 0x80);
        look.bold = true;
    }
    return look;
}

RuleControlsState RuleControlsFor(bool enabled, bool betweenChecked)
{
    // The between edits and the expression edit exclude each other, and both are off while the
    // rule is disabled. The method radios depend only on the rule's checkbox.
    return {enabled && betweenChecked, enabled && !betweenChecked, enabled};
}

} // namespace sdm
