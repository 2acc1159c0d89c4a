/*
 * Loads an operator plug-in library for a single call and unloads it again. CallIssaPlugin and
 * CallIssaPluginInfo choose the export, the command and the buffer size, and CallPluginExport does
 * the loading, resolving, calling and reading back. The answer buffer is owned here and is trimmed
 * by PluginAnswerBytes once the library returns. IssaPluginRequest gives the text sent in, and
 * IssaPluginErrorAnswer gives the text that stands in for a failed call.
 */
#include "query/IssaPluginCall.h"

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

// The callee removes the arguments (the standard calling convention of the platform's
// libraries where there is more than one).
using TIssaPluginFn = void(SDM_PLUGIN_CALL *)(const char *command, const char *request, char *answer, int size);

} // namespace

QByteArray IssaPluginRequest(const QString &parentWindow, const QString &login, const QString &password)
{
    const QStringList lines{
        QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>"),
        QStringLiteral("<Request>"),
        QStringLiteral("  <ParentWindow>") + parentWindow + QStringLiteral("</ParentWindow>"),
        QStringLiteral("  <Login>") + login + QStringLiteral("</Login>"),
        QStringLiteral("  <Password>") + password + QStringLiteral("</Password>"),
        QStringLiteral("</Request>"),
    };
    return toCp1251(lines.join(QStringLiteral("\r\n")));
}

QString IssaPluginErrorAnswer()
{
    // A complete XML answer with a single Error element, shaped like a library's answer, so
    // callers can treat a failed call the way they treat an answer.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"windows-1251\" ?><Response><Error>Неопознанная ошибка плагина. "
        "Подробности см. в Errors.txt</Error></Response>");
}

// Cuts to bufferSize first and then at the first zero: "abc\0xyz" gives "abc". A buffer with no
// zero keeps only its first bufferSize bytes, which drops the extra terminator byte that
// CallPluginExport adds.
QByteArray PluginAnswerBytes(const QByteArray &buffer, int bufferSize)
{
    const QByteArray limited = buffer.left(bufferSize);
    const int zero = limited.indexOf('\0');
    return zero < 0 ? limited : limited.left(zero);
}

TPluginCallResult CallIssaPlugin(const QString &libraryPath, const QByteArray &request)
{
    return CallPluginExport(libraryPath, "IssaPlugin", QByteArrayLiteral("Execute"), &request, kIssaPluginBufferSize);
}

TPluginCallResult CallPluginExport(const QString &libraryPath, const char *exportName, const QByteArray &command,
                                   const QByteArray *request, int bufferSize)
{
    TPluginCallResult result;
    QLibrary library(libraryPath);
    if (!library.load()) {
        result.status = TPluginCallStatus::NotLoaded;
        result.error = library.errorString();
        return result;
    }
    // A missing export unloads the library before returning; together with the unloads after the
    // call and in both catch blocks, no path that loaded the library leaves it loaded.
    const auto fn = reinterpret_cast<TIssaPluginFn>(library.resolve(exportName));
    if (!fn) {
        result.status = TPluginCallStatus::NoExport;
        result.error = library.errorString();
        library.unload();
        return result;
    }
    // One byte more than the library is told, so that a full buffer still ends with zero.
    QByteArray buffer(bufferSize > 0 ? bufferSize + 1 : 0, '\0');
    // The local copy keeps the request bytes alive through the call, and QByteArray's constData is
    // zero-terminated, so the library gets a C string.
    const QByteArray text = request ? *request : QByteArray();
    try {
        fn(command.constData(), request ? text.constData() : nullptr, bufferSize > 0 ? buffer.data() : nullptr,
           bufferSize);
    } catch (const std::exception &e) {
        library.unload();
        throw SdmError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        library.unload();
        throw SdmError(QStringLiteral("плагин вызвал исключение"));
    }
    library.unload();
    result.status = TPluginCallStatus::Called;
    if (bufferSize > 0)
        result.answer = PluginAnswerBytes(buffer, bufferSize);
    return result;
}

TPluginCallResult CallIssaPluginInfo(const QString &libraryPath)
{
    return CallPluginExport(libraryPath, "IssaPlugin", QByteArrayLiteral("Info"), nullptr, kIssaPluginInfoBufferSize);
}

} // namespace sdm
