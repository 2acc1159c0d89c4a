/*
 * Shows the tray hint: a shaped, topmost window with the program's icon and name as its title, and
 * below it either account lines from TrayHintLines or a status message. SetInfoTrayTip and
 * setStatusText store the content and pick the mode, and they redraw only a hint that is already
 * visible. ShowAtPoint lays out for the mode, chooses the pointer placement against the screen,
 * masks the window to the PointerShape region and moves it into place. A one-second timer hides
 * the hint once the cursor leaves a small square around the point; a click or a move over the hint
 * hides it too, and setAllowed(false) hides it and blocks further showing.
 */
#include "face/tray/TrayHint.h"

#include "face/FloatingWindow.h"

#include "app/AppContext.h"
#include "util/Version.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace sdm {

namespace {

constexpr int kTitleLeft = 30;
constexpr int kPictureLeft = 8;
constexpr int kStatusLeft = 10;
// With the pointer on top, the title starts 20 px lower to leave room for it.
constexpr int kTitleTopPointerTop = 25;
constexpr int kTitleTopPointerBottom = 5;
// The cursor may stray this far from where the hint was shown before the hint goes.
constexpr int kLeaveHalfSquare = 8;

QRect screenAreaOf(QPoint point, bool available)
{
    // Falls back to the primary screen when no screen holds the point, and to an empty rectangle
    // when there is no screen at all; the available geometry leaves out areas reserved by the
    // desktop.
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    return available ? screen->availableGeometry() : screen->geometry();
}

} // namespace

TrayHint::TrayHint(AppContext &ctx, QWidget *parent) : QWidget(parent, kFloatingWindowFlags), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TrayHint"));
    KeepFloatingOnTop(this);
    // Tracking delivers moves without a pressed button, so mouseMoveEvent hides the hint as soon
    // as the cursor crosses it.
    setMouseTracking(true);
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);

    m_titlePicture = new QLabel(this);
    m_titlePicture->setObjectName(QStringLiteral("imTitle"));
    QIcon icon = QApplication::windowIcon();
    // Without an application icon, the style's computer icon stands in.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    m_titlePicture->setPixmap(icon.pixmap(16, 16));
    m_titlePicture->setFixedSize(16, 16);

    m_title = makeLabel(QStringLiteral("lblTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    QPalette titlePal = m_title->palette();
    titlePal.setColor(QPalette::WindowText, QColor(0x80, 0, 0)); // maroon
    m_title->setPalette(titlePal);
    m_title->setText(m_ctx.programName + QLatin1Char(' ') + QLatin1String(kProgramVersion));

    m_text = makeLabel(QStringLiteral("lblText"));

    // The cursor is checked only once a second, so the hint can stay up to a second after the
    // cursor has left.
    m_leaveTimer.setInterval(1000);
    connect(&m_leaveTimer, &QTimer::timeout, this, &TrayHint::checkCursor);
}

QLabel *TrayHint::makeLabel(const QString &objectName)
{
    auto *label = new QLabel(this);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    // Clicks and moves over a label belong to the hint, which hides on them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Labels start hidden, and each layout shows only those it uses.
    label->hide();
    return label;
}

TrayHint::LineLabels &TrayHint::lineLabels(int i)
{
    // Label groups are made as needed and kept for later shows, named from 1; asking for index 2
    // when none exist builds groups 1 to 3.
    while (int(m_lineLabels.size()) <= i) {
        const QString n = QString::number(m_lineLabels.size() + 1);
        LineLabels l;
        l.alias = makeLabel(QStringLiteral("lblAlias_") + n);
        l.colon = makeLabel(QStringLiteral("lblBreak_") + n);
        l.colon->setText(QStringLiteral(":"));
        l.value = makeLabel(QStringLiteral("lblBalance_") + n);
        QFont bold = l.value->font();
        bold.setBold(true);
        l.value->setFont(bold);
        l.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l.colon2 = makeLabel(QStringLiteral("lblBreak2_") + n);
        l.colon2->setText(QStringLiteral(":"));
        l.kind = makeLabel(QStringLiteral("lblType_") + n);
        m_lineLabels.push_back(l);
    }
    return m_lineLabels[size_t(i)];
}

void TrayHint::hideLineLabels()
{
    // Hides every group, so that lines from an earlier, longer list do not linger.
    for (const LineLabels &l : m_lineLabels) {
        l.alias->hide();
        l.colon->hide();
        l.value->hide();
        l.colon2->hide();
        l.kind->hide();
    }
}

void TrayHint::SetInfoTrayTip()
{
    m_lines = TrayHintLines(m_ctx.phones, m_ctx.issas, m_ctx.options);
    m_mode = LinesMode;
    refreshIfShown();
}

void TrayHint::setStatusText(const QString &text)
{
    m_statusText = text;
    m_mode = StatusMode;
    refreshIfShown();
}

void TrayHint::refreshIfShown()
{
    // The hint is redrawn at the point where it was last shown.
    if (isVisible())
        showHint(m_point);
}

void TrayHint::placeTitle(int top)
{
    m_titlePicture->move(kPictureLeft, top);
    m_title->adjustSize();
    m_title->move(kTitleLeft, top);
    m_titlePicture->show();
    m_title->show();
}

// Works in two passes: the first sets the texts and measures the widest name and value, and the
// second places the columns. The height depends on the pointer's side and the side depends on the
// size, so the placement is chosen from the pointer-at-bottom height and the rows are then placed
// for the placement chosen.
QSize TrayHint::layoutLines(QPoint point)
{
    m_text->hide();
    hideLineLabels();
    placeTitle(kTitleTopPointerBottom);

    // Lines stop at the option's count or at the first empty value, whichever comes first.
    const int count = std::min<int>(int(m_lines.size()), TrayHintLineCount(m_ctx.options));
    int widestName = 0;
    int widestValue = 0;
    int shown = 0;
    for (; shown < count && !m_lines[size_t(shown)].Value.isEmpty(); ++shown) {
        const TPhoneInfo &line = m_lines[size_t(shown)];
        LineLabels &l = lineLabels(shown);
        l.alias->setText(line.Name.trimmed());
        l.alias->adjustSize();
        l.value->setText(line.Value.trimmed());
        l.value->adjustSize();
        QPalette pal = l.value->palette();
        pal.setColor(QPalette::WindowText, colorFromTColor(line.Color));
        l.value->setPalette(pal);
        l.colon->adjustSize();
        widestName = std::max(widestName, l.alias->width());
        widestValue = std::max(widestValue, l.value->width());
        // Kind 0 means the line has no type column.
        if (line.Kind != 0) {
            l.kind->setText(TrayHintKindText(line.Kind));
            l.kind->adjustSize();
            l.colon2->adjustSize();
        }
    }

    const TrayHintColumns cols = TrayHintColumnsFor(widestName, widestValue);
    int right = 0;
    for (int i = 0; i < shown; ++i) {
        const LineLabels &l = m_lineLabels[size_t(i)];
        // Only x is set here; the second pass below sets y.
        l.alias->move(cols.name, l.alias->y());
        l.colon->move(cols.colon, l.colon->y());
        // All value labels share the widest width, so their right-aligned numbers line up.
        l.value->resize(widestValue, l.value->height());
        l.value->move(cols.value, l.value->y());
        right = std::max(right, l.value->geometry().right() + 1);
        if (m_lines[size_t(i)].Kind != 0) {
            l.colon2->move(cols.colon2, l.colon2->y());
            l.kind->move(cols.kind, l.kind->y());
            right = std::max(right, l.kind->geometry().right() + 1);
        }
    }
    // The width is a 20 px margin past the title or past the furthest column end, whichever is
    // further right.
    const int width = std::max(m_title->geometry().right() + 1 + 20, right + 20);

    auto heightFor = [&](bool pointerOnTop) {
        const int titleTop = pointerOnTop ? kTitleTopPointerTop : kTitleTopPointerBottom;
        int top = titleTop + std::max(m_title->height(), m_titlePicture->height()) + 5;
        for (int i = 0; i < shown; ++i)
            top += m_lineLabels[size_t(i)].alias->height();
        // 20 px below the lines with the pointer on top, and 40 px otherwise, which leaves room
        // for the pointer.
        return top + (pointerOnTop ? 20 : 40);
    };
    // Placement is tried against the available area with the pointer-at-bottom height.
    m_placement = PointerShape::placementFor(point, QSize(width, heightFor(false)), screenAreaOf(point, true));
    const bool onTop = PointerShape::pointerOnTop(m_placement);

    const int titleTop = onTop ? kTitleTopPointerTop : kTitleTopPointerBottom;
    placeTitle(titleTop);
    int top = titleTop + std::max(m_title->height(), m_titlePicture->height()) + 5;
    for (int i = 0; i < shown; ++i) {
        const LineLabels &l = m_lineLabels[size_t(i)];
        std::vector<QLabel *> labels{l.alias, l.colon, l.value};
        if (m_lines[size_t(i)].Kind != 0)
            labels.insert(labels.end(), {l.colon2, l.kind});
        for (QLabel *label : labels) {
            label->move(label->x(), top);
            label->show();
        }
        top += l.alias->height();
    }
    return QSize(width, heightFor(onTop));
}

QSize TrayHint::layoutStatus(QPoint point)
{
    hideLineLabels();
    // The cycle ends its message with CR LF; the label breaks lines on LF only.
    m_text->setText(QString(m_statusText).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    m_text->adjustSize();

    // sizeFor moves the title and text as a side effect, so its second call leaves them placed for
    // the final placement.
    auto sizeFor = [&](bool pointerOnTop) {
        const int titleTop = pointerOnTop ? kTitleTopPointerTop : kTitleTopPointerBottom;
        placeTitle(titleTop);
        m_text->move(kStatusLeft, titleTop + std::max(m_title->height(), m_titlePicture->height()) + 5);
        const int right = std::max(m_title->geometry().right(), m_text->geometry().right()) + 1;
        // The margins are 8 px on the right and 25 px at the bottom for either placement.
        return QSize(right + 8, m_text->geometry().bottom() + 1 + 25);
    };
    m_placement = PointerShape::placementFor(point, sizeFor(false), screenAreaOf(point, true));
    const QSize size = sizeFor(PointerShape::pointerOnTop(m_placement));
    m_text->show();
    return size;
}

void TrayHint::showHint(QPoint point)
{
    m_point = point;
    const QSize size = m_mode == LinesMode ? layoutLines(point) : layoutStatus(point);
    m_shape = PointerShape::region(size, m_placement);
    setFixedSize(size);
    setMask(m_shape);
    // The window is placed against the whole screen geometry, while the placement was chosen
    // against the available area.
    move(PointerShape::placedRect(point, size, m_placement, screenAreaOf(point, false)).topLeft());
    show(); // and on top: KeepFloatingOnTop
    update();
}

void TrayHint::ShowAtPoint(QPoint point)
{
    if (!m_allowed)
        return;
    // A negative coordinate is replaced by the cursor position.
    if (point.x() < 0 || point.y() < 0)
        point = QCursor::pos();
    showHint(point);
    // Starting a running timer restarts it, so each show gets a full second before the first
    // check.
    m_leaveTimer.start();
}

void TrayHint::ShowAnyAtMousePosition() { ShowAtPoint(QCursor::pos()); }

void TrayHint::HideHint()
{
    m_leaveTimer.stop();
    hide();
    // With the mask cleared and the shape empty, paintEvent skips the frame until the next
    // showHint.
    clearMask();
    m_shape = QRegion();
}

void TrayHint::setAllowed(bool allowed)
{
    m_allowed = allowed;
    if (!allowed)
        HideHint();
}

void TrayHint::checkCursor()
{
    // The square is 16x16 and centred on m_point; for example, point (500,300) covers x 492..507
    // and y 292..307.
    const QRect square(m_point - QPoint(kLeaveHalfSquare, kLeaveHalfSquare),
                       QSize(2 * kLeaveHalfSquare, 2 * kLeaveHalfSquare));
    if (!square.contains(QCursor::pos()))
        HideHint();
}

void TrayHint::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // After HideHint the shape is empty and there is no outline to draw.
    if (!m_shape.isEmpty()) {
        p.setClipRegion(PointerShape::frame(m_shape));
        p.fillRect(rect(), Qt::black);
    }
}

void TrayHint::mousePressEvent(QMouseEvent *event)
{
    // The event is accepted so that a click on the hint goes no further; the hint then hides.
    event->accept();
    HideHint();
}

void TrayHint::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    HideHint();
}

} // namespace sdm
