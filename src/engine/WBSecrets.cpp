/*
 * Builds a regular expression that finds a secret in any of its escaped, entity or percent-encoded
 * spellings, and replaces every match with the mask. Each character of the secret becomes its own
 * alternation group, and the groups are concatenated in order.
 */
#include "engine/WBSecrets.h"

#include "util/Cp1251.h"

#include <QStringList>

namespace sdm {

const QString kMaskedSecret = QStringLiteral("**********");

namespace {

// Gives one case-insensitive group of %XX triplets for the character's bytes, so a hex letter in
// either case matches.
QString percentBytes(const QByteArray &bytes)
{
    QString out = QStringLiteral("(?i:");
    for (const char b : bytes)
        out += QStringLiteral("%%1").arg(uchar(b), 2, 16, QLatin1Char('0'));
    return out + QLatin1Char(')');
}

// Every form one character of the secret can take in a logged text.
QString charPattern(QChar c)
{
    const QString s(c);
    QStringList alts{QRegularExpression::escape(s)};
    switch (c.unicode()) {
    case '\\':
    case '"':
    case '\'':
        alts << QRegularExpression::escape(QStringLiteral("\\") + s);
        break;
    case ' ':
        alts << QStringLiteral("\\+");
        break;
    default:
        break;
    }
    if (c == QLatin1Char('&'))
        alts << QStringLiteral("&amp;") << QStringLiteral("&#38;");
    if (c == QLatin1Char('"'))
        alts << QStringLiteral("&quot;") << QStringLiteral("&#34;");
    if (c == QLatin1Char('\''))
        alts << QStringLiteral("&#39;") << QStringLiteral("(?i:&#x27;)") << QStringLiteral("&apos;");
    if (c == QLatin1Char('<'))
        alts << QStringLiteral("&lt;");
    if (c == QLatin1Char('>'))
        alts << QStringLiteral("&gt;");
    // For the secret "a b" the middle group accepts a blank, "+" or %20, so the partly encoded
    // "a+b" and "a%20b" both match.
    alts << percentBytes(s.toUtf8());
    // windows-1251 bytes are added only for non-ASCII characters the code page can encode; for
    // ASCII they would repeat the UTF-8 ones.
    if (c.unicode() >= 0x80 && fitsCp1251(s))
        alts << percentBytes(toCp1251(s));
    return QStringLiteral("(?:") + alts.join(QLatin1Char('|')) + QLatin1Char(')');
}

} // namespace

QRegularExpression SecretPattern(const QString &secret)
{
    // (?!) is an empty negative lookahead, which fails at every position.
    if (secret.isEmpty())
        return QRegularExpression(QStringLiteral("(?!)"));
    QString pattern;
    for (const QChar c : secret)
        pattern += charPattern(c);
    return QRegularExpression(pattern);
}

QString MaskSecret(const QString &text, const QString &secret)
{
    if (secret.isEmpty() || text.isEmpty())
        return text;
    // The same secret is masked many times in a row: keep its compiled pattern.
    thread_local QString lastSecret;
    thread_local QRegularExpression lastPattern;
    // Recompiles on a new secret, and also while the cached pattern is still default-constructed,
    // with empty pattern text.
    if (secret != lastSecret || !lastPattern.isValid() || lastPattern.pattern().isEmpty()) {
        lastSecret = secret;
        lastPattern = SecretPattern(secret);
    }
    QString out = text;
    out.replace(lastPattern, kMaskedSecret);
    return out;
}

} // namespace sdm
