#pragma once
// The regular-expression dialect the page parsers are written in, on top of
// QRegularExpression:
//  - case-sensitive, "." also matches line breaks, "^"/"$" only at the ends of the input
//    unless the multi-line modifier is switched on;
//  - inline modifier groups at the start ("(?i)", "(?s)", "(?-s)", "(?i-s)") as written;
//  - with "." not matching line breaks, CR and LF both count as line breaks, so
//    "(?-s)Баланс: (.*)" never captures the CR of a CR LF page;
//  - lazy quantifiers, counted group repetition, "\d \D \s", bracket classes (where "|" is an
//    ordinary character), alternation and numbered groups;
//  - case-insensitive matching folds Cyrillic letters.
// A match that would need an unbounded amount of backtracking (hostile or garbage input of
// megabytes) gives up and counts as no match instead of hanging the program.

#include <QRegularExpression>
#include <QString>

namespace sdm {

class RegExpr
{
public:
    RegExpr() = default;
    // Throws SdmError when the expression does not compile.
    explicit RegExpr(const QString &expression);

    void setExpression(const QString &expression);
    const QString &expression() const { return m_expression; }

    // Switching the modifier keeps the expression and forgets the current match.
    void setModifierM(bool multiLine);
    bool modifierM() const { return m_multiLine; }

    // Finds the first match in the input; the input is kept for execNext().
    bool exec(const QString &input);
    // Finds the next match after the previous one (one character further after an empty match).
    bool execNext();

    bool hasMatch() const { return m_match.hasMatch(); }
    // Group n of the current match (0 is the whole match); empty when there is no such group.
    QString match(int n) const;
    // 0-based position of group n in the input, -1 when the group did not take part.
    int matchPos(int n) const;
    int matchLen(int n) const;
    // Number of groups of the expression.
    int subExprMatchCount() const;

    // The QRegularExpression pattern an expression of the dialect becomes.
    static QString translate(const QString &expression, bool multiLine);

private:
    void compile();
    bool matchFrom(qsizetype offset);

    QString m_expression;
    bool m_multiLine = false;
    QRegularExpression m_re;
    QString m_input;
    QRegularExpressionMatch m_match;
};

// Group `group` of the first match of `expression` in `input`. Returns false (and leaves
// `captured` alone) when the expression does not match.
bool RegExFind(const QString &expression, const QString &input, QString *captured, int group = 1);
// Group 1 of the first match, or an empty text.
QString RegExGroup1(const QString &expression, const QString &input);

} // namespace sdm
