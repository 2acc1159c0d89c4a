/*
 * Text helpers for request procedures that run without the browser. They encode values into
 * name=value pairs, cut a site address out of a log-in address, strip fold marks from an XML view,
 * and use regular expressions to pull keys, times, tokens and balances out of answer text. Each
 * function stands alone. The only state they share is the compiled static patterns, which are
 * built on first use.
 */
#include "query/ProcedureText.h"

#include "parsers/BalanceParser_Common.h"
#include "util/TextConv.h"

#include <QRegularExpression>
#include <QUrl>

namespace sdm {

QString FormValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        // The percent sign is encoded too, so input that is already encoded, such as "a%20b",
        // comes out as "a%2520b" and decodes back to the same text.
        case '%': out += QStringLiteral("%25"); break;
        case '&': out += QStringLiteral("%26"); break;
        case '+': out += QStringLiteral("%2B"); break;
        case '=': out += QStringLiteral("%3D"); break;
        case '#': out += QStringLiteral("%23"); break;
        case ';': out += QStringLiteral("%3B"); break;
        case ' ': out += QStringLiteral("%20"); break;
        default: out += c;
        }
    }
    return out;
}

QString SiteUpToMark(const QString &url, const QString &mark)
{
    const int at = mark.isEmpty() ? -1 : url.indexOf(mark, 0, Qt::CaseInsensitive);
    QString site;
    if (at >= 0) {
        site = url.left(at + mark.size());
    } else {
        const QUrl u(url);
        site = u.scheme() + QStringLiteral("://") + u.authority();
    }
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

QString DropTwoCharsPerLine(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QStringView mark = QStringView(line).left(2);
        // A line loses its first two characters only when they are exactly one of the three marks,
        // so "-x" or a one-character line stays whole.
        if (mark == u"- " || mark == u"+ " || mark == u"  ")
            line.remove(0, 2);
    }
    return lines.join(QLatin1Char('\n'));
}

bool FindMgfCsrf(const QString &html, QString *value)
{
    // The lazy group stops at the first double quote after the key, so the value can never contain
    // one. Only the first "CSRF" occurrence counts.
    static const QRegularExpression re(QStringLiteral("\"CSRF\":\"(.*?)\""),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(html);
    if (!m.hasMatch())
        return false;
    *value = m.captured(1);
    return true;
}

bool FindMgfServerTime(const QString &html, qint64 *value)
{
    static const QRegularExpression re(QStringLiteral("var SERVER_TIME\\s*?=\\s*?(\\d+)"));
    const QRegularExpressionMatch m = re.match(html);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const qint64 t = strToInt64(m.captured(1), &ok);
    // If the digits fail to convert, the function reports not found and leaves *value untouched.
    if (!ok)
        return false;
    *value = t;
    return true;
}

QString MtsAssistantBase(const QString &url, const QString &pattern, const QString &defaultBase, bool *found)
{
    const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
    // An invalid pattern is treated as no match, so the default base is returned and *found is
    // false.
    const QRegularExpressionMatch m = re.isValid() ? re.match(url) : QRegularExpressionMatch();
    *found = m.hasMatch();
    return *found ? m.captured(0) : defaultBase;
}

QString BeeToken(const QString &answer)
{
    static const QRegularExpression re(QStringLiteral("\"token\":\"(.*?)\""),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re.match(answer).captured(1);
}

Money BeeBalance(const QString &answer)
{
    static const QRegularExpression re(QStringLiteral("\"balance\":(.*?),"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(answer);
    // Without a match the result is kNoNumber as a whole amount. A match that is not a number is
    // left to StrToCurrNorm, with kNoNumber as its default.
    if (!m.hasMatch())
        return Money::fromRaw(qint64(kNoNumber) * 10000);
    return StrToCurrNorm(m.captured(1), kNoNumber);
}

QString BeeAmountText(Money amount) { return floatToStr(amount.toDouble()); }

} // namespace sdm
