#pragma once
// One account's record: the latest query result, the figures derived from the history,
// and the bookkeeping of the request cycle. Plain value type, copied whole.

#include "util/Money.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace sdm {

// Progress and kind of failure of an account's last query.
enum RequestStateValue : quint8 {
    RequestIdle = 0,          // idle, or the last parse succeeded
    RequestRunning = 1,       // query running
    RequestFailedPassing = 2, // time-out, server error, session expired, stopped by the user
    RequestFailedUser = 3,    // wrong password, blocked user, wrong number: the user must act
};

struct TIssa
{
    qint32 PhoneID = 0;
    QString LicSchet;
    QString Contract;
    QString Alias;
    QString UserName;
    QString PhoneNumber;
    QString PhoneReal;
    QString TarifPlan;
    QString BlockStatus;
    QString AnyString;
    Money Balance;
    Money Balance2;
    Money Balance3;
    Money SpendBalance;
    Money KreditLimit;
    QString UslugiOn;
    QString UslugiOnText;
    double BalanceRUB = 0;
    QString Currenc;
    double Average = 0;
    double RealAverage = 0;
    qint32 TurnOff = 0;
    QString TurnOffStr;
    qint32 CalcTurnOff = 0;
    double Recomend = 0;
    qint32 SMS = 0;
    double SMS_USD = 0;
    double SMS_RUB = 0;
    qint32 Minutes = 0;
    double MinDelta = 0;
    double MinDeltaQuery = 0;
    double MinAverage = 0;
    double SpendMin = 0;
    qint32 Seconds = 0;
    double MinSonet = 0;
    double MinLocal = 0;
    qint32 JeansExpired = 0;
    QString BeeExpired;
    double BalDelta = 0;
    double BalDeltaQuery = 0;
    qint32 NoChangeDays = 0;
    double ObPlat = 0;
    double Internet = 0;
    double InternetUSD = 0;
    double InternetRUB = 0;
    double USDRate = 0;
    double LastQueryTime = 0; // days since 1899-12-30
    bool Success = false;
    QString ErrorMsg;
    QStringList Pages;
    quint8 RequestState = RequestIdle;
};

// Every field to its empty value; Pages stays as it is.
void ClearIssa(TIssa &issa);
// Success false, ErrorMsg empty, RequestState 0, Pages cut to its first entry.
void SetNotSuccess(TIssa &issa);

constexpr int kMaxPhones = 1310;

// The records of positions 1..1310; slot 0 is never used. An index outside 1..1310 is a
// programming error and raises SdmError.
class IssaArray
{
public:
    IssaArray() : m_items(kMaxPhones + 1) {}
    TIssa &operator[](int n);
    const TIssa &operator[](int n) const;
    static void checkIndex(int n);

private:
    std::vector<TIssa> m_items;
};

} // namespace sdm
