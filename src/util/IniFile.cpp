/*
 * Keeps an INI text as parsed lines: those before any section, then sections each with their own
 * lines, plus a hash from lower-cased section name to its first position. setText and load parse;
 * text and flush render it back. Reads go through findSection and findKey, while writes check
 * cp1251 first, edit lines in place through ensureSection and set m_modified, which only load and
 * a successful flush clear.
 */
#include "util/IniFile.h"

#include "util/Cp1251.h"
#include "util/SdmError.h"
#include "util/TextConv.h"

namespace sdm {

bool IniFile::load()
{
    QString text;
    // setText runs even when reading fails, so the previous contents are always replaced.
    const bool ok = readTextFile(m_fileName, &text);
    setText(text);
    m_modified = false;
    return ok;
}

void IniFile::flush()
{
    guarded("IniFile.Flush", [&] { writeExactTextFileAtomic(m_fileName, text(), FileAccess::Private); });
    // Reached only when the write raised nothing, so a failed flush leaves the object marked
    // modified.
    m_modified = false;
}

void IniFile::setText(const QString &text)
{
    m_preamble.clear();
    m_sections.clear();
    const QStringList lines = splitLines(text);

    std::vector<Line> *target = &m_preamble;
    for (const QString &rawLine : qAsConst(lines)) {
        const QString t = rawLine.trimmed();
        // A trimmed line in brackets starts a section; the name keeps inner blanks, so "[ a ]" is
        // named " a ". A repeated name starts a second section.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            m_sections.push_back(Section{t.mid(1, t.size() - 2), {}});
            target = &m_sections.back().lines;
            continue;
        }
        Line line;
        const int eq = t.indexOf(QLatin1Char('='));
        // A key line needs a non-empty name before the first "=" and must not start with ";":
        // "a=b=c" gives key a and value "b=c", while "=x" and "; a=1" stay raw.
        if (!t.startsWith(QLatin1Char(';')) && eq > 0 && !t.left(eq).trimmed().isEmpty()) {
            line.key = t.left(eq).trimmed();
            line.value = t.mid(eq + 1).trimmed();
        } else {
            line.raw = rawLine;
        }
        target->push_back(line);
        // m_sections may have grown: keep the pointer valid.
        target = m_sections.empty() ? &m_preamble : &m_sections.back().lines;
    }
    rebuildIndex();
    // Parsing marks the object modified; load clears it afterwards.
    m_modified = true;
}

QString IniFile::text() const
{
    QString out;
    auto emitLines = [&out](const std::vector<Line> &lines) {
        // Key lines are rebuilt as key=value, so blanks around "=" are not kept; every line, the
        // last too, ends in CR LF.
        for (const Line &l : lines) {
            if (l.key.isEmpty())
                out += l.raw;
            else
                out += l.key + QLatin1Char('=') + l.value;
            out += QLatin1String("\r\n");
        }
    };
    emitLines(m_preamble);
    for (const Section &s : m_sections) {
        out += QLatin1Char('[') + s.name + QLatin1String("]\r\n");
        emitLines(s.lines);
    }
    return out;
}

void IniFile::rebuildIndex()
{
    m_index.clear();
    // Positions point into m_sections, so the index must be rebuilt whenever a section is erased.
    for (int i = int(m_sections.size()) - 1; i >= 0; --i)
        m_index.insert(m_sections[size_t(i)].name.toLower(), i); // first occurrence wins
}

const IniFile::Section *IniFile::findSection(const QString &section) const
{
    const auto it = m_index.constFind(section.toLower());
    return it == m_index.constEnd() ? nullptr : &m_sections[size_t(it.value())];
}

IniFile::Section &IniFile::ensureSection(const QString &section)
{
    if (const Section *s = findSection(section))
        return const_cast<Section &>(*s);
    // Keep a blank line between the previous section and the new one.
    std::vector<Line> &prev = m_sections.empty() ? m_preamble : m_sections.back().lines;
    // When the previous section ends in "a=1", a blank line is added before the new header; one
    // already ending blank is left as it is.
    if (!prev.empty() && !(prev.back().key.isEmpty() && prev.back().raw.trimmed().isEmpty()))
        prev.push_back(Line{});
    m_sections.push_back(Section{section, {}});
    m_index.insert(section.toLower(), int(m_sections.size()) - 1);
    return m_sections.back();
}

const IniFile::Line *IniFile::findKey(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    // The first matching key of the first section with that name wins; later duplicates are never
    // read.
    for (const Line &l : s->lines) {
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return &l;
    }
    return nullptr;
}

bool IniFile::sectionExists(const QString &section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(const QString &section, const QString &key) const { return findKey(section, key) != nullptr; }

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section)) {
        for (const Line &l : s->lines) {
            if (!l.key.isEmpty())
                out << l.key;
        }
    }
    return out;
}

QStringList IniFile::sectionLines(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section)) {
        for (const Line &l : s->lines) {
            // Key lines come back rebuilt as key=value, other lines as read, untrimmed.
            if (!l.key.isEmpty())
                out << l.key + QLatin1Char('=') + l.value;
            else if (!l.raw.trimmed().isEmpty() && !l.raw.trimmed().startsWith(QLatin1Char(';')))
                out << l.raw;
        }
    }
    return out;
}

void IniFile::setSectionLines(const QString &section, const QStringList &lines)
{
    requireCp1251(section + lines.join(QString()), section);
    Section &s = ensureSection(section);
    s.lines.clear();
    // Stored as raw lines with no key, so readString and keys do not see them as keys until the
    // text is parsed again.
    for (const QString &l : lines)
        s.lines.push_back(Line{QString(), QString(), l});
    s.lines.push_back(Line{});
    m_modified = true;
}

void IniFile::eraseSection(const QString &section)
{
    const auto it = m_index.constFind(section.toLower());
    if (it == m_index.constEnd())
        return;
    // Only the first section of that name goes; a later duplicate becomes the indexed one.
    m_sections.erase(m_sections.begin() + it.value());
    rebuildIndex();
    m_modified = true;
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    if (const Section *cs = findSection(section)) {
        auto &lines = const_cast<Section *>(cs)->lines;
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            if (!it->key.isEmpty() && it->key.compare(key, Qt::CaseInsensitive) == 0) {
                // Only the first matching key is removed, and m_modified changes only when one is.
                lines.erase(it);
                m_modified = true;
                return;
            }
        }
    }
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Line *l = findKey(section, key);
    return l ? l->value : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const Line *l = findKey(section, key);
    if (!l)
        return def;
    return strToIntDef(l->value, def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const Line *l = findKey(section, key);
    if (!l)
        return def;
    bool ok = false;
    const int v = strToInt(l->value, &ok);
    // "2" reads as true, "abc" gives def.
    return ok ? v != 0 : def;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    const Line *l = findKey(section, key);
    if (!l)
        return def;
    return strToFloatDef(l->value, def);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Refused here, where the caller still knows which value it was, rather than at flush.
    requireCp1251(section + key + value, section + QLatin1Char('/') + key);
    // The check comes before ensureSection, so a refused write adds no section either.
    Section &s = ensureSection(section);
    for (Line &l : s.lines) {
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            // Compared with the trimmed value: writing "x " over "x" leaves the object unmodified.
            if (l.value != value.trimmed()) {
                l.value = value.trimmed();
                m_modified = true;
            }
            return;
        }
    }
    // New keys go after the last key line, before trailing blank lines.
    auto pos = s.lines.end();
    // With lines a=1, blank, blank, pos stops after a=1, so the new key goes before both blanks; a
    // trailing comment line is not skipped.
    while (pos != s.lines.begin() && std::prev(pos)->key.isEmpty() && std::prev(pos)->raw.trimmed().isEmpty())
        --pos;
    s.lines.insert(pos, Line{key, value.trimmed(), QString()});
    m_modified = true;
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    // readBool reads "1" and "0" back as true and false.
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    writeString(section, key, floatToStr(value));
}

} // namespace sdm
