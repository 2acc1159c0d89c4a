#pragma once
// Sorting of the balance table: the comparison of two cell texts (numbers by value,
// date-times by time, anything else as text without case) and the proxy model that
// sorts by it. Empty cells go last whichever the direction.

#include <QSortFilterProxyModel>
#include <QString>

namespace sdm {

// A cell text read once for comparing.
struct SortKey
{
    enum Kind : quint8 { Empty, Number, DateTime, Text };
    Kind kind = Empty;
    double number = 0; // Number: the value; DateTime: seconds on a day count
    QString folded;    // Text: case-folded, without non-breaking spaces
};

SortKey sortKeyOf(const QString &text);
// <0, 0, >0. Two numbers compare by value, two date-times by time, anything else as text.
// Empty counts as text here; the proxy puts it last.
int compareSortKeys(const SortKey &a, const SortKey &b);
int compareCellTexts(const QString &a, const QString &b);

// Sorts by the SortKeyRole of the source model (a SortKey), or by the display texts
// when the source gives none.
class BalanceSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit BalanceSortProxy(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

} // namespace sdm

Q_DECLARE_METATYPE(sdm::SortKey)
