#pragma once
// The operator plug-in library: the request it is given, the call of its export
// "IssaPlugin" ("Execute", request, answer buffer, buffer size) and the answer that stands
// in when the call fails. The same call runs in the helper program that isolates a library
// from the program (runner/IssaPluginRunner.cpp).

#include <QByteArray>
#include <QString>

namespace sdm {

constexpr int kIssaPluginBufferSize = 10000;
// Exit code of the helper program when the library cannot be loaded or has no export.
constexpr int kIssaPluginRunnerNotLoaded = 3;

// The request text (lines joined with CR LF), in the plug-in's encoding (windows-1251).
QByteArray IssaPluginRequest(const QString &parentWindow, const QString &login, const QString &password);

// The answer of a call that failed.
QString IssaPluginErrorAnswer();

enum class TPluginCallStatus { Called, NotLoaded, NoExport };

struct TPluginCallResult
{
    TPluginCallStatus status = TPluginCallStatus::NotLoaded;
    QByteArray answer; // up to the first zero byte, at most the buffer size
    QString error;     // why the library was not called
};

// Loads the library, calls its export in this process and unloads it. A C++ exception
// thrown by the library is caught and raised as SdmError; a crash is not caught.
TPluginCallResult CallIssaPlugin(const QString &libraryPath, const QByteArray &request);

// The answer bytes up to the first zero byte, at most the buffer size.
QByteArray PluginAnswerBytes(const QByteArray &buffer);

} // namespace sdm
