#include "face/table/BalanceSort.h"

#include "face/table/BalanceRoles.h"

#include <QDate>
#include <QTime>

namespace sdm {
namespace {

constexpr QChar kNbsp(0x00A0);

int digits(const QString &s, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = s.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// "dd.MM.yyyy" with an optional " hh:mm:ss" as seconds on one scale; false for anything
// else. Read by hand: a table sorts thousands of them, and no time zone is involved.
bool readDateTime(const QString &s, double *seconds)
{
    if ((s.size() != 10 && s.size() != 19) || s.at(2) != QLatin1Char('.') || s.at(5) != QLatin1Char('.'))
        return false;
    const QDate d(digits(s, 6, 4), digits(s, 3, 2), digits(s, 0, 2));
    if (!d.isValid())
        return false;
    int secs = 0;
    if (s.size() == 19) {
        if (s.at(10) != QLatin1Char(' ') || s.at(13) != QLatin1Char(':') || s.at(16) != QLatin1Char(':'))
            return false;
        const QTime t(digits(s, 11, 2), digits(s, 14, 2), digits(s, 17, 2));
        if (!t.isValid())
            return false;
        secs = t.msecsSinceStartOfDay() / 1000;
    }
    *seconds = double(d.toJulianDay()) * 86400.0 + secs;
    return true;
}

} // namespace

SortKey sortKeyOf(const QString &text)
{
    SortKey k;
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
    if (readDateTime(s, &k.number)) {
        k.kind = SortKey::DateTime;
        return k;
    }
    k.kind = SortKey::Text;
    return k;
}

int compareSortKeys(const SortKey &a, const SortKey &b)
{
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
    if (aEmpty || bEmpty) {
        if (aEmpty == bEmpty)
            return false;
        return aEmpty == (sortOrder() == Qt::DescendingOrder);
    }
    return compareSortKeys(a, b) < 0;
}

} // namespace sdm
