/*
 * Guarded reads over kept pages. Each read first asks MarkersFound whether both markers occur, in
 * the same text GetStringParam would search, and only then hands the work to the common reader;
 * otherwise it gives the caller's default. HavePages writes the log-in error into the record when
 * too few pages were kept. The position-based reads use PosNoCase, which counts from 1 and gives 0
 * for no match.
 */
#include "parsers/BalanceParser_PageList_Shared.h"

#include "parsers/BalanceParser_Common.h"

namespace sdm {
namespace pagelist {

namespace {

const char kTooFewPages[] = "Ошибка при запросе баланса. Проверьте номер телефона и ПИН-код";

} // namespace

// The markers as GetStringParam finds them: in the raw text when one is a tag, else in the
// tag-free text.
bool MarkersFound(const QString &text, const QString &before, const QString &after)
{
    const QString work = (IsTag(before) || IsTag(after)) ? text : RemoveTags(text);
    qsizetype from = 0;
    if (!before.isEmpty()) {
        const qsizetype a = work.indexOf(before, 0, Qt::CaseInsensitive);
        if (a < 0)
            return false;
        // `after` is looked for only past the end of `before`, so an after-marker that occurs only
        // earlier does not count: in "x</b> Баланс: 5" with markers "Баланс:" and "</b>" the
        // result is false.
        from = a + before.size();
    }
    return after.isEmpty() || work.indexOf(after, from, Qt::CaseInsensitive) >= 0;
}

bool HavePages(const QStringList &pages, int needed, TIssa &issa)
{
    if (pages.size() >= needed)
        return true;
    issa.ErrorMsg = QString::fromUtf8(kTooFewPages);
    issa.RequestState = RequestFailedUser;
    return false;
}

QString StringBetween(const QString &text, const QString &before, const QString &after)
{
    return MarkersFound(text, before, after) ? GetStringParam(text, before, after, QString()) : QString();
}

Money AmountBetween(const QString &text, const QString &before, const QString &after, double def)
{
    return MarkersFound(text, before, after) ? GetSingleParam(text, before, after, def) : MoneyFromDouble(def);
}

Money LeadingAmountAfter(const QString &text, const QString &before)
{
    const int p = PosNoCase(before, text);
    if (p == 0)
        return Money();
    // p counts from 1, so p - 1 + before.size() is the index just past the marker: " <b>" found at
    // p = 10 (index 9) makes the rest start at index 13.
    const QString rest = text.mid(p - 1 + before.size());
    Money value;
    // When LeadingMoney reports nothing read, the result is 0 rather than whatever it may have
    // left in `value`.
    return LeadingMoney(rest, &value, true) > 0 ? value : Money();
}

int IntegerBetween(const QString &text, const QString &before, const QString &after, int def)
{
    return MarkersFound(text, before, after) ? GetIntegerParam(text, before, after, def) : def;
}

QString BetweenClosed(const QString &text, const QString &before, const QString &after)
{
    const int p = PosNoCase(before, text);
    // With `before` missing (p == 0) the rest starts at index before.size(), the place GetBetween
    // would start from under its own rule.
    const QString rest = text.mid((p == 0 ? 1 : p) + before.size() - 1);
    if (!after.isEmpty() && PosNoCase(after, rest) == 0)
        return QString();
    return GetBetween(text, before, after, QString());
}

bool ClosedAfter(const QString &line, const QString &anchor)
{
    const qsizetype a = line.indexOf(anchor, 0, Qt::CaseInsensitive);
    // Only a closing tag after the anchor counts; one earlier on the line does not.
    const qsizetype close = a < 0 ? -1 : line.indexOf(QLatin1String("</"), a + anchor.size());
    // ... and the line does not end inside a tag.
    return close >= 0 && line.lastIndexOf(QLatin1Char('>')) > line.lastIndexOf(QLatin1Char('<'));
}

} // namespace pagelist
} // namespace sdm
