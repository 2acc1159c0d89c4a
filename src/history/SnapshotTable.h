#pragma once
// The account snapshot: one tab-separated line per monitored account, the file that batch
// mode writes and that external plug-ins receive.

#include "accounts/Issa.h"

#include <QDateTime>
#include <QStringList>
#include <vector>

namespace sdm {

struct SnapshotAccount
{
    int number = 0; // account position N
    const TIssa *issa = nullptr;
    QString indication;              // group name of the extended settings
    QString description;             // PhoneDescription as stored
    double alarmBalance = kNoNumber; // kNoNumber: no threshold
    int alarmTurnOff = kNoNumber;    // kNoNumber: no threshold
};

// Lines 1..4 of the file: program line, optional plug-in line, date line, empty line.
QStringList snapshotPreamble(const QString &programName, const QString &pluginName, const QDateTime &now);

// Appends the header line and one line per account (the caller passes the monitored
// accounts in number order). True when at least one account line was added. Tabs and line
// breaks inside a text are written as blanks.
bool SaveAllInfoToTextFile(QStringList &lines, const std::vector<SnapshotAccount> &accounts);

// "dd.mm.yyyy hh:nn:ss", the time left out at exactly midnight (30.12.1899 when never queried).
QString snapshotDateTime(double oleDate);

} // namespace sdm
