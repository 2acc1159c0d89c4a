#pragma once
// The request of a user-defined operator, built without a browser: the address and body
// with "[login]" and "[password]" filled in, each value encoded for where it goes.

#include "accounts/PhoneSettings.h"

#include <QString>

namespace sdm {

// Percent-encoding of the value's bytes in the pages' encoding (cp1251); letters, digits
// and "-._~" stay. For an address a blank becomes "%20", for a form body "+".
QString UrlEncodedValue(const QString &value);
QString FormEncodedValue(const QString &value);

struct CustomRequest
{
    bool get = false;
    QString url;  // GET: with the query string appended
    QString body; // POST: the query string, a single blank when it is empty
};

// The placeholders are replaced in any letter case; the login is taken as typed.
CustomRequest BuildCustomRequest(const TCustomOperator &op, const QString &login, const QString &password);

// The trial window's cache-busting parameter: "r", four random digits or lower-case
// letters, "=" and a random number below 1000000, after "&" or "?".
QString AddTrialCacheParam(const QString &address);

} // namespace sdm
