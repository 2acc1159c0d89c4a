/*
 * Orders balance-table cells by their content. Each text becomes a key of kind Empty, Number,
 * DateTime or Text, and the proxy compares keys. It takes a precomputed key from SortKeyRole when
 * the model supplies one, and it keeps empty cells at the bottom in both directions.
 */
#include "face/BalanceSort.h"

#include "face/BalanceRoles.h"

#include <QDateTime>

namespace sdm {
namespace {

constexpr QChar kNbsp(0x00A0);

bool looksLikeDateTime(const QString &s)
{
    // "dd.MM.yyyy" with an optional " hh:mm:ss": checked by shape first, as most texts are not.
    return (s.size() == 10 || s.size() == 19) && s.at(2) == QLatin1Char('.') && s.at(5) == QLatin1Char('.');
}

} // namespace

SortKey sortKeyOf(const QString &text)
{
    SortKey k;
    // No-break spaces are removed before parsing, so "1234.5" grouped with a U+00A0 after the
    // first digit still reads as the number 1234.5.
    QString s = text;
    s.remove(kNbsp);
    s = s.trimmed();
    if (s.isEmpty())
        return k;
    k.folded = s.toCaseFolded();
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (ok) {
        k.kind = SortKey::Number;
        k.number = v;
        return k;
    }
    if (looksLikeDateTime(s)) {
        const QDateTime dt = s.size() == 19
                                 ? QDateTime::fromString(s, QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                                 : QDateTime(QDate::fromString(s, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
        // Dates become milliseconds since the epoch, so two dates compare as numbers; text of the
        // right shape that is no valid date falls through to Text.
        if (dt.isValid()) {
            k.kind = SortKey::DateTime;
            k.number = double(dt.toMSecsSinceEpoch());
            return k;
        }
    }
    k.kind = SortKey::Text;
    return k;
}

int compareSortKeys(const SortKey &a, const SortKey &b)
{
    // Only keys of the same numeric kind compare by value; mixed kinds, such as a number against a
    // date, fall back to the case-folded text.
    if (a.kind == b.kind && (a.kind == SortKey::Number || a.kind == SortKey::DateTime))
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    return a.folded.compare(b.folded);
}

int compareCellTexts(const QString &a, const QString &b) { return compareSortKeys(sortKeyOf(a), sortKeyOf(b)); }

BalanceSortProxy::BalanceSortProxy(QObject *parent) : QSortFilterProxyModel(parent) {}

bool BalanceSortProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant lv = left.data(SortKeyRole);
    const SortKey a = lv.isValid() ? lv.value<SortKey>() : sortKeyOf(left.data().toString());
    const QVariant rv = right.data(SortKeyRole);
    const SortKey b = rv.isValid() ? rv.value<SortKey>() : sortKeyOf(right.data().toString());
    // Qt sorts descending by asking lessThan(right, left); an empty cell is "greatest" going
    // up and "least" going down, so it ends up last either way.
    const bool aEmpty = a.kind == SortKey::Empty;
    const bool bEmpty = b.kind == SortKey::Empty;
    // Ascending: lessThan(empty, x) is false and lessThan(x, empty) is true, so the empty cell
    // sorts after x.
    if (aEmpty || bEmpty) {
        if (aEmpty == bEmpty)
            return false;
        return aEmpty == (sortOrder() == Qt::DescendingOrder);
    }
    return compareSortKeys(a, b) < 0;
}

} // namespace sdm
