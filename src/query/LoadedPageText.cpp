/*
 * Builds what the kept-page viewer shows and saves. LoadedPageDocument makes the text,
 * LoadedPageBytes encodes that same text, and LoadedPageFileName proposes a name for saving it.
 */
#include "query/LoadedPageText.h"

#include "handoff/PageText.h"
#include "util/Cp1251.h"

namespace sdm {

QString LoadedPageDocument(const QString &page, PageCodePage codePage, bool showTags)
{
    if (showTags)
        return QStringLiteral("<pre>") + HtmlEscape(page) + QStringLiteral("</pre>");
    QString charset;
    switch (codePage) {
    case PageCodePage::Win1251: charset = QStringLiteral("windows-1251"); break;
    case PageCodePage::Utf8: charset = QStringLiteral("UTF-8"); break;
    case PageCodePage::Koi8: charset = QStringLiteral("KOI8-R"); break;
    case PageCodePage::None: break;
    }
    // With PageCodePage::None the charset stays empty, so no meta line is written, but the CR LF
    // is still put in front of the page.
    const QString line
        = charset.isEmpty()
              ? QString()
              : QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">").arg(charset);
    return line + QStringLiteral("\r\n") + page;
}

QByteArray LoadedPageBytes(const QString &page, PageCodePage codePage, bool showTags)
{
    const QString document = LoadedPageDocument(page, codePage, showTags);
    // Showing the tags always takes the UTF-8 branch, whatever code page was chosen, because the
    // escaped text has no meta line.
    if (codePage != PageCodePage::None && !showTags)
        return toCp1251(document);
    return QByteArrayLiteral("\xEF\xBB\xBF") + document.toUtf8();
}

QString LoadedPageFileName(const QString &header, int page)
{
    QString name = header;
    // Each of the nine characters becomes a blank, so header "a/b:c" with page 3 gives "a b
    // c_3.html".
    for (QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, QLatin1Char(' '));
    return QStringLiteral("%1_%2.html").arg(name).arg(page);
}

} // namespace sdm
