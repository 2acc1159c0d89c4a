/*
 * Builds the two browser-message dialogs on one private constructor: a text browser holding the
 * HTML above a button that closes the dialog, which then deletes itself. showMessage keeps the
 * last message window in a guarded static pointer, so each new message first closes the one
 * before. showReport makes a separate window on each call and places it only after it is open.
 */
#include "face/editor/PluginMessageWindow.h"

#include "face/WindowPlace.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace sdm {

// QPointer turns null once its dialog is deleted after closing, so the check in showMessage never
// reaches a freed window.
QPointer<PluginMessageWindow> PluginMessageWindow::s_message;

PluginMessageWindow::PluginMessageWindow(QWidget *owner, const QString &title, const QString &html) : QDialog(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    auto *text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("wbMessage"));
    // Clicking a link does not make the browser follow it; the shown text stays as it is.
    text->setOpenLinks(false);
    text->setHtml(html);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("bnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(close, 0, Qt::AlignRight);
}

QString PluginMessageWindow::html() const { return findChild<QTextBrowser *>(QStringLiteral("wbMessage"))->toHtml(); }

PluginMessageWindow *PluginMessageWindow::showMessage(QWidget *owner, const QString &html, int width, int height,
                                                      int left, int top)
{
    if (s_message)
        s_message->close();
    auto *w = new PluginMessageWindow(owner, QStringLiteral("Сообщение браузера"), html);
    w->setObjectName(QStringLiteral("frmMessage"));
    w->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Sizes below 100 x 80 are raised, so a request of 0 x 0 gives a 100 x 80 window.
    w->resize(qMax(width, 100), qMax(height, 80));
    const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    // One negative coordinate is enough for centring: left 200 with top -1 still centres the
    // window on the available screen area.
    if (left < 0 || top < 0) {
        if (screen) {
            const QRect area = screen->availableGeometry();
            w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
        }
    } else {
        w->move(left, top);
    }
    s_message = w;
    w->show();
    return w;
}

PluginMessageWindow *PluginMessageWindow::showReport(QWidget *owner, const QString &html)
{
    auto *w = new PluginMessageWindow(owner, QStringLiteral("Сообщение браузера"), html);
    w->setObjectName(QStringLiteral("frmReport"));
    w->resize(600, 500);
    // open(), not exec(): the dialog is window-modal and the call returns at once.
    w->open();
    PlaceBottomRight(w); // once shown, the frame has its size
    return w;
}

} // namespace sdm
