#include "handoff/SecretMask.h"

#include "util/Cp1251.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace sdm {

const QString kSecretMask = QStringLiteral("**********");

namespace {

QString decodeFormValue(QString value)
{
    value.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(value.toUtf8());
}

// Sites of cp1251 pages percent-encode Cyrillic by its cp1251 bytes, others by UTF-8.
bool valueIsPassword(const QString &raw, const QString &password)
{
    if (decodeFormValue(raw) == password)
        return true;
    QString v = raw;
    v.replace(u'+', u' ');
    const QByteArray bytes = QByteArray::fromPercentEncoding(v.toLatin1());
    return fromCp1251(bytes) == password;
}

// Only the hex digits after "%" change case; the other characters stay as they are.
QString lowerHex(const QString &s)
{
    static const QRegularExpression hex(QStringLiteral("%[0-9A-F]{2}"));
    QString r;
    int last = 0;
    QRegularExpressionMatchIterator it = hex.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        r += s.mid(last, m.capturedStart() - last) + m.captured().toLower();
        last = int(m.capturedEnd());
    }
    return r + s.mid(last);
}

} // namespace

QString MaskPassword(const QString &text, const QString &password)
{
    if (password.isEmpty() || text.isEmpty())
        return text;

    // Percent-encoded forms: upper- or lower-case hex, "%20" or "+" for a blank.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(password));
    QString plus = QString::fromLatin1(QUrl::toPercentEncoding(password, " "));
    plus.replace(u' ', u'+');
    const QSet<QString> forms{password, encoded, lowerHex(encoded), plus, lowerHex(plus)};

    // Longest first, so a form that contains another is masked whole.
    QList<QString> ordered(forms.begin(), forms.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString out = text;
    for (const QString &form : ordered)
        out.replace(form, kSecretMask);

    // Values of "name=value" pairs that decode to the password (other encodings of it).
    static const QRegularExpression pair(QStringLiteral("([?&;]|^|\\s)([^=&?;\\s\"'<>]+)=([^&;#\\s\"'<>]*)"));
    QString result;
    int last = 0;
    QRegularExpressionMatchIterator it = pair.globalMatch(out);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString value = m.captured(3);
        if (!value.isEmpty() && value != kSecretMask && valueIsPassword(value, password)) {
            result += out.mid(last, m.capturedStart(3) - last) + kSecretMask;
            last = int(m.capturedEnd(3));
        }
    }
    if (last == 0)
        return out;
    return result + out.mid(last);
}

} // namespace sdm
