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

} // namespace

QString MaskPassword(const QString &text, const QString &password)
{
    if (password.isEmpty() || text.isEmpty())
        return text;
    const QVector<Forms> forms = passwordForms(password);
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
