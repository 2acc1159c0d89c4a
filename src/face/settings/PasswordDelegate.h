#pragma once
// Edits a password cell with a masked editor; the cell itself shows stars only.

#include <QLineEdit>
#include <QStyledItemDelegate>

namespace sdm {

class PasswordDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("edPasswordEditor"));
        edit->setEchoMode(QLineEdit::Password);
        return edit;
    }
};

} // namespace sdm
