/*
 * Runs an opener when it is set; otherwise shows a notice that does not block, saying the named
 * window is not yet available.
 */
#include "face/WindowOpeners.h"

#include "face/Notice.h"

#include <QMessageBox>

namespace sdm {

QString NotInThisVersionText(const QString &caption)
{
    return QStringLiteral("Окно \"%1\" в этой версии программы ещё не доступно.").arg(caption);
}

void WindowOpeners::open(const std::function<void()> &f, const QString &caption, QWidget *parent)
{
    if (f) {
        f();
        return;
    }
    ShowNotice(parent, QMessageBox::Information, QStringLiteral("Saldomir"), NotInThisVersionText(caption));
}

} // namespace sdm
