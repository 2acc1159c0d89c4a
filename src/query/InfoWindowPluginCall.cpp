#include "query/InfoWindowPluginCall.h"

#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QLibrary>
#include <QStringList>
#include <exception>

namespace sdm {

namespace {

#if defined(Q_OS_WIN) && defined(Q_PROCESSOR_X86_32)
#define SDM_PLUGIN_CALL __stdcall
#else
#define SDM_PLUGIN_CALL
#endif

// The same shape as the operator export; "Execute" passes no answer buffer.
using TInfoWindowPluginFn = void(SDM_PLUGIN_CALL *)(const char *command, const char *request, char *answer, int size);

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

QString WindowHandleHex(quintptr handle) { return QStringLiteral("%1").arg(handle, 8, 16, QLatin1Char('0')).toUpper(); }

TPluginCallResult CallInfoWindowPlugin(const QString &libraryPath, const QByteArray &request)
{
    TPluginCallResult result;
    QLibrary library(libraryPath);
    if (!library.load()) {
        result.status = TPluginCallStatus::NotLoaded;
        result.error = library.errorString();
        return result;
    }
    const auto fn = reinterpret_cast<TInfoWindowPluginFn>(library.resolve("InfoWindowPlugin"));
    if (!fn) {
        result.status = TPluginCallStatus::NoExport;
        result.error = library.errorString();
        library.unload();
        return result;
    }
    QByteArray command("Execute");
    QByteArray text = request; // zero-terminated by QByteArray
    try {
        fn(command.constData(), text.constData(), nullptr, 0);
    } catch (const std::exception &e) {
        library.unload();
        throw SdmError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        library.unload();
        throw SdmError(QStringLiteral("плагин вызвал исключение"));
    }
    library.unload();
    result.status = TPluginCallStatus::Called;
    return result;
}

TPluginCallResult CallInfoWindowPluginInfo(const QString &libraryPath)
{
    return CallPluginExport(libraryPath, "InfoWindowPlugin", QByteArrayLiteral("Info"), nullptr,
                            kInfoWindowPluginInfoBufferSize);
}

} // namespace sdm
