/*
 * Builds the box, names it when asked, and opens it with open() rather than exec(), so the call
 * returns at once.
 */
#include "face/Notice.h"

namespace sdm {

QMessageBox *ShowNotice(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text,
                        const QString &objectName)
{
    auto *box = new QMessageBox(icon, caption, text, QMessageBox::Ok, parent);
    if (!objectName.isEmpty())
        box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

} // namespace sdm
