/*
 * Runs the plug-in editor as the process's only window, and gives the running program a way to
 * start that process. RunPluginEditor loads Options.ini into the context, shows the editor over a
 * test browser built from the same context, and runs the event loop. After the loop it merges the
 * editor's own section back into the file as it now is on disk. The opener starts a detached copy
 * of the program with /CreateEditPlugin and the working folder.
 */
#include "program/PluginEditorMode.h"

#include "app/AppContext.h"
#include "face/Notice.h"
#include "face/WindowOpeners.h"
#include "face/editor/PluginEditorWindow.h"
#include "program/PluginTestRunner.h"
#include "util/IniFile.h"
#include "util/SdmError.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>

namespace sdm {

namespace {

const QString kSection = QStringLiteral("CreateEditPluginForm");

// The editor's keys go into the file as it is now: the running program may have written it
// since the editor read it.
void saveEditorSection(const IniFile &edited)
{
    IniFile current(edited.fileName());
    current.load();
    current.setSectionLines(kSection, edited.sectionLines(kSection));
    current.flush();
}

} // namespace

int RunPluginEditor(AppContext &ctx)
{
    ctx.optionsIni.setFileName(ctx.path(QStringLiteral("Options.ini")));
    ctx.optionsIni.load();
    LoadOptions(ctx);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("SDM: Редактор плагинов"));
    QApplication::setQuitOnLastWindowClosed(true);

    // The editor edits ctx.optionsIni itself, so after the loop that object holds the section that
    // saveEditorSection writes.
    TfrmCreateEditPlugin window(ctx.optionsIni, ctx.workDir, std::make_unique<EnginePluginTestBrowser>(ctx));
    window.show();
    const int code = QApplication::exec();
    // A failure while saving is only added to the error log, tagged with the form's name; the exit
    // code of the loop is returned either way.
    try {
        saveEditorSection(ctx.optionsIni);
    } catch (...) {
        ctx.appendError(QStringLiteral("TfrmCreateEditPlugin.FormDestroy -- > ") + currentExceptionMessage());
    }
    return code;
}

void SetPluginEditorOpener(WindowOpeners &openers, const AppContext &ctx)
{
    // The lambda keeps copies of the path and folder, so it does not need ctx to stay alive.
    const QString program = ctx.programPath;
    const QString workDir = ctx.workDir;
    openers.pluginEditor = [program, workDir] {
        // The editor is started detached, so it keeps running on its own; a refused start is
        // reported to the user.
        if (!QProcess::startDetached(program,
                                     {QStringLiteral("/CreateEditPlugin"), QStringLiteral("WorkDir=") + workDir}))
            ShowNotice(nullptr, QMessageBox::Warning, QStringLiteral("Редактор плагинов"),
                       QStringLiteral("Не удалось запустить редактор плагинов: ") + program);
    };
}

} // namespace sdm
