#pragma once
// A balloon that explains something on screen: a shaped, never-activated, topmost window
// with a pointer toward a point, an icon, a bold title and a text. It comes into view with
// an animation and closes itself after a set time or on a click. `BalloonControl` holds the
// settings of the next balloon and shows it.

#include "face/PointerShape.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace sdm {

// Where the balloon lies relative to its point (the ordinal is the stored value).
enum BalloonPosition { blnArrowTopLeft, blnArrowTopRight, blnArrowBottomLeft, blnArrowBottomRight };
enum BalloonType { blnInfo, blnError, blnWarning };
enum BalloonAnimation {
    baNone,
    baBlend,
    baCenter,
    baSlideLeftToRight,
    baSlideRightToLeft,
    baSlideTopToBottom,
    baSlideBottomToTop,
    baWipeLeftToRight,
    baWipeRightToLeft,
    baWipeTopToBottom,
    baWipeBottomToTop,
};

PointerPlacement placementOf(BalloonPosition position);

// One moment of an appearing animation: how far the window stands off its final place and
// which part of it (window coordinates) is visible. `progress` runs from 0 to 1.
struct RevealStep
{
    QPoint offset;
    QRect visible;
};
RevealStep revealAt(BalloonAnimation animation, QSize size, qreal progress);

class Balloon : public QWidget
{
    Q_OBJECT
public:
    explicit Balloon(QWidget *parent = nullptr);

    // Lays the balloon out, places its tip on `point` and shows it; the timer closes it after
    // `duration` ms (0: never).
    void ShowBalloon(QPoint point, BalloonPosition position, BalloonType type, const QString &title,
                     const QString &text, BalloonAnimation animation, int speed, int duration);

    // Balloons shown and not yet closed.
    static QList<Balloon *> openBalloons();

    bool isClosed() const { return m_closed; }
    const QTimer &closeTimer() const { return m_timer; }
    PointerPlacement placement() const { return m_placement; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void animate(BalloonAnimation animation, int speed);
    void applyReveal(BalloonAnimation animation, qreal progress);

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QTimer m_timer;
    PointerPlacement m_placement = PointerPlacement::BottomRight;
    QRegion m_shape;
    QPoint m_finalPos;
    QPointer<QVariantAnimation> m_animation;
    bool m_closed = false;
};

// The settings of the next balloon, as the owning window sets them.
class BalloonControl
{
public:
    QStringList Text; // joined with line breaks and trimmed
    QString Title;
    int PixelCoordinateX = 0;
    int PixelCoordinateY = 0;
    BalloonPosition Position = blnArrowTopLeft;
    sdm::BalloonType BalloonType = blnInfo;
    BalloonAnimation AnimationType = baBlend;
    int AnimationSpeed = 300; // ms
    int Duration = 0;         // ms; 0: the balloon stays until clicked or closed

    // A new balloon with these settings; it deletes itself when closed.
    Balloon *Show() const;
    // Closes every open balloon; returns how many.
    static int CloseAll();
};

} // namespace sdm
