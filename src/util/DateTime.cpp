#include "util/DateTime.h"

#include <cmath>

namespace sdm {

namespace {
const QDate kEpoch(1899, 12, 30);
}

double toOleDate(const QDateTime &local)
{
    const qint64 days = kEpoch.daysTo(local.date());
    const double frac = local.time().msecsSinceStartOfDay() / 86400000.0;
    // Delphi counts the fraction away from the epoch for dates before it; none occur here.
    return double(days) + frac;
}

QDateTime fromOleDate(double days)
{
    const double whole = std::floor(days);
    const qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    QDate d = kEpoch.addDays(qint64(whole));
    if (ms >= 86400000)
        return QDateTime(d.addDays(1), QTime(0, 0));
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString formatDateTimeRu(const QDateTime &dt) { return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }

QString formatDateTimeLog(const QDateTime &dt) { return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")); }

} // namespace sdm
