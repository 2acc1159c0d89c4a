#pragma once
// The operator plug-in library: the request it is given, the call of its export
// "IssaPlugin" ("Execute", request, answer buffer, buffer size) and the answer that stands
// in when the call fails. The same call runs in the helper program that isolates a library
// from the program (runner/IssaPluginRunner.cpp).

#include <QByteArray>
#include <QString>

namespace sdm {

constexpr int kIssaPluginBufferSize = 10000;
// The buffer of the "Info" call that asks a library for its operator's names.
constexpr int kIssaPluginInfoBufferSize = 2048;
// Exit code of the helper program when the library cannot be loaded or has no export.
constexpr int kIssaPluginRunnerNotLoaded = 3;
// Exit code of the helper's "Info" modes when the library loads but lacks the export (a
// library that does not load at all gives kIssaPluginRunnerNotLoaded there).
constexpr int kPluginRunnerNoExport = 5;
// The helper program's switch for the "Info" call of an operator library.
inline const QString kIssaInfoRunnerSwitch = QStringLiteral("/Info");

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

// Asks the library for its operator: "Info", no request, a buffer of
// kIssaPluginInfoBufferSize bytes. The answer names it in the elements Operator and ShortName.
TPluginCallResult CallIssaPluginInfo(const QString &libraryPath);

// The answer bytes up to the first zero byte, at most the buffer size.
QByteArray PluginAnswerBytes(const QByteArray &buffer, int bufferSize = kIssaPluginBufferSize);

// Loads the library, calls `exportName` with the command, the request (null: none) and an
// answer buffer of bufferSize bytes (null and 0 when bufferSize is 0), and unloads it.
TPluginCallResult CallPluginExport(const QString &libraryPath, const char *exportName, const QByteArray &command,
                                   const QByteArray *request, int bufferSize);

} // namespace sdm
