/*
 * Reads iFon's XML answer by walking context1/data. Each failed check returns through
 * setOperatorError before ClearIssa, so the earlier values stay in the record. The checks are a
 * missing context1 or data, an authorize reason, a locked element, or no child whose name
 * attribute is "data". Only when all checks pass is the record cleared and filled from that
 * child's ABONENT element. Two helpers do the lookups: one picks the child by its attribute, the
 * other falls back to an alternative tag name.
 */
#include "parsers/BalanceParser_IFon.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/BalanceParser_XmlDoc_Shared.h"
#include "util/SdmError.h"

namespace sdm {

namespace {

// The element of `data` that holds the account: the first child named "data" by its attribute.
QDomElement dataElement(const QDomElement &data)
{
    // Only direct children are searched, and only their name attribute is compared, not their tag
    // name.
    for (QDomElement e = data.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.attribute(QStringLiteral("name")) == QLatin1String("data"))
            return e;
    }
    return QDomElement();
}

// The first of the two names present.
QString textOf(const QDomElement &parent, const QString &name, const QString &otherName)
{
    const QDomElement e = xmldoc::child(parent, name);
    // When the first name is absent the other one is read. When both are absent, the text of a
    // null element is read.
    return xmldoc::text(e.isNull() ? xmldoc::child(parent, otherName) : e);
}

} // namespace

void ParseBalance_IFon(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_IFon.ParseBalance_IFon", [&] {
        using namespace xmldoc;
        const QDomDocument document = load(answer);
        // The errors leave the previous result in the record.
        const QDomElement context = child(document.documentElement(), QStringLiteral("context1"));
        if (context.isNull()) {
            setOperatorError(issa, QStringLiteral("not found node \"context1\""));
            return;
        }
        const QDomElement data = child(context, QStringLiteral("data"));
        if (data.isNull()) {
            setOperatorError(issa, QStringLiteral("not found node \"data\""));
            return;
        }
        // A missing authorize element gives an empty attribute, so it does not fail the read.
        const QString reason = child(data, QStringLiteral("authorize")).attribute(QStringLiteral("reason"));
        if (!reason.isEmpty()) {
            setOperatorError(issa, reason);
            return;
        }
        // The mere presence of a locked element fails the read, whatever it contains.
        if (!child(data, QStringLiteral("locked")).isNull()) {
            setOperatorError(issa, QStringLiteral("locked"));
            return;
        }
        const QDomElement values = dataElement(data);
        if (values.isNull()) {
            setOperatorError(issa, QStringLiteral("Неправильный формат данных"));
            return;
        }

        ClearIssa(issa);
        const QDomElement abonent = child(values, QStringLiteral("ABONENT"));
        issa.UserName = textOf(abonent, QStringLiteral("NAME"), QStringLiteral("C_NAME"));
        issa.PhoneReal = text(child(abonent, QStringLiteral("MSISDN")));
        issa.LicSchet = textOf(abonent, QStringLiteral("ACCOUNT"), QStringLiteral("C_ACCOUNT"));
        issa.Balance = decimalMoney(text(child(abonent, QStringLiteral("BALANCE"))));
        // The plan's first text, whatever markup it is wrapped in.
        issa.TarifPlan = TrimBlanks(GetBetween(markup(child(abonent, QStringLiteral("TPLAN"))), QStringLiteral(">"),
                                               QStringLiteral("<"), QString()));
        issa.BlockStatus = text(child(abonent, QStringLiteral("TELEPHONY")));
    });
}

} // namespace sdm
