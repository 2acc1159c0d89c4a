#pragma once
// Date-times as the program stores them: days since 1899-12-30 as a double, the fraction
// being the local time of day. And a clock that tests can set.

#include <QDateTime>
#include <QString>

namespace sdm {

double toOleDate(const QDateTime &local);
QDateTime fromOleDate(double days);

// "dd.mm.yyyy hh:nn:ss", the form of files, mail and pages.
QString formatDateTimeRu(const QDateTime &dt);
// "yyyy-mm-dd hh:nn:ss.zzz", the form of the activity log.
QString formatDateTimeLog(const QDateTime &dt);

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
};

// A clock standing at a set time, for tests.
class FixedClock : public Clock
{
public:
    explicit FixedClock(QDateTime t) : m_now(std::move(t)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &t) { m_now = t; }
    void advanceSecs(qint64 s) { m_now = m_now.addSecs(s); }

private:
    QDateTime m_now;
};

} // namespace sdm
