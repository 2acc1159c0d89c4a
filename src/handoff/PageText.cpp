#include "handoff/PageText.h"

#include "util/SdmError.h"

#include <QRegularExpression>
#include <QStringList>

namespace sdm {

const QString kXmlViewerHeader
    = QStringLiteral("This XML file does not appear to have any style information associated with it. "
                     "The document tree is shown below.");

namespace {

const QString kMaskedPwdLine = QStringLiteral("<param name=\"pwd\">**********</param>");

QStringList splitLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

// Index just past the tag that starts at `lt`, quotes respected; -1 when it never closes.
int tagEnd(const QString &s, int lt)
{
    QChar quote;
    for (int i = lt + 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return -1;
}

// The name of the tag at `lt` ("div" of "<div ...>", "/div" of "</div>").
QString tagName(const QString &s, int lt)
{
    int i = lt + 1;
    while (i < s.size() && !s.at(i).isSpace() && s.at(i) != u'>' && s.at(i) != u'/')
        ++i;
    if (i == lt + 1 && i < s.size() && s.at(i) == u'/') { // closing tag
        ++i;
        while (i < s.size() && !s.at(i).isSpace() && s.at(i) != u'>')
            ++i;
    }
    return s.mid(lt + 1, i - lt - 1);
}

// Content of the element whose start tag ends at `from`, up to its matching </div>; the
// text inside is serialised XML, so comments, CDATA and processing instructions are skipped
// whole and "<" appears nowhere else. Null when the element never closes.
QString divContent(const QString &s, int from)
{
    int depth = 1;
    int i = from;
    while (true) {
        const int lt = s.indexOf(u'<', i);
        if (lt < 0)
            return QString();
        const QStringView rest = QStringView(s).mid(lt);
        int next;
        if (rest.startsWith(u"<!--")) {
            const int e = s.indexOf(QStringLiteral("-->"), lt + 4);
            next = e < 0 ? -1 : e + 3;
        } else if (rest.startsWith(u"<![CDATA[")) {
            const int e = s.indexOf(QStringLiteral("]]>"), lt + 9);
            next = e < 0 ? -1 : e + 3;
        } else if (rest.startsWith(u"<?")) {
            const int e = s.indexOf(QStringLiteral("?>"), lt + 2);
            next = e < 0 ? -1 : e + 2;
        } else {
            next = tagEnd(s, lt);
            if (next < 0)
                return QString();
            const QString name = tagName(s, lt);
            if (name == u"/div") {
                if (--depth == 0)
                    return s.mid(from, lt - from);
            } else if (name == u"div" && s.at(next - 2) != u'/') {
                ++depth;
            }
        }
        if (next < 0)
            return QString();
        i = next;
    }
}

// The serialiser marks the answer's root as outside the page's namespace; the answer never
// had that attribute.
QString dropEmptyRootNamespace(const QString &xml)
{
    int i = 0;
    while (true) {
        const int lt = xml.indexOf(u'<', i);
        if (lt < 0 || lt + 1 >= xml.size())
            return xml;
        const QChar c = xml.at(lt + 1);
        if (c == u'!' || c == u'?') {
            const int e = tagEnd(xml, lt);
            if (e < 0)
                return xml;
            i = e;
            continue;
        }
        const int e = tagEnd(xml, lt);
        if (e < 0)
            return xml;
        QString tag = xml.mid(lt, e - lt);
        tag.replace(QStringLiteral(" xmlns=\"\""), QString());
        return xml.left(lt) + tag + xml.mid(e);
    }
}

} // namespace

QString RestoreXmlText(const QString &text)
{
    QStringList lines = splitLines(text);
    for (QString &line : lines) {
        line.remove(0, 2);
        if (line.contains(QStringLiteral("<param name=\"pwd\">")) && line.contains(QStringLiteral("</param>")))
            line = kMaskedPwdLine;
        line.replace(u'&', QStringLiteral("&amp;"));
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString HtmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

QString SiteRoot(const QString &address)
{
    const int slashes = address.indexOf(QStringLiteral("//"));
    const int hostStart = slashes < 0 ? 0 : slashes + 2;
    const int slash = address.indexOf(u'/', hostStart);
    if (slash < 0)
        return address.left(hostStart);
    return address.left(slash + 1);
}

QString MaskPwdParams(const QString &xml)
{
    static const QRegularExpression pwd(QStringLiteral("<param name=\"pwd\">.*?</param>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    QString out = xml;
    out.replace(pwd, kMaskedPwdLine);
    return out;
}

QString XmlAnswerFromViewerPage(const QString &outerHtml, const QString &innerText)
{
    static const QRegularExpression sourceTag(
        QStringLiteral("<div\\b[^>]*\\bid=\"webkit-xml-viewer-source-xml\"[^>]*>"));
    const QRegularExpressionMatch m = sourceTag.match(outerHtml);
    if (m.hasMatch()) {
        const QString content = divContent(outerHtml, int(m.capturedEnd()));
        if (!content.isNull())
            return MaskPwdParams(dropEmptyRootNamespace(content));
    }

    const QString text = innerText.isEmpty() ? outerHtml : innerText;
    QStringList lines = splitLines(text);
    if (lines.isEmpty() || lines.first().trimmed() != kXmlViewerHeader)
        return MaskPwdParams(text);
    // The viewer's text: the header, a blank line, then the tree one element per line with
    // the text of elements unescaped. "<" inside a text cannot be told from markup any more;
    // only the hidden source element above gives such an answer back exactly.
    lines.removeFirst();
    if (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    for (QString &line : lines) {
        line = MaskPwdParams(line);
        line.replace(u'&', QStringLiteral("&amp;"));
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace sdm
