/*
 * Computes a balloon's pointer corner and the geometry of each step of its appearing animation,
 * and shows the balloon as a floating window cut to a pointer shape. ShowBalloon lays out the
 * labels, sizes the window, takes the region from PointerShape as its mask and moves the tip onto
 * the point. animate then drives applyReveal, which changes the window's opacity or narrows the
 * mask and shifts the window. The close timer, a click or CloseAll closes the balloon: closeEvent
 * marks it closed and stops the timer and any animation, and WA_DeleteOnClose deletes it later.
 */
#include "face/tray/Balloon.h"

#include "face/FloatingWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVariantAnimation>

#include <algorithm>

namespace sdm {

namespace {

constexpr int kIconLeft = 10;
constexpr int kIconTop = 10;
constexpr int kIconSize = 16;
constexpr int kTitleLeft = 34;
constexpr int kTitleTop = 12;
constexpr int kTextLeft = 10;
constexpr int kPointerRoom = 20; // content moves down by this much when the pointer is on top

// blnInfo and any value outside the enum get the information icon.
QStyle::StandardPixmap iconOf(BalloonType type)
{
    switch (type) {
    case blnError: return QStyle::SP_MessageBoxCritical;
    case blnWarning: return QStyle::SP_MessageBoxWarning;
    case blnInfo: break;
    }
    return QStyle::SP_MessageBoxInformation;
}

} // namespace

// blnArrowTopLeft and any stored value outside the enum fall through to BottomRight.
PointerPlacement placementOf(BalloonPosition position)
{
    switch (position) {
    case blnArrowTopRight: return PointerPlacement::BottomLeft;
    case blnArrowBottomLeft: return PointerPlacement::TopLeft;
    case blnArrowBottomRight: return PointerPlacement::TopRight;
    case blnArrowTopLeft: break;
    }
    return PointerPlacement::BottomRight;
}

// Example: w=100, h=40, progress 0.25 give vw=25 and vh=10, so baCenter shows QRect(37,15,25,10)
// and baWipeRightToLeft shows columns 75..99.
RevealStep revealAt(BalloonAnimation animation, QSize size, qreal progress)
{
    const int w = size.width();
    const int h = size.height();
    const qreal t = std::clamp<qreal>(progress, 0, 1);
    // Never an empty part: an empty mask would show the whole window.
    const int vw = std::max(1, qRound(w * t));
    const int vh = std::max(1, qRound(h * t));
    // By default there is no offset and the whole window shows; baNone and baBlend keep this.
    RevealStep s{QPoint(0, 0), QRect(0, 0, w, h)};
    switch (animation) {
    case baNone:
    case baBlend: break;
    case baCenter: s.visible = QRect((w - vw) / 2, (h - vh) / 2, vw, vh); break;
    case baWipeLeftToRight: s.visible = QRect(0, 0, vw, h); break;
    case baWipeRightToLeft: s.visible = QRect(w - vw, 0, vw, h); break;
    case baWipeTopToBottom: s.visible = QRect(0, 0, w, vh); break;
    case baWipeBottomToTop: s.visible = QRect(0, h - vh, w, vh); break;
    // A slide moves the window in from the named side while only the part that has crossed
    // its final edge shows, so the content travels and the final outline stays put.
    case baSlideLeftToRight:
        // With w=100 at progress 0.25 the window stands 75 px left of its final place and its
        // columns 75..99 show, so on screen they cover the first 25 columns of the final outline.
        s.offset = QPoint(-(w - vw), 0);
        s.visible = QRect(w - vw, 0, vw, h);
        break;
    case baSlideRightToLeft:
        s.offset = QPoint(w - vw, 0);
        s.visible = QRect(0, 0, vw, h);
        break;
    case baSlideTopToBottom:
        s.offset = QPoint(0, -(h - vh));
        s.visible = QRect(0, h - vh, w, vh);
        break;
    case baSlideBottomToTop:
        s.offset = QPoint(0, h - vh);
        s.visible = QRect(0, 0, w, vh);
        break;
    }
    return s;
}

Balloon::Balloon(QWidget *parent) : QWidget(parent, kFloatingWindowFlags)
{
    setObjectName(QStringLiteral("Balloon"));
    KeepFloatingOnTop(this);
    // Closing therefore also schedules deletion, which CloseAll relies on.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f = font();
    f.setFamily(QStringLiteral("Tahoma"));
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("imIcon"));
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lblText"));
    for (QLabel *label : {m_icon, m_title, m_text}) {
        // Plain text, so markup in a title or message shows literally.
        label->setTextFormat(Qt::PlainText);
        // A click anywhere on the balloon closes it, the labels included.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Single shot: the timer closes the balloon once, and ShowBalloon starts it only for a
    // positive duration.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::close);
}

void Balloon::ShowBalloon(QPoint point, BalloonPosition position, BalloonType type, const QString &title,
                          const QString &text, BalloonAnimation animation, int speed, int duration)
{
    m_placement = placementOf(position);
    // With the pointer on top, the icon and title move 20 px down to leave room for it.
    const int shift = PointerShape::pointerOnTop(m_placement) ? kPointerRoom : 0;

    m_title->setText(title);
    m_title->adjustSize();
    m_title->move(kTitleLeft, kTitleTop + shift);
    m_icon->move(kIconLeft, kIconTop + shift);
    m_icon->setPixmap(style()->standardIcon(iconOf(type)).pixmap(kIconSize, kIconSize));
    m_text->setText(text);
    m_text->adjustSize();
    // The text starts 8 px below the title; the +1 is there because bottom() is inclusive.
    m_text->move(kTextLeft, m_title->geometry().bottom() + 1 + 8);

    const int textBottom = m_text->geometry().bottom() + 1;
    // Below the text there are 10 px when the pointer is on top, and 30 px otherwise, which leaves
    // room for a pointer at the bottom.
    const int height = textBottom + (shift ? 10 : 30);
    // Width: the right edge of the wider label plus a 10 px margin. For example, a title ending at
    // 120 and a text ending at 90 give 131.
    const int width = std::max(m_title->geometry().right(), m_text->geometry().right()) + 1 + 10;
    const QSize size(width, height);
    setFixedSize(size);
    // paintEvent frames the same region, so the drawn outline matches the window's outline.
    m_shape = PointerShape::region(size, m_placement);
    setMask(m_shape);
    // applyReveal moves the window relative to m_finalPos at each animation step.
    m_finalPos = PointerShape::topLeftFor(point, size, m_placement);
    move(m_finalPos);

    // The window is hidden first, so that animate's first reveal step is applied before the window
    // reappears.
    hide();
    // speed is the animation's length in ms. With baNone or a speed of 0 or less, the final state
    // shows at once.
    if (animation != baNone && speed > 0)
        animate(animation, speed);
    show(); // and on top: KeepFloatingOnTop
    update();
    if (duration > 0) {
        m_timer.setInterval(duration);
        m_timer.start();
    }
}

void Balloon::animate(BalloonAnimation animation, int speed)
{
    // The animation is a child of the balloon. DeleteWhenStopped deletes it when it ends or when
    // closeEvent stops it, and the QPointer then reads null.
    auto *anim = new QVariantAnimation(this);
    anim->setDuration(speed);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    connect(anim, &QVariantAnimation::valueChanged, this,
            [this, animation](const QVariant &v) { applyReveal(animation, v.toReal()); });
    m_animation = anim;
    // Step 0 is applied before start so that the first frame shown is the smallest part rather
    // than the full outline.
    applyReveal(animation, 0);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void Balloon::applyReveal(BalloonAnimation animation, qreal progress)
{
    // Blend only fades the window in and leaves the mask and position alone.
    if (animation == baBlend) {
        setWindowOpacity(progress);
        return;
    }
    // The window keeps its final size and shape throughout; only the visible part of the
    // shape and the offset change, so the pointer is never drawn out of shape.
    const RevealStep s = revealAt(animation, size(), progress);
    setMask(m_shape.intersected(s.visible));
    move(m_finalPos + s.offset);
}

QList<Balloon *> Balloon::openBalloons()
{
    // Balloons are found among the top-level widgets. A closed balloon that is still waiting for
    // deletion is skipped through m_closed.
    QList<Balloon *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *b = qobject_cast<Balloon *>(w);
        if (b && !b->m_closed && b->isVisible())
            out.append(b);
    }
    return out;
}

void Balloon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // The window colour fills everything, and then only the clipped outline is painted black.
    p.setClipRegion(PointerShape::frame(m_shape));
    p.fillRect(rect(), Qt::black);
}

void Balloon::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    close();
}

void Balloon::closeEvent(QCloseEvent *event)
{
    // m_closed is set at once, before the deferred deletion, so openBalloons stops listing this
    // balloon; stopping the timer and the animation keeps them from acting on a closing window.
    m_closed = true;
    m_timer.stop();
    if (m_animation)
        m_animation->stop();
    event->accept();
}

Balloon *BalloonControl::Show() const
{
    // The balloon has no parent, so it is a top-level widget that openBalloons can find.
    auto *balloon = new Balloon;
    balloon->ShowBalloon(QPoint(PixelCoordinateX, PixelCoordinateY), Position, BalloonType, Title,
                         Text.join(QLatin1Char('\n')).trimmed(), AnimationType, AnimationSpeed, Duration);
    return balloon;
}

int BalloonControl::CloseAll()
{
    // Closing hides each balloon at once; each deletes itself on the next turn of the event
    // loop, so nothing here waits for it.
    int closed = 0;
    for (Balloon *b : Balloon::openBalloons()) {
        // closeEvent always accepts, so close() succeeds for each balloon listed.
        if (b->close())
            ++closed;
    }
    return closed;
}

} // namespace sdm
