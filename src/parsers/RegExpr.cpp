#include "parsers/RegExpr.h"

#include "util/SdmError.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace sdm {

namespace {

// "(?m", "(?im", "(?sm-i" ...: the expression switches multi-line on by itself.
bool switchesMultiLineOn(const QString &expression)
{
    static const QRegularExpression re(QStringLiteral("\\(\\?[a-zA-Z]*m"));
    return re.match(expression).hasMatch();
}

// Parsers run the same few expressions over and over; compile each once.
QRegularExpression compiled(const QString &expression, bool multiLine)
{
    static QMutex mutex;
    static QHash<QString, QRegularExpression> cache;
    const QString key = (multiLine ? QLatin1Char('m') : QLatin1Char('-')) + expression;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    if (multiLine)
        options |= QRegularExpression::MultilineOption;
    QRegularExpression re(RegExpr::translate(expression, multiLine), options);
    if (!re.isValid()) {
        throw SdmError(QStringLiteral("Ошибка в регулярном выражении \"%1\": %2 (позиция %3)")
                           .arg(expression, re.errorString())
                           .arg(re.patternErrorOffset()));
    }
    re.optimize();
    if (cache.size() >= 512) // user-defined expressions are unbounded in number
        cache.clear();
    cache.insert(key, re);
    return re;
}

} // namespace

QString RegExpr::translate(const QString &expression, bool multiLine)
{
    // CR, LF and CR LF all end a line, for "." without (?s) and for "^"/"$" in multi-line mode.
    QString out = QStringLiteral("(*ANYCRLF)");
    out.reserve(expression.size() + 16);
    // PCRE's "$" also matches before a final line break; the dialect's only at the very end.
    const bool endOnlyDollar = !multiLine && !switchesMultiLineOn(expression);
    bool inClass = false;
    bool classStart = false; // right after "[" or "[^": a "]" here is an ordinary character
    const qsizetype n = expression.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = expression.at(i);
        if (c == QLatin1Char('\\')) {
            out += c;
            if (i + 1 < n)
                out += expression.at(++i);
            classStart = false;
            continue;
        }
        if (inClass) {
            out += c;
            if (classStart && c == QLatin1Char('^') && expression.at(i - 1) == QLatin1Char('['))
                continue; // "[^" : still at the start of the class
            if (c == QLatin1Char(']') && !classStart)
                inClass = false;
            classStart = false;
            continue;
        }
        if (c == QLatin1Char('[')) {
            inClass = true;
            classStart = true;
            out += c;
            continue;
        }
        if (c == QLatin1Char('$') && endOnlyDollar) {
            out += QStringLiteral("\\z");
            continue;
        }
        out += c;
    }
    return out;
}

RegExpr::RegExpr(const QString &expression) { setExpression(expression); }

void RegExpr::setExpression(const QString &expression)
{
    m_expression = expression;
    compile();
}

void RegExpr::setModifierM(bool multiLine)
{
    if (m_multiLine == multiLine)
        return;
    m_multiLine = multiLine;
    if (!m_expression.isNull())
        compile();
}

void RegExpr::compile()
{
    m_match = QRegularExpressionMatch();
    m_re = compiled(m_expression, m_multiLine);
}

bool RegExpr::matchFrom(qsizetype offset)
{
    // A match that runs into PCRE's backtracking limit reports no match.
    m_match = m_re.match(m_input, offset);
    return m_match.hasMatch();
}

bool RegExpr::exec(const QString &input)
{
    m_input = input;
    return matchFrom(0);
}

bool RegExpr::execNext()
{
    if (!m_match.hasMatch())
        return false;
    qsizetype offset = m_match.capturedEnd(0);
    if (m_match.capturedLength(0) == 0)
        ++offset;
    if (offset > m_input.size()) {
        m_match = QRegularExpressionMatch();
        return false;
    }
    return matchFrom(offset);
}

QString RegExpr::match(int n) const
{
    if (!m_match.hasMatch())
        return QString();
    return m_match.captured(n);
}

int RegExpr::matchPos(int n) const
{
    if (!m_match.hasMatch())
        return -1;
    return int(m_match.capturedStart(n));
}

int RegExpr::matchLen(int n) const
{
    if (!m_match.hasMatch() || m_match.capturedStart(n) < 0)
        return 0;
    return int(m_match.capturedLength(n));
}

int RegExpr::subExprMatchCount() const { return m_re.captureCount(); }

bool RegExFind(const QString &expression, const QString &input, QString *captured, int group)
{
    RegExpr re(expression);
    if (!re.exec(input))
        return false;
    *captured = re.match(group);
    return true;
}

QString RegExGroup1(const QString &expression, const QString &input)
{
    QString value;
    RegExFind(expression, input, &value);
    return value;
}

} // namespace sdm
