#pragma once
// A message the user reads and closes, shown without waiting for it: no nested event loop, so
// the window and the program (a round, remote commands, timers) go on behind it. The box is
// window-modal to `parent` (application-wide without one) and deleted when closed.

#include <QMessageBox>
#include <QString>

namespace sdm {

QMessageBox *ShowNotice(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                        const QString &objectName = QString());

} // namespace sdm
