#pragma once
// Drawing of the balance table: cell backgrounds by request state, the selected row's
// highlight, the state icon and the blue number in column 0, the frame of the last found
// cell; and the header drawn bold on the header background with a black top line.

#include "app/AppContext.h"

#include <QCursor>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace sdm {

class BalanceDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    BalanceDelegate(const TOptions &options, QObject *parent = nullptr);

    // The account whose row is highlighted; 0 for none.
    void setSelectedAccount(int n) { m_selectedAccount = n; }
    int selectedAccount() const { return m_selectedAccount; }
    // The cell framed in red (an index of the view's model); invalid for none.
    void setFoundCell(const QModelIndex &index) { m_found = index; }
    QModelIndex foundCell() const { return m_found; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const QPixmap &stateIcon(int state) const;

    const TOptions &m_options;
    int m_selectedAccount = 0;
    QPersistentModelIndex m_found;
    mutable QPixmap m_requestIcon; // "dsRequest"
    mutable QPixmap m_errorIcon;   // "dsError"
};

// Over a header cell, away from the 10-pixel margins kept for resizing, the cursor tells
// which way the next click sorts: "Down1" over the column sorted ascending, "Up1" elsewhere.
class BalanceHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit BalanceHeaderView(QWidget *parent = nullptr);

    // The cursor shown over the middle of a column's header cell.
    QCursor sortCursor(int logicalIndex) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QCursor m_down; // "Down1"
    QCursor m_up;   // "Up1"
};

} // namespace sdm
