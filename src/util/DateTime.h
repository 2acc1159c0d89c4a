#pragma once
// Date-times as the program stores them: days since 1899-12-30 as a double, the fraction
// being the local time of day. And the clock every part of the program asks for the time
// (tests set theirs: tests/support/FixedClock.h).

#include <QDateTime>
#include <QString>

namespace sdm {

double toOleDate(const QDateTime &local);
QDateTime fromOleDate(double days);

// "dd.mm.yyyy hh:nn:ss", the form of files, mail and pages.
QString formatDateTimeRu(const QDateTime &dt);
// The same form of a stored date-time (days since 1899-12-30).
QString formatOleDateTimeRu(double days);
// "yyyy-mm-dd hh:nn:ss.zzz", the form of the activity log.
QString formatDateTimeLog(const QDateTime &dt);

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};

} // namespace sdm
