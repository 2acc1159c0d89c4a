/*
 * Paints the balance table's cells and header. BalanceDelegate draws each cell from the model's
 * roles (background, font, colour, alignment and text), then adds the request-state icon in column
 * 0 and a red frame around the found cell. In the selected account's row, the model background is
 * replaced by that account's state colour lightened halfway to white. Each icon is drawn on first
 * use and kept in the delegate. BalanceHeaderView paints bold header sections with their own edge
 * lines. When the mouse moves over the middle of a section with no button held, it shows an arrow
 * cursor for the direction the next click would sort.
 */
#include "face/table/BalanceDelegate.h"

#include "face/table/BalanceCells.h"
#include "face/table/BalanceRoles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace sdm {
namespace {

// Both icons are square pixmaps with this side length in pixels, and paint uses this size to place
// them at the right edge of column 0.
constexpr int kIconSize = 11;

// A green circle with a white arrow: a query runs.
QPixmap drawRequestIcon()
{
    QPixmap p(kIconSize, kIconSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0, 110, 0), 1));
    g.setBrush(QColor(60, 180, 60));
    // The half-pixel offset and the size minus one keep the antialiased outline inside the pixmap.
    g.drawEllipse(QRectF(0.5, 0.5, kIconSize - 1, kIconSize - 1));
    g.setPen(QPen(Qt::white, 1.5));
    g.drawLine(QPointF(3, 5.5), QPointF(7.5, 5.5));
    g.drawLine(QPointF(5.5, 3.5), QPointF(7.5, 5.5));
    g.drawLine(QPointF(5.5, 7.5), QPointF(7.5, 5.5));
    return p;
}

// A red circle with a white cross: the last query failed.
QPixmap drawErrorIcon()
{
    QPixmap p(kIconSize, kIconSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(150, 0, 0), 1));
    g.setBrush(QColor(220, 40, 40));
    g.drawEllipse(QRectF(0.5, 0.5, kIconSize - 1, kIconSize - 1));
    g.setPen(QPen(Qt::white, 1.5));
    g.drawLine(QPointF(3.5, 3.5), QPointF(7.5, 7.5));
    g.drawLine(QPointF(7.5, 3.5), QPointF(3.5, 7.5));
    return p;
}

// A running state gives the request colour and an idle state the normal colour; every other value
// gives the error colour.
TColor stateColour(const TOptions &o, int state)
{
    if (state == RequestRunning)
        return o.bgRequestColor;
    return state == RequestIdle ? o.bgNormalColor : o.bgErrorColor;
}

} // namespace

BalanceDelegate::BalanceDelegate(const TOptions &options, QObject *parent)
    : QStyledItemDelegate(parent), m_options(options)
{
}

// Any state other than running gets the error icon. Each pixmap is drawn on the first call for it
// and then returned from the mutable member.
const QPixmap &BalanceDelegate::stateIcon(int state) const
{
    QPixmap &p = state == RequestRunning ? m_requestIcon : m_errorIcon;
    if (p.isNull())
        p = state == RequestRunning ? drawRequestIcon() : drawErrorIcon();
    return p;
}

void BalanceDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int state = index.data(RequestStateRole).toInt();
    // With m_selectedAccount at 0, no row is highlighted.
    const bool selected = m_selectedAccount != 0 && index.data(AccountRole).toInt() == m_selectedAccount;
    QColor back = selected ? toQColor(halfwayToWhite(stateColour(m_options, state)))
                           : index.data(Qt::BackgroundRole).value<QColor>();
    const QRect r = option.rect;
    // The save/restore pair brackets the font and pen changes below, so the view's later painting
    // is unaffected.
    painter->save();
    painter->fillRect(r, back);

    QFont font = option.font;
    const QVariant f = index.data(Qt::FontRole);
    // A font from the model, such as for bold cells, replaces the view's font.
    if (f.isValid())
        font = f.value<QFont>();
    painter->setFont(font);
    QColor fore = index.data(Qt::ForegroundRole).value<QColor>();
    // Column 0 text turns blue when the account has a description, overriding the model's
    // foreground colour.
    if (index.column() == 0 && index.data(HasDescriptionRole).toBool())
        fore = Qt::blue;
    painter->setPen(fore);
    const QString text = index.data().toString();
    const int align = index.data(Qt::TextAlignmentRole).toInt();
    // Right-aligned cells sit 2 pixels below the top and 3 pixels in from the right. All other
    // cells are vertically centred, 2 pixels in from the left.
    if (align & Qt::AlignRight)
        painter->drawText(r.adjusted(0, 2, -3, 0), Qt::AlignRight | Qt::AlignTop, text);
    else
        painter->drawText(r.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter, text);

    // The icon is right-aligned in the cell and vertically centred, then raised by one pixel: for
    // a 20-pixel row and the 11-pixel icon, its top is r.top() + 3.
    if (index.column() == 0 && state != RequestIdle && r.width() > 0) {
        const QPixmap &icon = stateIcon(state);
        painter->drawPixmap(r.right() - icon.width(), r.top() + (r.height() - icon.height()) / 2 - 1, icon);
    }
    // The found index is persistent, so it follows its cell when rows move. It only matches when
    // it comes from the same model as the indexes being painted.
    if (m_found.isValid() && m_found == index) {
        painter->setPen(QPen(Qt::red, 1));
        painter->setBrush(Qt::NoBrush);
        // Shrinking the rectangle by one pixel keeps the frame's right and bottom edges inside the
        // cell.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

namespace {

// These pixels at each end of a header section never show the sort cursor, which leaves them to
// the header's resize cursor.
constexpr int kResizeMargin = 10;

// An arrow cursor pointing down (the next click sorts descending) or up.
QCursor drawSortCursor(bool down)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::white, 1));
    g.setBrush(Qt::black);
    QPolygonF arrow;
    if (down)
        arrow << QPointF(6, 1) << QPointF(10, 1) << QPointF(10, 8) << QPointF(14, 8) << QPointF(8, 15) << QPointF(2, 8)
              << QPointF(6, 8);
    else
        arrow << QPointF(6, 15) << QPointF(10, 15) << QPointF(10, 8) << QPointF(14, 8) << QPointF(8, 1) << QPointF(2, 8)
              << QPointF(6, 8);
    g.drawPolygon(arrow);
    g.end();
    // The hot spot is the arrow's tip: bottom centre for the down arrow, top centre for the up
    // arrow.
    return QCursor(p, 8, down ? 15 : 1);
}

} // namespace

BalanceHeaderView::BalanceHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent), m_down(drawSortCursor(true)), m_up(drawSortCursor(false))
{
    // Mouse tracking on the viewport makes moves with no button held reach mouseMoveEvent.
    viewport()->setMouseTracking(true);
    setSectionsClickable(true);
    setHighlightSections(false);
}

void BalanceHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid() || !model())
        return;
    painter->save();
    painter->fillRect(rect, model()->headerData(logicalIndex, Qt::Horizontal, Qt::BackgroundRole).value<QColor>());
    QFont f = font();
    f.setBold(true);
    painter->setFont(f);
    painter->setPen(model()->headerData(logicalIndex, Qt::Horizontal, Qt::ForegroundRole).value<QColor>());
    painter->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      model()->headerData(logicalIndex, Qt::Horizontal).toString());
    // A black line along the top, plus grey lines on the right and bottom edges, separate the
    // sections.
    painter->setPen(Qt::black);
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->setPen(Qt::gray);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

} // namespace sdm

namespace sdm {

QCursor BalanceHeaderView::sortCursor(int logicalIndex) const
{
    // Only the section currently sorted ascending shows the down arrow, because its next click
    // sorts descending. Every other section, sorted or not, shows the up arrow.
    const bool ascending = logicalIndex == sortIndicatorSection() && sortIndicatorOrder() == Qt::AscendingOrder;
    return ascending ? m_down : m_up;
}

void BalanceHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    // The base class runs first so that resizing and section clicks keep working. While a button
    // is held, the cursor is left as it is.
    QHeaderView::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton)
        return;
    const int x = event->position().toPoint().x();
    const int c = logicalIndexAt(x);
    const int left = c < 0 ? 0 : sectionViewportPosition(c);
    // For a section starting at x 100 and 80 pixels wide, the sort cursor shows for x from 110 to
    // 170. Outside that range, and past the last section where c is -1, the cursor is unset.
    if (c < 0 || x < left + kResizeMargin || x > left + sectionSize(c) - kResizeMargin) {
        // The margins keep the header's own resize cursor.
        viewport()->unsetCursor();
        return;
    }
    viewport()->setCursor(sortCursor(c));
}

} // namespace sdm
