#pragma once
// Draws a cell as a push button with the cell's text, font and colour, so that the
// operator and extended-settings cells of the account rows look like what they do.

#include <QStyledItemDelegate>

namespace sdm {

class ButtonCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace sdm
