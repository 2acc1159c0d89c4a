#pragma once
// What the loaded-pages viewer shows and saves of one kept page: the page with the chosen
// code-page line before it, or its markup as text; the proposed file name.

#include <QString>

namespace sdm {

enum class PageCodePage { None, Win1251, Utf8, Koi8 };

// The document for the viewer: "<pre>" + the escaped page + "</pre>" when the tags are to be
// seen, otherwise the page after the code-page line (none for PageCodePage::None) and CR LF.
QString LoadedPageDocument(const QString &page, PageCodePage codePage, bool showTags);

// "%s_%d.html" of the header (the characters a file name cannot hold made blanks) and the
// page's number.
QString LoadedPageFileName(const QString &header, int page);

} // namespace sdm
