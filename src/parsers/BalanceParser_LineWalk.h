#pragma once
// The line walk as data: a parser lists its anchors, and for every line of the page each
// anchor in turn is tested; a match reads one value from the anchor's line or from a fixed
// number of lines below it into one field of the record.
//
// Pages written by older browsers and by the current one differ in quoting and letter case
// (<SPAN id=x> against <span id="x">): an anchor or a marker may therefore come in several
// forms, the old one first.

#include "accounts/Issa.h"
#include "util/Money.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace sdm::linewalk {

// The forms of one anchor or marker, the old browser's first. Empty: no marker.
using TForms = QStringList;

// The form of a marker to read with on this line: the first form the line contains
// (ignoring case), else the first form.
QString PickForm(const QString &line, const TForms &forms);

// Whether a read of the line between the two markers sees the value whole: both markers are
// found as GetStringParam looks for them, or `after` is the start of a tag (looked for in the
// tag-free line, where it never occurs) and a tag follows `before` on the line. A missing
// marker would read from the line's start or to its end: on a line cut short that is part of
// a number, on another design some other text.
bool ValueClosed(const QString &line, const QString &before, const QString &after);

// The text after `before` on the line with every tag dropped and the entities decoded
// (HtmlToStr); `before` is looked for as GetStringParam looks for it, in the raw line when it is
// a tag, else in the tag-free one. An empty `before` gives the whole line; false when it is
// missing. Unlike GetStringParam's, the text before a tag stays: "<b>-12,5</b> руб." gives
// "-12,5 руб.".
bool TextAfter(const QString &line, const QString &before, QString *text);

// The lines around the line an anchor matched.
class TLinesAt
{
public:
    // `cut`: the index of the text's last line when no line break ends it (the page may have
    // been cut inside it), else -1.
    TLinesAt(const QStringList &lines, qsizetype index, qsizetype cut = -1) : m_lines(lines), m_index(index), m_cut(cut)
    {
    }
    // Line i + k; empty past the end.
    const QString &line(int k) const;
    // Whether line i + k ends in a line break: a value read to its end is then whole.
    bool ended(int k) const { return m_index + k != m_cut; }
    // i, counted from 0.
    qsizetype index() const { return m_index; }

private:
    const QStringList &m_lines;
    qsizetype m_index;
    qsizetype m_cut;
};

// A read into one field. isSet tells whether the field already holds a value; reads that
// decide for themselves leave it empty.
struct TRead
{
    std::function<void(const TLinesAt &, TIssa &)> apply;
    std::function<bool(const TIssa &)> isSet;
};

// GetStringParam / GetSingleParam / GetIntegerParam of line i + offset into the field.
TRead Text(QString TIssa::*field, int offset, const TForms &before = {}, const TForms &after = {});
TRead Amount(Money TIssa::*field, int offset, const TForms &before = {}, const TForms &after = {});
TRead Number(double TIssa::*field, int offset, const TForms &before = {}, const TForms &after = {});
TRead Integer(qint32 TIssa::*field, int offset, const TForms &before = {}, const TForms &after = {});
// The sum that starts TextAfter(`before`) on line i + offset, whatever words follow it
// (LeadingMoney): "1 234,56 руб." gives 1234.56 where a read up to the first blank
// would give 1. On a line that no line break ends the number must be followed by more than
// what could belong to it; a line that starts with no sum gives 0.
TRead LeadingAmount(Money TIssa::*field, int offset, const TForms &before = {});

// Always: every match overwrites (the last one wins). IfUnset: only while the field is
// empty or zero (the first value wins).
enum class When { Always, IfUnset };

struct TRule
{
    TForms anchor;
    TRead read;
    When when = When::Always;
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    // A further condition on the lines around the match; none when empty.
    std::function<bool(const TLinesAt &)> also = {};
};

// Walks the lines of text (split at CR LF, LF or CR) and applies the rules to the record.
void WalkLines(const QString &text, const std::vector<TRule> &rules, TIssa &issa);

} // namespace sdm::linewalk
