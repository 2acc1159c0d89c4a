#pragma once
// The SMS window's help with an operator's page for sending a free message: the header with
// the number to copy, and the scripts that put the recipient's number into the page's form
// once a document of that page has loaded. The window runs the scripts in its browser; a
// form field the page does not have is left alone.

#include "accounts/OperatorHosts.h"

#include <QString>
#include <QStringList>

namespace sdm {

// " Здесь можно скопировать номер телефона:    " + phone, and " [" + alias + "]" when set.
QString SmsHeaderText(const QString &phone, const QString &alias);

// The number for a form that takes the whole international number: the entry's pattern
// replaced by its template ("%s" stands for the matched text) when both are set, otherwise
// "7" + phone.
QString SmsRecipient(const QString &phone, const QString &pattern, const QString &numberTemplate);

// The scripts for the document at `url`; none when the page is not one the program knows.
// Values are JavaScript string literals, so a number cannot change what a script does.
QStringList SmsFillScripts(const QString &url, const QString &phone, const QString &pattern,
                           const QString &numberTemplate, const OperatorHosts &hosts);

} // namespace sdm
