#pragma once
// The installer's window (a program file named with "sdm_inst" on a desktop): the folder,
// the two shortcut choices and "Установить", over the steps the terminal form uses too.

#include "app/Installer.h"

#include <QDialog>
#include <QMessageBox>
#include <functional>

class QCheckBox;
class QLineEdit;

namespace sdm {

class TfrmInstall : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInstall(Installer installer, QWidget *parent = nullptr);

    // "Установить": installs with the controls' values; the window closes once the program
    // is in place (after the question whether to start it).
    void Install();

    // Seams the tests replace: the message boxes, the folder browser and the start of the
    // installed program.
    std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString &title, const QString &text,
                                              QMessageBox::StandardButtons buttons)>
        message;
    std::function<QString(const QString &current)> chooseFolder;
    std::function<bool(const QString &installedPath)> launch;

private:
    void browse();

    Installer m_installer;
    QLineEdit *m_folder = nullptr;
    QCheckBox *m_desktop = nullptr;
    QCheckBox *m_menu = nullptr;
};

// Shows the installer's window until it closes; the process's exit code: 0 once installed.
int RunInstallWindow(const Installer &installer);

} // namespace sdm
