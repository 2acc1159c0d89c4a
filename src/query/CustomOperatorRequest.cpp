/*
 * Turns a user-defined operator's address and query string into a ready request. The values go
 * through one percent-encoder over their cp1251 bytes, which has an address form and a form-body
 * form, and BuildCustomRequest picks the form by where each value lands.
 */
#include "query/CustomOperatorRequest.h"

#include "util/Cp1251.h"

#include <QRandomGenerator>

namespace sdm {

namespace {

QString percentEncoded(const QString &value, bool blankAsPlus)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    // For example, "a b&c" gives "a%20b%26c" for an address and "a+b%26c" for a form body.
    for (const char ch : toCp1251(value)) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += QLatin1Char(char(c));
        } else if (c == ' ' && blankAsPlus) {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[c >> 4]);
            out += QLatin1Char(kHex[c & 15]);
        }
    }
    return out;
}

QString fill(QString text, const QString &login, const QString &password, QString (*encode)(const QString &))
{
    text.replace(QStringLiteral("[login]"), encode(login), Qt::CaseInsensitive);
    text.replace(QStringLiteral("[password]"), encode(password), Qt::CaseInsensitive);
    return text;
}

// A "?" already in the address decides the separator: "x?a=1" takes "&", while "x" takes "?".
QChar joint(const QString &address) { return address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'); }

} // namespace

QString UrlEncodedValue(const QString &value) { return percentEncoded(value, false); }

QString FormEncodedValue(const QString &value) { return percentEncoded(value, true); }

CustomRequest BuildCustomRequest(const TCustomOperator &op, const QString &login, const QString &password)
{
    CustomRequest r;
    r.get = op.UseGet;
    if (op.UseGet) {
        QString address = op.URL;
        if (!op.QueryString.isEmpty())
            address += joint(address) + op.QueryString;
        // For GET, the whole address, query string included, is filled with URL encoding, so a
        // blank in a login becomes "%20" there.
        r.url = fill(address, login, password, UrlEncodedValue);
    } else {
        r.url = fill(op.URL, login, password, UrlEncodedValue);
        // For POST, the address and the body are filled separately: URL encoding for the address,
        // form encoding for the body.
        r.body
            = fill(op.QueryString.isEmpty() ? QStringLiteral(" ") : op.QueryString, login, password, FormEncodedValue);
    }
    return r;
}

QString AddTrialCacheParam(const QString &address)
{
    static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QRandomGenerator *random = QRandomGenerator::global();
    QString name = QStringLiteral("r");
    // bounded(36) picks an index from 0 to 35 into the 36 characters, and bounded(1000000) gives 0
    // to 999999; for example, "page" becomes something like "page?rk3z9=4711".
    for (int i = 0; i < 4; ++i)
        name += QLatin1Char(kChars[random->bounded(36)]);
    return address + joint(address) + name + QLatin1Char('=') + QString::number(random->bounded(1000000));
}

} // namespace sdm
