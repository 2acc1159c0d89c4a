/*
 * Builds the XML request an information-window plug-in receives for one account and calls the
 * library's "InfoWindowPlugin" export through CallPluginExport: "Execute" with that request and no
 * answer buffer, or "Info" with a buffer for the answer.
 */
#include "query/InfoWindowPluginCall.h"

#include "util/Cp1251.h"

#include <QStringList>

namespace sdm {

namespace {

// The ampersand goes first so that the entities added by the next two replacements are not escaped
// again: "a<b&c" becomes "a&lt;b&amp;c". Quotes stay as they are, since values only land in
// element text.
QString xmlText(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

} // namespace

QByteArray InfoWindowPluginRequest(const InfoWindowRequestData &data)
{
    const QStringList lines{
        QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>"),
        QStringLiteral("<Request>"),
        QStringLiteral("  <ParentWindow>") + xmlText(data.parentWindow) + QStringLiteral("</ParentWindow>"),
        QStringLiteral("  <NN>") + QString::number(data.n) + QStringLiteral("</NN>"),
        QStringLiteral("  <PhoneNumber>") + xmlText(data.phoneNumber) + QStringLiteral("</PhoneNumber>"),
        QStringLiteral("  <Operator_Short>") + xmlText(data.operatorShort) + QStringLiteral("</Operator_Short>"),
        QStringLiteral("  <Operator_Long>") + xmlText(data.operatorLong) + QStringLiteral("</Operator_Long>"),
        QStringLiteral("  <LoginURL>") + xmlText(data.loginUrl) + QStringLiteral("</LoginURL>"),
        QStringLiteral("</Request>"),
    };
    return toCp1251(lines.join(QStringLiteral("\r\n")));
}

// Pads to at least eight digits and upper-cases them: handle 0x1a2b gives "00001A2B", and a wider
// handle keeps all its digits.
QString WindowHandleHex(quintptr handle) { return QStringLiteral("%1").arg(handle, 8, 16, QLatin1Char('0')).toUpper(); }

TPluginCallResult CallInfoWindowPlugin(const QString &libraryPath, const QByteArray &request)
{
    // The library answers nothing: no answer buffer.
    return CallPluginExport(libraryPath, "InfoWindowPlugin", QByteArrayLiteral("Execute"), &request, 0);
}

TPluginCallResult CallInfoWindowPluginInfo(const QString &libraryPath)
{
    return CallPluginExport(libraryPath, "InfoWindowPlugin", QByteArrayLiteral("Info"), nullptr,
                            kInfoWindowPluginInfoBufferSize);
}

} // namespace sdm
