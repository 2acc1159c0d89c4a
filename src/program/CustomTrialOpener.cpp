/*
 * Installs the customTrial opener. It reuses the trial window that is a direct child of the active
 * modal dialog, or builds one with its CustomTrial and the signal links that feed it. It then
 * loads the definition, brings the window forward and starts the trial.
 */
#include "program/CustomTrialOpener.h"

#include "engine/CustomTrial.h"
#include "face/editor/CustomTrialWindow.h"

#include <QApplication>

namespace sdm {

void SetCustomTrialOpener(WindowOpeners &openers)
{
    openers.customTrial = [](const TCustomOperator &definition, const QString &login, const QString &password) {
        QWidget *dialog = QApplication::activeModalWidget();
        auto *window = dialog ? dialog->findChild<TfrmCustomTest *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        CustomTrial *trial = window ? window->findChild<CustomTrial *>() : nullptr;
        // With no modal dialog, each call builds a new top-level window that deletes itself when
        // closed.
        if (!window || !trial) {
            window = new TfrmCustomTest(dialog);
            if (!dialog)
                window->setAttribute(Qt::WA_DeleteOnClose);
            trial = new CustomTrial(window);
            QObject::connect(trial, &CustomTrial::urlChanged, window, &TfrmCustomTest::setUrl);
            QObject::connect(trial, &CustomTrial::sourceChanged, window, &TfrmCustomTest::setSource);
            QObject::connect(trial, &CustomTrial::failed, window, &TfrmCustomTest::showFailure);
        }
        window->setDefinition(definition);
        window->show();
        window->raise();
        window->activateWindow();
        trial->Start(definition, login, password);
    };
}

} // namespace sdm
