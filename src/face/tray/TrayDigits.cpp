/*
 * Decides what the tray icon shows and draws it. ChooseTrayAccount picks an account, TrayDigitsFor
 * turns that account's chosen value into text, colour and font, and CreateTextIcon renders the
 * text into a small transparent image; FittingFontSize shrinks the font when no size is set.
 * CurrentTrayDigits chains the account choice and the digits for the application context. Each
 * public step runs inside guarded under a named context, and fonts and painter are set up without
 * antialiasing.
 */
#include "face/tray/TrayDigits.h"

#include "app/AppContext.h"
#include "util/SdmError.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <limits>

namespace sdm {

namespace {

QFont fontFor(const TrayFont &f, int pointSize)
{
    QFont font(f.family);
    font.setBold(f.bold);
    font.setUnderline(f.underline);
    // Points at the 96 dots per inch of a small icon, so the picture is the same on every
    // screen; a mask has no half-covered pixels, so neither have the digits.
    font.setPixelSize(std::max(1, (pointSize * 96 + 36) / 72));
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferBitmap));
    return font;
}

bool fits(const QString &text, const TrayFont &f, int pointSize, QSize icon)
{
    const QFontMetrics fm(fontFor(f, pointSize));
    // Both the whole text's advance and the line height must fit.
    return fm.horizontalAdvance(text) <= icon.width() && fm.height() <= icon.height();
}

double valueOf(const TIssa &issa, TrayValue v)
{
    switch (v) {
    case TrayValue::Balance: return issa.Balance.toDouble();
    case TrayValue::SpendBalance: return issa.SpendBalance.toDouble();
    case TrayValue::Minutes: return issa.Minutes;
    case TrayValue::Internet: return issa.Internet;
    }
    // Only a value outside the enum reaches this and yields 0.
    return 0;
}

} // namespace

// Checked in this order, so if several options are set, Minutes wins over SpendBalance, and
// SpendBalance over Internet. With none set, the result is Balance.
TrayValue ChosenTrayValue(const TOptions &o)
{
    if (o.rbTrayShowMinutes)
        return TrayValue::Minutes;
    if (o.rbTrayShowSpendBalance)
        return TrayValue::SpendBalance;
    if (o.rbTrayShowInternet)
        return TrayValue::Internet;
    return TrayValue::Balance;
}

int ChooseTrayAccount(const PhoneSettings &phones, const IssaArray &issas, const TOptions &o)
{
    return guarded("TrayIcon.UpdateTrayIcon", [&] {
        // Index by TrayValue; the starting value is larger than any real one.
        double least[4];
        // Accounts are numbered from 1, so 0 in holder or shown means no account.
        int holder[4] = {0, 0, 0, 0};
        for (double &l : least)
            l = std::numeric_limits<double>::max();
        int shown = 0;
        for (int n = 1; n <= phones.PhoneCount(); ++n) {
            if (!phones.MonitorPhoneEnabled(n))
                continue;
            const TIssa &issa = issas[n];
            if (!phones.row(n).ExSetup.IgnoreForMinBalanceInTray) {
                for (TrayValue v :
                     {TrayValue::Balance, TrayValue::SpendBalance, TrayValue::Minutes, TrayValue::Internet}) {
                    const double x = valueOf(issa, v);
                    // For balances a zero is a real minimum; for Minutes and Internet a zero
                    // counts as no value. For example, minutes 0, 40 and 25 on accounts 1–3 give
                    // holder 3.
                    const bool zeroCounts = v == TrayValue::Balance || v == TrayValue::SpendBalance;
                    // Strictly smaller: a tie keeps the earlier account.
                    if ((zeroCounts || x != 0) && x < least[int(v)]) {
                        least[int(v)] = x;
                        holder[int(v)] = n;
                    }
                }
            }
            // Accounts after the first TrayShow account are never walked, not even for the
            // minimum.
            if (phones.row(n).TrayShow) {
                shown = n;
                break;
            }
        }
        // The minimum choice is checked after the walk, so it wins over TrayShow.
        if (o.rbTrayShowMinimal)
            return holder[int(ChosenTrayValue(o))];
        return shown;
    });
}

QString TrayNumberText(double value)
{
    char buf[64];
    // Exactly 10 and exactly -9 take "%.1f": 10 gives "10.0", which becomes "10".
    std::snprintf(buf, sizeof buf, (value > 10 || value < -9) ? "%.0f" : "%.1f", value);
    return QString::fromLatin1(buf).remove(QStringLiteral(".0"));
}

QColor ColorFromTColor(TColor c)
{
    const quint32 v = quint32(c);
    // The low byte is red, then green, then blue. For example, 0x00336699 gives red 0x99, green
    // 0x66 and blue 0x33.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

TrayDigits TrayDigitsFor(const TIssa &issa, const TOptions &o, bool alarm)
{
    return guarded("TrayIcon.ShowTrayIcon", [&] {
        const TrayValue which = ChosenTrayValue(o);
        double value = valueOf(issa, which);
        bool divided = false;
        // Minutes are never scaled. Other values beyond ±999 are shown in thousands and flagged by
        // underlining, so 12345 becomes 12.345 and is written "12".
        if (which != TrayValue::Minutes && (value > 999 || value < -999)) {
            value /= 1000;
            divided = true;
        }
        TrayDigits d;
        d.text = TrayNumberText(value);
        d.color = ColorFromTColor(alarm ? o.SelectColor : o.NormalColor);
        d.font.family = o.FontName;
        d.font.bold = o.FontBold;
        d.font.underline = divided;
        bool ok = false;
        const int size = o.FontSize.trimmed().toInt(&ok);
        // Auto size gives 0, so CreateTextIcon picks the size. An unparsable FontSize falls back
        // to 8, and a negative one becomes 0, which also means auto.
        d.font.pointSize = o.FontAutoSize ? 0 : (ok ? std::max(0, size) : 8);
        return d;
    });
}

TrayDigits CurrentTrayDigits(const AppContext &ctx) { return CurrentTrayDigits(ctx, ctx.options); }

TrayDigits CurrentTrayDigits(const AppContext &ctx, const TOptions &options)
{
    const int n = ChooseTrayAccount(ctx.phones, ctx.issas, options);
    // With no account the text stays empty and the default icon is kept.
    if (n == 0)
        return {};
    const bool alarm = ctx.phones.NeedMarkBalance(n, ctx.issas[n], GlobalMarks(options));
    return TrayDigitsFor(ctx.issas[n], options, alarm);
}

int FittingFontSize(const QString &text, const TrayFont &font, QSize icon)
{
    return guarded("CreateIcon.GetFontSize", [&] {
        // Counting down returns the largest fitting size; 0 means that not even 1 point fits.
        for (int size = 15; size > 0; --size) {
            if (fits(text, font, size, icon))
                return size;
        }
        return 0;
    });
}

QImage CreateTextIcon(const QString &text, const QColor &color, const TrayFont &font, QSize size)
{
    return guarded("CreateIcon.CreateTextIcon", [&] {
        QString shown = text;
        int pointSize = font.pointSize;
        if (pointSize == 0) {
            pointSize = FittingFontSize(shown, font, size);
            // Below 6 points, including 0, the number would be unreadable, so "---" is drawn at
            // whatever size fits it.
            if (pointSize < 6) {
                shown = QStringLiteral("---");
                pointSize = FittingFontSize(shown, font, size);
            }
        }
        const QFont f = fontFor(font, pointSize);
        const QFontMetrics fm(f);
        // The text is centred using integer halves. For example, a 16x16 icon with advance 13 and
        // height 11 gives x = 8-6 = 2 and y = 8+1-5 = 4; the baseline then goes at y plus the
        // ascent, because drawText takes a baseline.
        const int x = size.width() / 2 - fm.horizontalAdvance(shown) / 2;
        const int y = size.height() / 2 + 1 - fm.height() / 2;

        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing, false);
        p.setFont(f);
        // The alpha is dropped so the digits are fully opaque whatever colour is passed.
        p.setPen(QColor(color.red(), color.green(), color.blue()));
        p.drawText(x, y + fm.ascent(), shown);
        p.end();
        return image;
    });
}

} // namespace sdm
