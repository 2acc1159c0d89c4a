/*
 * A dialog that collects an install folder and two shortcut choices, then hands them to the
 * `Installer` it holds by value. The constructor builds the form and fills the `message`,
 * `chooseFolder` and `launch` members with real Qt dialogs and `Installer::launch`; any of these
 * can be swapped before the user acts. `Install` routes the installer's questions and reports
 * through `message`. It then offers to start the installed program and accepts the dialog only on
 * `InstallResult::Installed`. `RunInstallWindow` turns that acceptance into the process exit code.
 */
#include "face/services/InstallWindow.h"

#include "face/settings/FormControls.h"
#include "util/Version.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sdm {

namespace {

// Builds a label parented to `parent`, which owns it, and gives it an object name so it can be
// found by that name.
QLabel *namedLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Warning for `CannotDelete` and `Installed`; Critical for every other result, including any value
// the switch does not list.
QMessageBox::Icon iconFor(InstallResult result)
{
    switch (result) {
    case InstallResult::CannotDelete:
    case InstallResult::Installed: return QMessageBox::Warning;
    case InstallResult::AlreadyInstalled: // asked, never told
    case InstallResult::BadFolder:
    case InstallResult::CannotCreateFolder:
    case InstallResult::CannotCopy: break;
    }
    return QMessageBox::Critical;
}

} // namespace

TfrmInstall::TfrmInstall(Installer installer, QWidget *parent) : QDialog(parent), m_installer(std::move(installer))
{
    setObjectName(QStringLiteral("frmInstall"));
    setWindowTitle(Installer::caption());

    // Shows a modal box over this window. When No is among the buttons it becomes the default, so
    // Enter answers No. The button pressed is returned.
    message = [this](QMessageBox::Icon icon, const QString &title, const QString &text,
                     QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, title, text, buttons, this);
        if (buttons & QMessageBox::No)
            box.setDefaultButton(QMessageBox::No);
        return QMessageBox::StandardButton(box.exec());
    };
    // `QFileDialog::getExistingDirectory` returns an empty string on cancel, and `browse` then
    // keeps the current text.
    chooseFolder = [this](const QString &current) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Каталог для установки"), current);
    };
    launch = &Installer::launch;

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Версия:"),
                 namedLabel(QStringLiteral("lbVersion"), QLatin1String(kProgramVersion), this));
    form->addRow(QStringLiteral("Дата:"),
                 namedLabel(QStringLiteral("lbDate"), QLatin1String(kProgramReleaseDate), this));
    m_folder = NamedEdit(QStringLiteral("edPath"), this);
    // The installer's proposed folder, shown with the platform's separators.
    m_folder->setText(QDir::toNativeSeparators(m_installer.proposedFolder()));
    m_folder->setMinimumWidth(360);
    QPushButton *browseButton = NamedButton(QStringLiteral("btnBrowse"), QStringLiteral("..."), this);
    browseButton->setMaximumWidth(40);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browseButton);
    form->addRow(QStringLiteral("Каталог для установки:"), folderRow);
    // The desktop shortcut starts checked and the Start menu one unchecked.
    m_desktop = NamedCheck(QStringLiteral("cbDesktop"), QStringLiteral("Создать ярлык на Рабочем столе"), this);
    m_desktop->setChecked(true);
    m_menu = NamedCheck(QStringLiteral("cbStartMenu"), QStringLiteral("Создать ярлык в меню \"Пуск\""), this);
    m_menu->setChecked(false);
    form->addRow(m_desktop);
    form->addRow(m_menu);

    QPushButton *install = NamedButton(QStringLiteral("btnInstall"), QStringLiteral("Установить"), this);
    // Default button, so Enter in the folder field starts the install.
    install->setDefault(true);
    QPushButton *cancel = NamedButton(QStringLiteral("btnCancel"), QStringLiteral("Отмена"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(install);
    buttons->addWidget(cancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);

    connect(browseButton, &QPushButton::clicked, this, &TfrmInstall::browse);
    connect(install, &QPushButton::clicked, this, &TfrmInstall::Install);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmInstall::browse()
{
    // The trimmed field text is the dialog's starting folder.
    const QString chosen = chooseFolder(m_folder->text().trimmed());
    if (!chosen.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(chosen));
}

void TfrmInstall::Install()
{
    InstallDialogue dialogue;
    // Yes maps to true; because No is the default, Enter declines.
    dialogue.ask = [this](const QString &title, const QString &question) {
        return message(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    dialogue.tell = [this](InstallResult result, const QString &title, const QString &text) {
        message(iconFor(result), title, text, QMessageBox::Ok);
    };
    QString installed;
    // The request takes the field text as typed and both check states. `installed` receives the
    // path that `launch` gets afterwards.
    const InstallResult result = m_installer.install(
        m_installer.request(m_folder->text(), m_desktop->isChecked(), m_menu->isChecked()), dialogue, &installed);
    if (result != InstallResult::Installed)
        return; // the window stays for another folder or another try
    // `launch`'s result is not checked: the dialog is accepted whether the user starts the program
    // or not.
    if (message(QMessageBox::Question, Installer::launchTitle(), Installer::launchQuestion(),
                QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        launch(installed);
    accept();
}

int RunInstallWindow(const Installer &installer)
{
    TfrmInstall window(installer);
    // Only `Install` calls `accept`, so Cancel, Escape or closing the window give 1.
    return window.exec() == QDialog::Accepted ? 0 : 1;
}

} // namespace sdm
