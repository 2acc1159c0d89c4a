#pragma once
// Text rules of the query window that need no browser: how the login and the password are
// put into scripts, the log-in templates, the cache-defeating parameter and the cookie string.

#include <QString>

namespace sdm {

class OperatorHosts;

// Every backslash doubled, then every double quote and apostrophe escaped with a backslash.
QString ScriptText(const QString &text);
// The login without the twin-account suffix: a trailing blank, "#" and two digits (two
// accounts with one login) removed when the text is longer than 4 characters.
QString LoginWithoutTwinSuffix(const QString &login);
// The login as put into a page: LoginWithoutTwinSuffix, then ScriptText.
QString ScriptLogin(const QString &login);

// The template with "<%PhoneNumber%>" replaced by login and "<%Password%>" by password,
// every occurrence, any letter case.
QString FillPlaceholders(const QString &templ, const QString &login, const QString &password);

// The address with "sdm_no_cache=<random>" joined by "&" when it already has a "?", else by "?".
QString AddNoCacheParam(const QString &address, int random);
// A random value for the parameter: 0 <= r < limit.
int NoCacheRandom(int limit = 1000000);

// LoadFirstPage's address: "function=is_login" (tested with case) becomes "function=is_newlog"
// everywhere (replaced without regard to case).
QString FirstPageAddress(const QString &address);

// Whether the template POST sends the form header, decided from the entry's address and code.
bool TemplatePostNeedsFormHeader(const QString &loginUrl, const QString &shortName, const OperatorHosts &hosts);

// The value of the first item "name=value" of a cookie string; the string splits at ";" and
// at blanks outside double quotes. Empty when there is none.
QString CookieValueFromString(const QString &cookies, const QString &name);
// The text assigned to document.cookie: "name=value;" and " Path=path" when path is not empty.
QString CookieAssignment(const QString &name, const QString &value, const QString &path);

// The text as a JavaScript string literal in double quotes (safe for any content).
QString JsStringLiteral(const QString &text);

// A network error of a page load for the user: what went wrong in Russian, with the
// browser's name of the error ("net::ERR_CONNECTION_REFUSED") in brackets; the name alone
// when the error is a rare one.
QString NetErrorText(int code, const QString &name);
// The network error means the site could not be reached or did not answer (no connection,
// refused, reset, timed out, no such host, an empty answer), not that its answer was bad.
bool IsConnectionFailure(int code);
// An address as an error text names it: without the query, user and fragment, which may
// carry the log-in.
QString PageAddressForMessage(const QString &address);

} // namespace sdm
