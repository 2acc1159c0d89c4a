#include "handoff/SecretMask.h"

#include "util/Cp1251.h"

#include <QStringView>
#include <QVector>

#include <algorithm>

namespace sdm {

const QString kSecretMask = QStringLiteral("**********");

namespace {

struct Form
{
    QString text;
    bool anyCase = false; // hex digits and "&#x" come in either case
};

// Every form one character of the password can take.
using Forms = QVector<Form>;

QString percentBytes(const QByteArray &bytes)
{
    QString out;
    for (const char b : bytes)
        out += QStringLiteral("%%1").arg(uchar(b), 2, 16, QLatin1Char('0'));
    return out;
}

Forms formsOf(const QString &ch)
{
    Forms forms{{ch, false}};
    auto add = [&](const char *text, bool anyCase = false) { forms.append({QString::fromLatin1(text), anyCase}); };
    if (ch.size() == 1) {
        switch (ch.at(0).unicode()) {
        case '\\':
        case '"':
        case '\'': forms.append({QStringLiteral("\\") + ch, false}); break;
        case ' ': add("+"); break;
        default: break;
        }
        switch (ch.at(0).unicode()) {
        case '&':
            add("&amp;");
            add("&#38;");
            break;
        case '"':
            add("&quot;");
            add("&#34;");
            break;
        case '\'':
            add("&#39;");
            add("&#x27;", true);
            add("&apos;");
            break;
        case '<': add("&lt;"); break;
        case '>': add("&gt;"); break;
        default: break;
        }
    }
    // JSON and script escapes: "\u041f" (a pair of them outside the basic plane), "\/".
    QString escaped;
    for (const QChar c : ch)
        escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    forms.append({escaped, true});
    if (ch == QLatin1String("/"))
        add("\\/");
    forms.append({percentBytes(ch.toUtf8()), true});
    if (ch.at(0).unicode() >= 0x80 && fitsCp1251(ch)) {
        const QByteArray cp = toCp1251(ch);
        forms.append({percentBytes(cp), true});
        // A windows-1251 page or form value taken for Latin-1.
        forms.append({QString::fromLatin1(cp), false});
    }
    return forms;
}

// One entry per character (a surrogate pair is one character).
QVector<Forms> passwordForms(const QString &password)
{
    QVector<Forms> out;
    for (int i = 0; i < password.size(); ++i) {
        const int n = password.at(i).isHighSurrogate() && i + 1 < password.size() && password.at(i + 1).isLowSurrogate()
                          ? 2
                          : 1;
        out.append(formsOf(password.mid(i, n)));
        i += n - 1;
    }
    return out;
}

// The end of the longest match that starts at start, or -1: an entity or an escape is
// masked whole rather than its first character alone. Every way the characters can be read
// is followed at once (a set of positions), so no text makes it backtrack.
int matchEnd(QStringView text, int start, const QVector<Forms> &password, QVector<int> &at, QVector<int> &next)
{
    at = {start};
    for (const Forms &forms : password) {
        next.clear();
        for (const int p : at) {
            const QStringView rest = text.mid(p);
            for (const Form &f : forms) {
                if (!rest.startsWith(f.text, f.anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive))
                    continue;
                const int end = p + int(f.text.size());
                if (!next.contains(end))
                    next.append(end);
            }
        }
        if (next.isEmpty())
            return -1;
        std::swap(at, next);
    }
    return *std::max_element(at.cbegin(), at.cend());
}

// The password's bytes as a page may carry them whole: UTF-8, and windows-1251 when it
// differs.
QVector<QByteArray> passwordBytes(const QString &password)
{
    QVector<QByteArray> out{password.toUtf8()};
    if (fitsCp1251(password) && toCp1251(password) != out.first())
        out.append(toCp1251(password));
    return out;
}

// Replaces each range [start, end) of text by the mask; overlapping ranges make one.
QString maskRanges(const QString &text, QVector<QPair<int, int>> ranges)
{
    if (ranges.isEmpty())
        return text;
    std::sort(ranges.begin(), ranges.end());
    QString out;
    int copied = 0;
    for (const auto &[start, end] : std::as_const(ranges)) {
        if (end <= copied)
            continue;
        if (start >= copied) {
            out += QStringView(text).mid(copied, start - copied);
            out += kSecretMask;
        }
        copied = end;
    }
    out += QStringView(text).mid(copied);
    return out;
}

bool isBase64Char(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/'
           || u == '-' || u == '_';
}

// Shorter runs of base64 characters are too common in other text to take them for the
// password.
constexpr int kMinBase64Core = 4;

// The base64 characters that carry only the password's bits, for each of the three byte
// offsets it can have inside a longer encoded value (the characters at its edges mix in
// the neighbours' bits, so they cannot be known).
QStringList base64Cores(const QByteArray &bytes)
{
    QStringList out;
    for (int k = 0; k < 3; ++k) {
        const QByteArray padded = QByteArray(k, '\0') + bytes + QByteArray(2, '\0');
        const QString encoded = QString::fromLatin1(padded.toBase64(QByteArray::OmitTrailingEquals));
        const int first = (8 * k + 5) / 6;
        const int end = 8 * (k + int(bytes.size())) / 6;
        if (end - first < kMinBase64Core)
            continue;
        const QString core = encoded.mid(first, end - first);
        out << core;
        QString urlSafe = core;
        urlSafe.replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'));
        if (urlSafe != core)
            out << urlSafe;
    }
    return out;
}

// Base64 and hex forms of the whole password. A base64 value that holds it is masked whole
// with its padding: its edge characters carry bits of the password too.
QString maskEncodedWhole(const QString &text, const QString &password)
{
    QVector<QPair<int, int>> ranges;
    for (const QByteArray &bytes : passwordBytes(password)) {
        const QString hex = QString::fromLatin1(bytes.toHex());
        for (int at = text.indexOf(hex, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(hex, at + 1, Qt::CaseInsensitive))
            ranges.append({at, at + int(hex.size())});
        for (const QString &core : base64Cores(bytes)) {
            for (int at = text.indexOf(core); at >= 0; at = text.indexOf(core, at + 1)) {
                int start = at;
                while (start > 0 && isBase64Char(text.at(start - 1)))
                    --start;
                int end = at + int(core.size());
                while (end < text.size() && isBase64Char(text.at(end)))
                    ++end;
                while (end < text.size() && end - at < int(core.size()) + 8 && text.at(end) == QLatin1Char('='))
                    ++end;
                ranges.append({start, end});
            }
        }
    }
    return maskRanges(text, ranges);
}

} // namespace

QString MaskPassword(const QString &original, const QString &password)
{
    if (password.isEmpty() || original.isEmpty())
        return original;
    const QVector<Forms> forms = passwordForms(password);
    const QString text = maskEncodedWhole(original, password);
    QVector<int> at;
    QVector<int> next;
    QString out;
    int copied = 0;
    for (int start = 0; start < text.size();) {
        const int end = matchEnd(text, start, forms, at, next);
        if (end < 0) {
            ++start;
            continue;
        }
        out += QStringView(text).mid(copied, start - copied);
        out += kSecretMask;
        copied = start = end;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace sdm
