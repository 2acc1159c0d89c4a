#pragma once
// Texts of the settings window that follow its values.

#include <QString>

namespace sdm {

struct PeriodWords
{
    QString before; // "Каждые", "Каждый" or nothing
    QString unit;   // "часов", "час", "часа" or "Только ручной запрос"
};
// The words around the request period of `hours`.
PeriodWords RefreshPeriodWords(int hours);

// The sample address of the information page: the port is left out when it is 80.
QString WebServerAddress(const QString &host, int port);

} // namespace sdm
