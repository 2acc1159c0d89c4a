/*
 * A top-level window showing one account's services page, with radio buttons for all or paid-only
 * and a save button. `Show` stores the phone text, request time and services text. `build` reruns
 * `BuildServicesPage` from those on every filter change and keeps the result in `m_page`, so
 * saving writes exactly what is displayed. Only one window exists at a time:
 * `ShowServicesForPhone` reuses it through a static `QPointer` and replaces its content. Placement
 * is restored in the constructor and saved in the destructor under one options section.
 */
#include "face/services/ServicesWindow.h"

#include "accounts/AccountList.h"
#include "accounts/UslugiOnStore.h"
#include "accounts/WindowPlacement.h"
#include "app/AppContext.h"
#include "face/Notice.h"
#include "face/WindowPlace.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace sdm {

namespace {

const QString kPlacementSection = QStringLiteral("UslugiOn_Form");

// Holds the single open window. `QPointer` becomes null when the window is deleted on close, so
// the next call creates a new one.
QPointer<TfrmUslugiOn> &openWindow()
{
    static QPointer<TfrmUslugiOn> window;
    return window;
}

} // namespace

TfrmUslugiOn::TfrmUslugiOn(AppContext &ctx, QWidget *parent) : QWidget(parent, Qt::Window), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmUslugiOn"));
    setWindowTitle(QStringLiteral("Список подключенных услуг"));
    // Closing deletes the window, which runs the destructor that saves its placement.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(this);
    auto *choice = new QHBoxLayout;
    choice->addWidget(new QLabel(QStringLiteral("Показать"), this));
    auto *all = new QRadioButton(QStringLiteral("Все услуги"), this);
    all->setObjectName(QStringLiteral("rbAll"));
    all->setChecked(true);
    m_payed = new QRadioButton(QStringLiteral("Только платные"), this);
    m_payed->setObjectName(QStringLiteral("rbPayed"));
    choice->addWidget(all);
    choice->addWidget(m_payed);
    choice->addStretch();
    v->addLayout(choice);
    // A text view, not a browser: the page runs no script and loads nothing.
    m_view = new QTextBrowser(this);
    m_view->setObjectName(QStringLiteral("WB"));
    // Clicking a link in the page does not navigate away from it.
    m_view->setOpenLinks(false);
    v->addWidget(m_view, 1);
    auto *save = new QPushButton(QStringLiteral("Сохранить в файл"), this);
    save->setObjectName(QStringLiteral("bnSaveToFile"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(save);
    bottom->addStretch();
    v->addLayout(bottom);
    // `toggled` fires both when `m_payed` is checked and when it is unchecked, so choosing either
    // radio button rebuilds the page; `rbAll` needs no connection.
    connect(m_payed, &QRadioButton::toggled, this, &TfrmUslugiOn::build);
    connect(save, &QPushButton::clicked, this, &TfrmUslugiOn::saveToFile);
    chooseFile = [this](const QString &proposed) {
        // The window asks about replacing a file itself, once the default suffix is on the name.
        return QFileDialog::getSaveFileName(this, QString(), proposed, QStringLiteral("*.html;;*.*"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };

    // Default size, set before any stored placement is applied.
    resize(700, 500);
    RestoreWindowPlace(this, ctx.optionsIni, kPlacementSection);
}

TfrmUslugiOn::~TfrmUslugiOn()
{
    // Runs in a destructor, so nothing may escape: a failed write goes to the context's error log.
    try {
        SaveWindowPlace(this, m_ctx.optionsIni, kPlacementSection);
    } catch (...) {
        m_ctx.appendError(currentExceptionMessage());
    }
}

void TfrmUslugiOn::Show(const QString &phoneText, const QString &requestTime, const QString &servicesText)
{
    // Kept so that `build` can rerun when the filter changes.
    m_phone = phoneText;
    m_time = requestTime;
    m_text = servicesText;
    build();
}

void TfrmUslugiOn::build()
{
    // Stored so that `saveTo` writes the same lines, under the same filter, as the view shows.
    m_page = BuildServicesPage(m_phone, m_time, m_text, m_payed->isChecked());
    m_view->setHtml(m_page.lines.join(QLatin1Char('\n')));
}

bool TfrmUslugiOn::saveTo(QString path, QString *error)
{
    path = WithDefaultSuffix(path, QStringLiteral(".html"));
    try {
        // Lines are joined with CRLF plus one at the end: lines a, b and c give "a\r\nb\r\nc\r\n".
        writeTextFileAtomic(path, m_page.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        return true;
    } catch (...) {
        if (error)
            *error = currentExceptionMessage();
        return false;
    }
}

void TfrmUslugiOn::saveToFile()
{
    // A cancelled dialog returns an empty path, and nothing is saved.
    QString path = chooseFile(ServicesFileName(m_phone));
    if (path.isEmpty())
        return;
    path = WithDefaultSuffix(path, QStringLiteral(".html"));
    // Any answer but Yes to the replace question cancels the save.
    if (QFileInfo::exists(path)
        && QMessageBox::question(this, QStringLiteral("Заменить?"),
                                 QStringLiteral("Файл %1 существует. Заменить?").arg(QFileInfo(path).fileName()))
               != QMessageBox::Yes)
        return;
    QString error;
    if (!saveTo(path, &error))
        ShowNotice(this, QMessageBox::Critical, windowTitle(), error);
}

void TfrmUslugiOn::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShowServicesForPhone(AppContext &ctx, int n, QWidget *parent)
{
    guarded("TfrmPhonesInfo.ppmShowUslugiOnClick", [&] {
        if (!ctx.services)
            return;
        // The account's phone number is the key into the services store, for the list and for its
        // last request time.
        const QString login = ctx.issas[n].PhoneNumber;
        const QString text = ctx.services->services(login);
        if (text.trimmed().isEmpty())
            return;
        // An open window is reused and only its content is replaced.
        QPointer<TfrmUslugiOn> &window = openWindow();
        if (!window)
            window = new TfrmUslugiOn(ctx, parent);
        window->Show(PhoneHumanInfo(ctx.issas[n]), ctx.services->lastRequestText(login), text);
        // Brings an existing window, perhaps behind others, to the front.
        window->show();
        window->raise();
        window->activateWindow();
    });
}

} // namespace sdm
