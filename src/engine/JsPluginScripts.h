#pragma once
// The script texts of the plug-in runtime: what runs in the page to serve the plug-in's
// `document` and HTTP requests, and what builds `document`, `external` and the HTTP request
// object inside the plug-in's script engine.

#include <QString>

namespace sdm {

// Page side. A function body that performs one operation on the page (JSON text of
// {op, ref, prop, value, self, args}) and returns the answer as JSON text.
QString PageOperationBody(const QString &operationJson);
// A function body that performs one HTTP request synchronously with the page's own
// XMLHttpRequest (JSON {method, url, user, password, headers: [[name, value]...], body})
// and returns {status, statusText, text, headers} or {error} as JSON text.
QString PageHttpRequestBody(const QString &requestJson);

// Plug-in side: a function of the host object that returns {document, external}.
QString HostGlueScript();

} // namespace sdm
