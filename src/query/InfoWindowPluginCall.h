#pragma once
// The information-window plug-in library: the request it is given for one account and the
// call of its export "InfoWindowPlugin" ("Execute", request, and no answer buffer). The
// call runs in the helper program (runner/IssaPluginRunner.cpp, switch /InfoWindow), so a
// library that crashes ends only that process.

#include "query/IssaPluginCall.h"

#include <QByteArray>
#include <QString>

namespace sdm {

// The helper program's switch for this kind of library.
inline const QString kInfoWindowRunnerSwitch = QStringLiteral("/InfoWindow");
// The helper program's switch for the "Info" call of this kind of library.
inline const QString kInfoWindowInfoRunnerSwitch = QStringLiteral("/InfoWindowInfo");
// Exit code of the helper program when the library has no export "InfoWindowPlugin".
constexpr int kInfoWindowRunnerNoExport = kPluginRunnerNoExport;
// The buffer of the "Info" call; the answer gives the menu caption in the element Name.
constexpr int kInfoWindowPluginInfoBufferSize = 10000;

// What the request tells the library about the account.
struct InfoWindowRequestData
{
    QString parentWindow; // the window handle as hexadecimal digits
    int n = 0;            // the account's number
    QString phoneNumber;
    QString operatorShort;
    QString operatorLong;
    QString loginUrl;
};

// The request text (lines joined with CR LF) in the plug-in's encoding (windows-1251).
// Values are XML-escaped ("&", "<", ">"): a login or a name holding them would otherwise
// break the document the library parses.
QByteArray InfoWindowPluginRequest(const InfoWindowRequestData &data);

// A window handle as the request carries it: at least 8 upper-case hexadecimal digits.
QString WindowHandleHex(quintptr handle);

// Loads the library, calls its export in this process and unloads it. A C++ exception
// thrown by the library is caught and raised as SdmError; a crash is not caught.
TPluginCallResult CallInfoWindowPlugin(const QString &libraryPath, const QByteArray &request);
// "Info", no request, a buffer of kInfoWindowPluginInfoBufferSize bytes.
TPluginCallResult CallInfoWindowPluginInfo(const QString &libraryPath);

} // namespace sdm
