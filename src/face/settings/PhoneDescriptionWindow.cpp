/*
 * Shows an account's description as read-only text that fills the window edge to edge. The
 * constructor restores the window's place from the ini section, and the destructor stores it back.
 * Because the window deletes itself on close, closing it by any means, Escape included, also saves
 * its place.
 */
#include "face/settings/PhoneDescriptionWindow.h"

#include "util/IniFile.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace sdm {

PhoneDescriptionWindow::PhoneDescriptionWindow(IniFile &ini, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ini(ini), m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmPhoneDescription"));
    setWindowTitle(QStringLiteral("Описание телефона"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_text->setObjectName(QStringLiteral("mmDescription"));
    m_text->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    // 400 by 250 is only the starting size: each Left, Top, Width or Height found in the section
    // replaces the matching value, and a missing key keeps it.
    resize(400, 250);
    const QString s = QString::fromLatin1(kSection);
    QRect g = geometry();
    g.moveLeft(m_ini.readInteger(s, QStringLiteral("Left"), g.left()));
    g.moveTop(m_ini.readInteger(s, QStringLiteral("Top"), g.top()));
    g.setWidth(m_ini.readInteger(s, QStringLiteral("Width"), g.width()));
    g.setHeight(m_ini.readInteger(s, QStringLiteral("Height"), g.height()));
    setGeometry(g);
}

PhoneDescriptionWindow::~PhoneDescriptionWindow()
{
    const QString s = QString::fromLatin1(kSection);
    const QRect g = geometry();
    m_ini.writeInteger(s, QStringLiteral("Top"), g.top());
    m_ini.writeInteger(s, QStringLiteral("Left"), g.left());
    m_ini.writeInteger(s, QStringLiteral("Width"), g.width());
    m_ini.writeInteger(s, QStringLiteral("Height"), g.height());
}

void PhoneDescriptionWindow::setDescription(const QString &text) { m_text->setPlainText(text); }

QString PhoneDescriptionWindow::description() const { return m_text->toPlainText(); }

void PhoneDescriptionWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window, which also deletes it; every other key goes to the usual handling.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace sdm
