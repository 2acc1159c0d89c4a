/*
 * Picks the Russian words around an hour-count request period, and builds the sample web address
 * of the information page.
 */
#include "face/settings/SetupTexts.h"

namespace sdm {

PeriodWords RefreshPeriodWords(int hours)
{
    if (hours == 0)
        return {QString(), QStringLiteral("Только ручной запрос")};
    if (hours == 1)
        return {QStringLiteral("Каждый"), QStringLiteral("час")};
    // Counts 2 to 4 and also 24 share one form; other counts, such as 5, fall through below.
    if ((hours >= 2 && hours <= 4) || hours == 24)
        return {QStringLiteral("Каждые"), QStringLiteral("часа")};
    return {QStringLiteral("Каждые"), QStringLiteral("часов")};
}

QString WebServerAddress(const QString &host, int port)
{
    return QStringLiteral("http://") + host + (port == 80 ? QString() : QStringLiteral(":%1").arg(port))
           + QStringLiteral("/");
}

} // namespace sdm
