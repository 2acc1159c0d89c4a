#include "engine/WBSecrets.h"

#include "engine/WBText.h"
#include "util/Cp1251.h"

#include <QSet>
#include <cstring>
#include <algorithm>

namespace sdm {

const QString kMaskedSecret = QStringLiteral("**********");

namespace {

// Percent-encodes bytes, leaving the characters in `keep` and ASCII letters and digits
// as they are; a blank becomes `blank`.
QString percentEncode(const QByteArray &bytes, const char *keep, const QString &blank, bool upper)
{
    QString out;
    for (const char c : bytes) {
        const uchar b = uchar(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || (b && std::strchr(keep, char(b))))
            out += QLatin1Char(char(b));
        else if (b == ' ')
            out += blank;
        else {
            const QString hex = QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
            out += QLatin1Char('%') + (upper ? hex.toUpper() : hex);
        }
    }
    return out;
}

} // namespace

QStringList SecretForms(const QString &secret)
{
    if (secret.isEmpty())
        return {};
    QSet<QString> forms{secret, ScriptText(secret)};
    QString literal = JsStringLiteral(secret);
    forms << literal.mid(1, literal.size() - 2);
    QString html = secret;
    html.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('"'), QStringLiteral("&quot;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;")).replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    forms << html;
    const QByteArray encodings[] = {secret.toUtf8(), toCp1251(secret)};
    for (const QByteArray &bytes : encodings) {
        for (const bool upper : {true, false}) {
            forms << percentEncode(bytes, "*-._", QStringLiteral("+"), upper);   // HTML forms
            forms << percentEncode(bytes, "-._~", QStringLiteral("%20"), upper); // addresses
            forms << percentEncode(bytes, "", QStringLiteral("%20"), upper);     // everything encoded
        }
    }
    QStringList list(forms.begin(), forms.end());
    list.removeAll(QString());
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    return list;
}

QString MaskSecret(const QString &text, const QString &secret)
{
    QString out = text;
    for (const QString &form : SecretForms(secret))
        out.replace(form, kMaskedSecret);
    return out;
}

} // namespace sdm
