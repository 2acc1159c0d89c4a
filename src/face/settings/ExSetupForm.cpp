/*
 * Converts one account's extended settings between the stored record and the texts and choices of
 * its dialog, and provides helpers that the dialog and the account table share. ExSetupFormOf
 * fills the form from a record. ApplyExSetupForm writes the form into a copy of the record that it
 * receives by value, so any field the form does not hold keeps its value. The character filter,
 * the group-list helpers and the button picture do not depend on the two conversions.
 */
#include "face/settings/ExSetupForm.h"

#include "face/table/BalanceCells.h"

#include <QPainter>
#include <algorithm>

namespace sdm {

namespace {

const char *const kPicturePlain = "ExSetupPhone";
const char *const kPictureSet = "ExSetupPhone1";

// Fifteen significant digits, so a threshold of 0.1 shows as "0.1" and not with the binary
// rounding tail that 17 digits would show.
QString numberText(double x) { return QString::number(x, 'g', 15); }

// A decimal text the way the edits allow it to be typed, or pasted with a comma.
bool toDecimal(const QString &text, double *value)
{
    bool ok = false;
    // Commas become points before parsing, so "1,5" and " 1.5 " both give 1.5. When parsing fails,
    // *value is left untouched.
    const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

// Returns the fallback for text that does not parse, such as "" or "abc". ApplyExSetupForm passes
// 0 for the threshold and 1 for the constant.
double decimalOr(const QString &text, double fallback)
{
    double v = fallback;
    return toDecimal(text, &v) ? v : fallback;
}

// Any text that is not a whole number, such as "12a" or "1.5", gives 0 and never a partial value.
int integerOrZero(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

ExSetupForm ExSetupFormOf(const TExSetupPhone &ex)
{
    ExSetupForm f;
    // A record value beyond ShowInternet is shown as ShowBalance, so the form never holds an index
    // that the four choices lack.
    f.showInBallon = ex.ShowInBallon <= ShowInternet ? int(ex.ShowInBallon) : int(ShowBalance);
    f.ignoreAutoRequest = ex.IgnoreAutoRequest;
    f.ignoreZerroIsError = ex.IgnoreZerroIsError;
    f.ignoreForTotalSumm = ex.IgnoreForTotalSumm;
    f.ignoreForMinBalanceInTray = ex.IgnoreForMinBalanceInTray;
    f.pauseBeforeRequest = QString::number(ex.PauseBeforeRequest);
    f.individual = ex.Individual;
    f.balanceLessThen = numberText(ex.BalanceLessThen);
    f.turnOffLessThen = QString::number(ex.TurnOffLessThen);
    f.group = ex.Indication;
    f.groupColor = ex.IndicColor;
    f.description = descriptionText(ex.PhoneDescription);
    f.individAverage = ex.IndividAverage;
    f.calcAverageDays = ex.CalcAverageDays;
    f.averageDays = QString::number(ex.AverageDays);
    f.calcAverageBegin = ex.CalcAverageBegin;
    f.averageBegin = QString::number(ex.AverageBegin);
    f.balanceNotChangedMoreThen = QString::number(ex.BalanceNotChangedMoreThen);
    f.multDiv = ex.MultDiv;
    // The record's operation is limited to the four entries of the operation list, 0..3.
    f.mdOperation = std::clamp(ex.mdOperation, 0, 3);
    f.mdConstant = numberText(ex.mdConstant);
    return f;
}

TExSetupPhone ApplyExSetupForm(const ExSetupForm &f, TExSetupPhone ex)
{
    // Clamped to 0..3, so a form index out of range, such as -1, still stores one of the four
    // display kinds.
    ex.ShowInBallon = quint8(std::clamp(f.showInBallon, 0, 3));
    ex.IgnoreAutoRequest = f.ignoreAutoRequest;
    ex.IgnoreZerroIsError = f.ignoreZerroIsError;
    ex.IgnoreForTotalSumm = f.ignoreForTotalSumm;
    ex.IgnoreForMinBalanceInTray = f.ignoreForMinBalanceInTray;
    ex.PauseBeforeRequest = integerOrZero(f.pauseBeforeRequest);
    ex.Individual = f.individual;
    ex.BalanceLessThen = decimalOr(f.balanceLessThen, 0);
    ex.TurnOffLessThen = integerOrZero(f.turnOffLessThen);
    // Trimmed so that " Home " and "Home" are one group, the same way AddGroupName trims.
    ex.Indication = f.group.trimmed();
    ex.IndicColor = f.groupColor;
    ex.PhoneDescription = StoredDescription(f.description);
    ex.IndividAverage = f.individAverage;
    ex.CalcAverageDays = f.calcAverageDays;
    ex.AverageDays = integerOrZero(f.averageDays);
    ex.CalcAverageBegin = f.calcAverageBegin;
    ex.AverageBegin = integerOrZero(f.averageBegin);
    const int unchanged = integerOrZero(f.balanceNotChangedMoreThen);
    // Values outside 0..65535 do not fit the 16-bit field and are stored as 0; "70000" and "-5"
    // both give 0.
    ex.BalanceNotChangedMoreThen = unchanged >= 0 && unchanged <= 0xFFFF ? quint16(unchanged) : 0;
    ex.MultDiv = f.multDiv;
    ex.mdOperation = std::clamp(f.mdOperation, 0, 3);
    // A constant that does not parse becomes 1, so an empty edit stores 1.
    ex.mdConstant = decimalOr(f.mdConstant, 1);
    return ex;
}

QString StoredDescription(const QString &shown)
{
    QString s = shown;
    // A CRLF pair is collapsed before single CRs become LF, so "a\r\nb\rc" becomes "a\nb\nc" and
    // then "a#13#10b#13#10c". In the reverse order one CRLF would turn into two breaks.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s.replace(QLatin1Char('\n'), QLatin1String("#13#10"));
}

QChar FilterTypedChar(NumberKeys keys, QChar c)
{
    // Control characters and DEL pass, so Backspace, Delete and editing shortcuts keep working in
    // the edits.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isDigit())
        return c;
    if (keys == NumberKeys::Decimal) {
        if (c == QLatin1Char('-') || c == QLatin1Char('.'))
            return c;
        if (c == QLatin1Char(','))
            return QLatin1Char('.');
    }
    // The null QChar tells the caller to drop the keystroke.
    return QChar();
}

bool HasExSetup(const TExSetupPhone &ex)
{
    // Only these fields count. Thresholds, the group colour and the averaging day settings, when
    // set on their own, leave the plain picture.
    return ex.Individual || !ex.PhoneDescription.isEmpty() || !ex.Indication.isEmpty() || ex.IndividAverage
           || ex.MultDiv || ex.IgnoreAutoRequest || ex.IgnoreZerroIsError || ex.IgnoreForTotalSumm
           || ex.IgnoreForMinBalanceInTray || ex.ShowInBallon != ShowBalance || ex.BalanceNotChangedMoreThen != 0
           || ex.PauseBeforeRequest != 0;
}

QString ExSetupPictureName(const TExSetupPhone &ex)
{
    return QString::fromLatin1(HasExSetup(ex) ? kPictureSet : kPicturePlain);
}

QImage ExSetupPicture(const QString &name, int size)
{
    // Any name other than the two pictures gives a null image, which callers can test with isNull.
    const bool set = name == QLatin1String(kPictureSet);
    if (!set && name != QLatin1String(kPicturePlain))
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // Three dots, as on a button that opens more settings; orange on a light disc once set.
    if (set) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0xE0, 0xA0));
        // The disc is inset by half a pixel so that its antialiased edge stays inside the image.
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    }
    p.setBrush(set ? QColor(0xE0, 0x60, 0x00) : QColor(0x60, 0x60, 0x60));
    p.setPen(Qt::NoPen);
    // At the default size of 16, each dot has radius 1.6 and the centres sit at x 4, 8 and 12 on
    // the middle row. The radius never drops below one pixel.
    const qreal r = std::max(1.0, s / 10);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(s * (0.25 + 0.25 * i), s / 2), r, r);
    return image;
}

QStringList GroupNamesOf(const PhoneSettings &phones)
{
    QStringList names;
    // Rows are numbered from 1, so the loop includes PhoneCount.
    for (int n = 1; n <= phones.PhoneCount(); ++n)
        AddGroupName(names, phones.row(n).ExSetup.Indication);
    return names;
}

void AddGroupName(QStringList &names, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    const auto lessThan = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    // lower_bound uses the same case-insensitive order, so names must already be sorted by it. An
    // equal name in any letter case then sits exactly at this position.
    const auto at = std::lower_bound(names.begin(), names.end(), trimmed, lessThan);
    // With ["alpha", "Gamma"], adding "ALPHA" finds "alpha" and is skipped, while "beta" is
    // inserted at index 1. The first spelling seen is the one kept.
    if (at != names.end() && sameName(*at, trimmed))
        return;
    names.insert(at, trimmed);
}

} // namespace sdm
