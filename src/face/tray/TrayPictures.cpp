/*
 * Draws the tray pictures with QPainter at run time. A phone shape is shared by the default icon
 * and the animation frames, and a gradient strip carrying the program name serves the menu.
 * TrayPicture maps resource names to these drawing functions.
 */
#include "face/tray/TrayPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace sdm {

namespace {

const QColor kBody(0x2F, 0x4F, 0x6F);
const QColor kScreen(0xB8, 0xE0, 0xF0);

// All measures are fractions of r, so the same phone scales to any rectangle: a body, a screen in
// the upper half and a white button near the bottom.
void drawPhone(QPainter &p, const QRectF &r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBody);
    p.drawRoundedRect(r, r.width() * 0.2, r.width() * 0.2);
    p.setBrush(kScreen);
    const qreal m = r.width() * 0.18;
    p.drawRect(QRectF(r.left() + m, r.top() + r.height() * 0.14, r.width() - 2 * m, r.height() * 0.5));
    p.setBrush(Qt::white);
    const qreal d = r.width() * 0.22;
    p.drawEllipse(QPointF(r.center().x(), r.bottom() - r.height() * 0.15), d / 2, d / 2);
}

QImage blank(int size)
{
    // The image is transparent premultiplied ARGB, so the tray background shows through everywhere
    // outside the drawn shapes.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QImage DefaultTrayImage(int size)
{
    QImage image = blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The rectangle starts at 0.28 of the width and is 0.44 wide, which centres the phone
    // horizontally.
    drawPhone(p, QRectF(s * 0.28, s * 0.05, s * 0.44, s * 0.9));
    return image;
}

QImage AnimationFrameImage(int frame, int size)
{
    // Negative frames are normalised too: -1 becomes 9, and 13 becomes 3.
    frame = ((frame % kAnimationFrames) + kAnimationFrames) % kAnimationFrames;
    QImage image = blank(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    drawPhone(p, QRectF(s * 0.34, s * 0.22, s * 0.32, s * 0.56));
    // A quarter arc that moves a tenth of a turn each frame.
    QPen pen(QColor(0x2E, 0x9E, 0x44), std::max(1.5, s / 8));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Insetting by half the pen width plus half a pixel keeps the stroke inside the image. At size
    // 16 the pen is 2 wide and the inset is 1.5.
    const qreal inset = pen.widthF() / 2 + 0.5;
    // Qt angles are in sixteenths of a degree. The negative span runs 100 degrees clockwise from
    // 90 − 36·frame, so frame 2 starts at 18 degrees.
    p.drawArc(QRectF(inset, inset, s - 2 * inset, s - 2 * inset), (90 - frame * 36) * 16, -100 * 16);
    return image;
}

QImage MenuStripImage(const QString &programName, int height)
{
    QImage image(kMenuStripWidth, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(0x9F, 0xC5, 0xE8));
    g.setColorAt(1, QColor(0x1F, 0x4E, 0x79));
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // At the 22-pixel strip width, the text is 14 pixels high.
    font.setPixelSize(kMenuStripWidth - 8);
    p.setFont(font);
    p.setPen(Qt::white);
    // Bottom to top, starting near the bottom, where the menu shows the strip.
    p.translate(kMenuStripWidth - 5, height - 8);
    // After the origin is moved near the bottom and the painter turns −90 degrees, text drawn at
    // (0,0) runs upward.
    p.rotate(-90);
    p.drawText(0, 0, programName);
    return image;
}

QImage TrayPicture(const QString &name, const QString &programName)
{
    if (name == QLatin1String("tray_icon_Mobile"))
        return DefaultTrayImage();
    if (name == QLatin1String("LeftMenu_Saldomir"))
        return MenuStripImage(programName);
    static const QString kFrame = QStringLiteral("AniTray_");
    if (name.startsWith(kFrame)) {
        bool ok = false;
        const int frame = name.mid(kFrame.size()).toInt(&ok);
        // The length check allows exactly one digit, so "AniTray_01" and "AniTray_10" both give a
        // null image.
        if (ok && frame >= 0 && frame < kAnimationFrames && name.size() == kFrame.size() + 1)
            return AnimationFrameImage(frame);
    }
    return QImage();
}

} // namespace sdm
