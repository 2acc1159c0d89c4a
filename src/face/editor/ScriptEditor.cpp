#include "face/editor/ScriptEditor.h"
#include "face/editor/QsciHeaders.h"

#include <QFontDatabase>

namespace sdm {

namespace {

void showLineNumbers(QsciScintilla *e, bool on)
{
    // Room for one digit more than the count needs, so the margin does not jump at 10, 100...
    e->setMarginWidth(0, on ? QStringLiteral("0%1").arg(e->lines()) : QString());
    e->setMarginLineNumbers(0, on);
}

} // namespace

QsciScintilla *NewScriptEditor(ScriptEditorKind kind, QWidget *parent)
{
    auto *e = new QsciScintilla(parent);
    e->setUtf8(true);
    auto *lexer = new QsciLexerJavaScript(e);
    lexer->setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lexer->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    e->setLexer(lexer);
    e->setTabWidth(4);
    e->setIndentationsUseTabs(true);
    e->setAutoIndent(true);
    e->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    e->setEolMode(QsciScintilla::EolWindows);
    e->setMarginWidth(1, 0); // no symbol margin
    if (kind == ScriptEditorKind::Body) {
        showLineNumbers(e, true);
        QObject::connect(e, &QsciScintilla::linesChanged, e, [e] { showLineNumbers(e, true); });
    } else {
        showLineNumbers(e, false);
        // A long command scrolls with the caret; a scroll bar would take half the room.
        e->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 0UL);
        QObject::connect(e, &QsciScintilla::linesChanged, e, [e] { showLineNumbers(e, e->lines() > 1); });
    }
    return e;
}

} // namespace sdm
