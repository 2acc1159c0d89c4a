#pragma once
// The page of an account's connected services, as the services window shows and saves it:
// the stored list of the last request in one of the two list formats the parsers write, as
// an HTML table with the count of all and of the paid services and the sum of the costs.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace sdm {

struct ServicesPage
{
    QStringList lines; // the page, one line each (shown, and saved as it is)
    int all = 0;       // services read, whatever the filter
    int paid = 0;
};

// `requestTime` as the store keeps it ("yyyymmddhhnnss"). Service names and texts are
// HTML-escaped; a list in neither format gives an empty page.
ServicesPage BuildServicesPage(const QString &phoneText, const QString &requestTime, const QString &servicesText,
                               bool paidOnly);

// The 14-digit time; the start of the date scale (30.12.1899 00:00:00) for anything else.
QDateTime ServicesRequestTime(const QString &text);

// "Услуги " + phone text + ".html", the characters a file name cannot hold made blanks.
QString ServicesFileName(const QString &phoneText);

} // namespace sdm
