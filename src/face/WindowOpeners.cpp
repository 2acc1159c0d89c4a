#include "face/WindowOpeners.h"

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
    QMessageBox::information(parent, QStringLiteral("Saldomir"), NotInThisVersionText(caption));
}

} // namespace sdm
