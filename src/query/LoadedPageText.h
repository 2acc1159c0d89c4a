#pragma once
// What the loaded-pages viewer shows and saves of one kept page: the page with the chosen
// code-page line before it, or its markup as text; the proposed file name.

#include <QByteArray>
#include <QString>

namespace sdm {

enum class PageCodePage { None, Win1251, Utf8, Koi8 };

// The document for the viewer: "<pre>" + the escaped page + "</pre>" when the tags are to be
// seen, otherwise the page after the code-page line (none for PageCodePage::None) and CR LF.
QString LoadedPageDocument(const QString &page, PageCodePage codePage, bool showTags);

// The document's bytes as the viewer hands them to the browser, which is told no code page:
// with a code page chosen, the document as the page is kept on disk (Windows-1251) for its
// code-page line to say how it is read; otherwise UTF-8 after a byte-order mark, which
// outranks any code page the page itself names, so the text is shown as it was read.
QByteArray LoadedPageBytes(const QString &page, PageCodePage codePage, bool showTags);

// "%s_%d.html" of the header (the characters a file name cannot hold made blanks) and the
// page's number.
QString LoadedPageFileName(const QString &header, int page);

} // namespace sdm
