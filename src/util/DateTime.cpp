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

namespace {

// The day and the time of day of a stored date-time, without a time zone.
void splitOleDate(double days, QDate *date, QTime *time)
{
    const double whole = std::floor(days);
    const qint64 ms = qint64(std::llround((days - whole) * 86400000.0));
    *date = kEpoch.addDays(qint64(whole));
    if (ms >= 86400000) {
        *date = date->addDays(1);
        *time = QTime(0, 0);
    } else {
        *time = QTime::fromMSecsSinceStartOfDay(int(ms));
    }
}

} // namespace

QDateTime fromOleDate(double days)
{
    QDate d;
    QTime t;
    splitOleDate(days, &d, &t);
    return QDateTime(d, t);
}

QString formatOleDateTimeRu(double days)
{
    // A table formats one per row: building a local QDateTime would look up the time zone each time.
    QDate d;
    QTime t;
    splitOleDate(days, &d, &t);
    return QString::asprintf("%02d.%02d.%04d %02d:%02d:%02d", d.day(), d.month(), d.year(), t.hour(), t.minute(),
                             t.second());
}

QString formatDateTimeRu(const QDateTime &dt) { return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }

QString formatDateTimeLog(const QDateTime &dt) { return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")); }

} // namespace sdm
