#pragma once
// The JavaScript code editors of the plug-in editor (QScintilla): highlighting, line numbers,
// tab width 4 with tabs kept, indentation carried to the next line. The one-line form shows
// its line numbers only while it holds more than one line.

#include <QString>

class QWidget;
class QsciScintilla;

namespace sdm {

enum class ScriptEditorKind { Body, OneLine };

QsciScintilla *NewScriptEditor(ScriptEditorKind kind, QWidget *parent);

} // namespace sdm
