/*
 * Builds JavaScript snippets that fill the recipient fields of SMS-sending pages, and the header
 * text shown with the phone. SmsFillScripts picks the page by its address and returns one setField
 * script per field. An empty list means the page is not one it knows or the phone does not fit.
 * SmsRecipient shapes the phone with the entry's pattern and template.
 */
#include "query/SmsPageFill.h"

#include "query/QueryText.h"

#include <QRegularExpression>
#include <QUrl>

namespace sdm {

namespace {

// Sets the value of the form element named (or, failing that, with the id) `name`.
QString setField(const QString &name, const QString &value)
{
    // Name and value both pass through JsStringLiteral, so any text is embedded as a quoted
    // string. When no element is found, the script does nothing.
    return QStringLiteral("(function(){var e=document.getElementsByName(%1)[0]||document.getElementById(%1);"
                          "if(e)e.value=%2;})();")
        .arg(JsStringLiteral(name), JsStringLiteral(value));
}

bool onPage(const QString &url, const QString &page)
{
    if (page.isEmpty())
        return false;
    const QUrl u(url), p(page);
    // An empty page value never matches. Otherwise the host must match in any letter case and the
    // path must start with the page's path, so "/sms" also accepts "/sms/send".
    return u.host().compare(p.host(), Qt::CaseInsensitive) == 0 && u.path().startsWith(p.path());
}

} // namespace

QString SmsHeaderText(const QString &phone, const QString &alias)
{
    QString out = QStringLiteral(" Здесь можно скопировать номер телефона:    ") + phone;
    if (!alias.isEmpty())
        out += QStringLiteral(" [") + alias + QLatin1Char(']');
    return out;
}

QString SmsRecipient(const QString &phone, const QString &pattern, const QString &numberTemplate)
{
    // Without a pattern or template, or with an invalid pattern, the recipient is the phone with
    // "7" in front: "9001234567" gives "79001234567".
    if (pattern.isEmpty() || numberTemplate.isEmpty())
        return QStringLiteral("7") + phone;
    const QRegularExpression re(pattern);
    if (!re.isValid())
        return QStringLiteral("7") + phone;
    QString out;
    qsizetype at = 0;
    for (auto it = re.globalMatch(phone); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength() == 0)
            continue;
        out += phone.mid(at, m.capturedStart() - at);
        // Every "%s" in the template takes the match, so pattern "^\d{10}$" with template "+7%s"
        // turns "9001234567" into "+79001234567". Text between matches is copied as is.
        out += QString(numberTemplate).replace(QStringLiteral("%s"), m.captured());
        at = m.capturedEnd();
    }
    return out + phone.mid(at);
}

QStringList SmsFillScripts(const QString &url, const QString &phone, const QString &pattern,
                           const QString &numberTemplate, const OperatorHosts &hosts)
{
    // For "9001234567" the code is "900" and the number is "1234567". Phones of other lengths are
    // split the same way.
    const QString code = phone.left(3);
    const QString number = phone.right(7);
    if (url.contains(QLatin1String("function=sms_send")))
        return {setField(QStringLiteral("To"), SmsRecipient(phone, pattern, numberTemplate))};
    if (onPage(url, hosts.value(QStringLiteral("SmsMegafon")))) {
        // This page gets no scripts unless the phone has exactly 10 characters. The prefix field
        // is set only for the three listed codes.
        if (phone.size() != 10)
            return {};
        static const QStringList kMoscowCodes{QStringLiteral("495"), QStringLiteral("926"), QStringLiteral("925")};
        QStringList scripts;
        if (kMoscowCodes.contains(code))
            scripts << setField(QStringLiteral("prefix"), QStringLiteral("7") + code);
        scripts << setField(QStringLiteral("addr"), number);
        return scripts;
    }
    if (onPage(url, hosts.value(QStringLiteral("SmsBeeline"))))
        return {setField(QStringLiteral("smstoprefix"), code), setField(QStringLiteral("smsto"), number)};
    if (onPage(url, hosts.value(QStringLiteral("SmsMts")))) {
        const QString control = QStringLiteral(
            "ctl00$ctl03$ctl00$ctl04$ctl00$ctl00$ctl00$ctl00$ctl01$ctl00$ctl01$ctl00$SmsSendingControl$");
        return {setField(control + QStringLiteral("ddPrefix"), code),
                setField(control + QStringLiteral("tbPhoneNumber"), number)};
    }
    if (onPage(url, hosts.value(QStringLiteral("SmsSmarts"))))
        return {setField(QStringLiteral("daddr"), phone)};
    return {};
}

} // namespace sdm
