#pragma once
// The program started with "CreateEditPlugin": the plug-in editor is its only window. The
// running program opens it that way, as a process of its own, so a test run of a plug-in
// never shares the event loop with a query round.

#include <QString>

namespace sdm {

struct AppContext;
struct WindowOpeners;

// Shows the editor and runs until it is closed; returns the exit code. The editor keeps its
// own section of Options.ini and writes nothing else there.
int RunPluginEditor(AppContext &ctx);

// "Редактор плагинов" of the tray menu and of the settings: starts the editor process on the
// same working folder.
void SetPluginEditorOpener(WindowOpeners &openers, const AppContext &ctx);

} // namespace sdm
