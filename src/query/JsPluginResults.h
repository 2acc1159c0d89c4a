#pragma once
// What a JavaScript plug-in returns: one value per key of its `response` object, read into
// the account record by the key table below, and the report page listing them.

#include "accounts/Issa.h"
#include "query/JsPluginFile.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace sdm {

// One value as the script gave it: an invalid QVariant for undefined, std::nullptr_t for
// null, double, bool or QString (any other script value as its text).
struct TPluginResponse
{
    QString key;
    QVariant value;
};

struct TResponseError
{
    QString key;
    QString error;
};

// Keys are compared without regard to case. "pages"/"Pages" are skipped, every "pages_..."
// key is one more page; a key outside the table is listed as unknown in the report.
bool IsKnownResponseKey(const QString &key);

// Empties the record's texts and Pages, then applies every response in order. A value
// that does not convert leaves its field empty and is reported; the other keys are read.
QVector<TResponseError> ApplyPluginResponses(TIssa &record, const QVector<TPluginResponse> &responses);

// The message of a failed conversion.
QString ResponseErrorText(const TResponseError &e);

// The value as the report shows it (the way the script would print it).
QString ResponseValueText(const QVariant &value);

// The HTML report appended to Pages: the plug-in's name, version, author and description,
// then every response (pages by length, unknown keys marked).
QString PluginReportPage(const TJsPluginFile &plugin, const QVector<TPluginResponse> &responses);

} // namespace sdm
