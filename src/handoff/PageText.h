#pragma once
// Text helpers of the page hand-off: rebuilding an XML answer from what the browser shows,
// escaping a page for the viewer, and the root of a site address.

#include <QString>

namespace sdm {

// The first line of the text Qt WebEngine's XML viewer shows for an answer without a style.
extern const QString kXmlViewerHeader;

// Rebuilds an XML answer from the text of a tree view that puts two marker characters in
// front of every line: those go, a `<param name="pwd">` element is masked, every "&"
// becomes "&amp;". Lines are joined with CR LF.
QString RestoreXmlText(const QString &text);

// Every double quote, "&", "<" and ">" as its entity; nothing else changes.
QString HtmlEscape(const QString &text);

// Scheme and host with the "/" that follows the host; only up to "//" when no "/" follows.
QString SiteRoot(const QString &address);

// The answer's own XML from an XML answer page as Qt WebEngine shows it. The viewer keeps the
// raw answer in a hidden element of the page, so outerHtml gives it back exactly (entities as
// the answer had them, the XML declaration aside). Without that element the viewer's text is
// used: its header goes and each line is restored like RestoreXmlText (no marker characters
// here). A text that is no viewer output (a request procedure's own answer) is taken as it
// is. The password element is masked in every case.
QString XmlAnswerFromViewerPage(const QString &outerHtml, const QString &innerText);

// `<param name="pwd">...</param>` elements with their content masked. Only the element is
// replaced, so an answer written on one line keeps the rest of its text.
QString MaskPwdParams(const QString &xml);

} // namespace sdm
