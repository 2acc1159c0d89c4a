/*
 * Paints an item-view cell as a raised push button drawn by the widget's style, taking its
 * caption, icon, font and text colour from the model's display, decoration, font and foreground
 * roles.
 */
#include "face/table/ButtonCellDelegate.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QStyleOptionButton>

namespace sdm {

void ButtonCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionButton button;
    // The one-pixel inset on each side leaves a gap between neighbouring button cells.
    button.rect = option.rect.adjusted(1, 1, -1, -1);
    button.text = index.data(Qt::DisplayRole).toString();
    const QVariant icon = index.data(Qt::DecorationRole);
    if (icon.canConvert<QIcon>()) {
        button.icon = icon.value<QIcon>();
        button.iconSize = QSize(16, 16);
    }
    button.state = QStyle::State_Raised;
    if (option.state & QStyle::State_Enabled)
        button.state |= QStyle::State_Enabled;
    const QVariant font = index.data(Qt::FontRole);
    if (font.isValid())
        button.fontMetrics = QFontMetrics(font.value<QFont>());
    const QVariant colour = index.data(Qt::ForegroundRole);
    if (colour.isValid())
        button.palette.setBrush(QPalette::ButtonText, colour.value<QBrush>());
    const QWidget *widget = option.widget;
    // Without a view widget, the application style draws the button.
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Save and restore keep this cell's font from carrying over to cells painted later.
    painter->save();
    if (font.isValid())
        painter->setFont(font.value<QFont>());
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    painter->restore();
}

} // namespace sdm
