/*
 * Carries out the rule-driven line walk that the page parsers describe as data. WalkLines splits
 * the text into lines and, for each walked line, tries every rule in list order: the anchor must
 * occur on the line, an IfUnset rule is skipped once its field holds a value, and the optional
 * extra condition must hold before the rule's read is applied. The reads are built by makeRead,
 * which binds a member pointer, a line offset, the marker forms and a conversion into two
 * closures: apply reads line i + offset through TLinesAt, and isSet compares the field with its
 * type's default. PickForm and ValueClosed choose the marker form for a line and refuse a value
 * whose end may have been cut off.
 */
#include "parsers/BalanceParser_LineWalk.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_PageList_Shared.h"

#include <QRegularExpression>
#include <type_traits>

namespace sdm::linewalk {

namespace {

bool contains(const QString &line, const QString &form, Qt::CaseSensitivity cs)
{
    if (cs == Qt::CaseSensitive)
        return line.contains(form, Qt::CaseSensitive);
    // The case-insensitive test goes through PosNoCase; a result greater than 0 counts as found.
    return PosNoCase(form, line) > 0;
}

bool matches(const QString &line, const TForms &forms, Qt::CaseSensitivity cs)
{
    // True as soon as any one form of the anchor occurs on the line. An empty form list never
    // matches, so a rule with no anchor never fires.
    for (const QString &form : forms) {
        if (contains(line, form, cs))
            return true;
    }
    return false;
}

// A number read to the end of a line is read only from a line that a line break ends; a text
// may be cut.
template <typename Value, typename Convert>
TRead makeRead(Value TIssa::*field, int offset, const TForms &before, const TForms &after, Convert convert)
{
    TRead r;
    // Only a numeric field refuses a value read to the line's end (no `after` marker) on a line
    // that no line break ends, since the digits may continue past the cut. A text is taken even
    // then.
    constexpr bool number = !std::is_same_v<Value, QString>;
    r.apply = [field, offset, before, after, convert](const TLinesAt &at, TIssa &issa) {
        const QString &line = at.line(offset);
        const QString b = PickForm(line, before);
        const QString a = PickForm(line, after);
        if (!ValueClosed(line, b, a) || (number && a.isEmpty() && !at.ended(offset)))
            return;
        issa.*field = convert(line, b, a);
    };
    // The field's default value (empty text, 0, Money()) counts as unset, so a value that really
    // is 0 lets an IfUnset rule fire again on a later match.
    r.isSet = [field](const TIssa &issa) { return issa.*field != Value(); };
    return r;
}

} // namespace

QString PickForm(const QString &line, const TForms &forms)
{
    for (const QString &form : forms) {
        if (PosNoCase(form, line) > 0)
            return form;
    }
    // An empty list gives an empty form, which the readers take as "no marker".
    return forms.value(0);
}

bool ValueClosed(const QString &line, const QString &before, const QString &after)
{
    if (pagelist::MarkersFound(line, before, after))
        return true;
    // The fallback holds only when `after` starts a tag and neither marker is itself a tag.
    if (!after.startsWith(QLatin1Char('<')) || IsTag(before) || IsTag(after))
        return false;
    // An empty `before` puts the value at the line's start, so the search for '<' begins at 0.
    // With `before` "Баланс:" (7 characters) found at index 5, a '<' at index 12 or later closes
    // the value.
    const qsizetype b = before.isEmpty() ? 0 : line.indexOf(before, 0, Qt::CaseInsensitive);
    return b >= 0 && line.indexOf(QLatin1Char('<'), b + before.size()) >= 0;
}

bool TextAfter(const QString &line, const QString &before, QString *text)
{
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    // A tag marker would vanish if tags were stripped first, so it is looked for in the raw line.
    // Any other marker is looked for in the tag-free, entity-decoded text, as it is displayed.
    const bool raw = IsTag(before);
    QString work = raw ? line : HtmlToStr(QString(line).remove(tag));
    if (!before.isEmpty()) {
        const qsizetype at = work.indexOf(before, 0, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        work = work.mid(at + before.size());
    }
    *text = raw ? HtmlToStr(work.remove(tag)) : work;
    return true;
}

const QString &TLinesAt::line(int k) const
{
    // The static empty string lets line() return a reference even for an index outside the list,
    // whether from a negative offset or from one past the last line.
    static const QString empty;
    const qsizetype at = m_index + k;
    return at >= 0 && at < m_lines.size() ? m_lines.at(at) : empty;
}

TRead Text(QString TIssa::*field, int offset, const TForms &before, const TForms &after)
{
    return makeRead(field, offset, before, after, [](const QString &line, const QString &b, const QString &a) {
        return GetStringParam(line, b, a, QString());
    });
}

TRead Amount(Money TIssa::*field, int offset, const TForms &before, const TForms &after)
{
    return makeRead(field, offset, before, after, [](const QString &line, const QString &b, const QString &a) {
        return GetSingleParam(line, b, a, 0);
    });
}

TRead LeadingAmount(Money TIssa::*field, int offset, const TForms &before)
{
    TRead r;
    r.apply = [field, offset, before](const TLinesAt &at, TIssa &issa) {
        const QString &line = at.line(offset);
        QString text;
        if (!TextAfter(line, PickForm(line, before), &text))
            return;
        Money value;
        // The third argument tells LeadingMoney that the line may be cut. A result of 0 or less
        // stores zero Money, so a line with no leading sum overwrites an older value.
        issa.*field = LeadingMoney(text, &value, !at.ended(offset)) > 0 ? value : Money();
    };
    // This read judges set by isZero, so a zero sum counts as unset.
    r.isSet = [field](const TIssa &issa) { return !(issa.*field).isZero(); };
    return r;
}

TRead Number(double TIssa::*field, int offset, const TForms &before, const TForms &after)
{
    return makeRead(field, offset, before, after, [](const QString &line, const QString &b, const QString &a) {
        return GetSingleParam(line, b, a, 0).toDouble();
    });
}

TRead Integer(qint32 TIssa::*field, int offset, const TForms &before, const TForms &after)
{
    return makeRead(field, offset, before, after, [](const QString &line, const QString &b, const QString &a) {
        return qint32(GetIntegerParam(line, b, a, 0));
    });
}

void WalkLines(const QString &text, const std::vector<TRule> &rules, TIssa &issa)
{
    const QStringList lines = SplitLinesForWalk(text);
    // The last kLineWalkPadding entries of the split are never walked as anchor lines. Reads with
    // an offset below an anchor near the end can still reach them through TLinesAt.
    const qsizetype count = lines.size() - kLineWalkPadding;
    const bool lastEnded = text.isEmpty() || text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
    // An empty text, or one ending in CR or LF, has no cut line (-1). Otherwise the last walked
    // line, count - 1, is marked as possibly cut.
    const qsizetype cut = lastEnded ? -1 : count - 1;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &line = lines.at(i);
        const TLinesAt at(lines, i, cut);
        // Rules run in list order on the same line, so a later rule already sees the fields that
        // an earlier rule set from this line.
        for (const TRule &rule : rules) {
            if (!matches(line, rule.anchor, rule.cs))
                continue;
            // IfUnset relies on isSet. A read without an isSet is applied on every match, just
            // like Always.
            if (rule.when == When::IfUnset && rule.read.isSet && rule.read.isSet(issa))
                continue;
            if (rule.also && !rule.also(at))
                continue;
            rule.read.apply(at, issa);
        }
    }
}

} // namespace sdm::linewalk
