#pragma once
// The account settings: one row per account position 1..1310, held in a record array of
// their own, moved from and to phones.ini, and the small routines the rest of the program
// reads account data through. Row N and IssaArray position N are the same account.

#include "accounts/Issa.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

namespace sdm {

class TErrorLog;

// One value rule of a user-defined operator.
struct TCustomOperatorParsing
{
    bool Enabled = false;
    bool IsRegExpr = false; // false: the value lies between StrBefore and StrAfter
    QString StrBefore;
    QString StrAfter;
    QString RegExpr;

    bool operator==(const TCustomOperatorParsing &o) const;
    bool operator!=(const TCustomOperatorParsing &o) const { return !(*this == o); }
};

// A user-defined operator (Region "Custom"): a query and five value rules.
struct TCustomOperator
{
    QString URL;
    QString QueryString; // "[login]" and "[password]" are replaced when querying
    bool UseGet = false;
    TCustomOperatorParsing Balance;
    TCustomOperatorParsing Internet;
    TCustomOperatorParsing Minutes;
    TCustomOperatorParsing Expired;
    TCustomOperatorParsing AnyStr;

    bool operator==(const TCustomOperator &o) const;
    bool operator!=(const TCustomOperator &o) const { return !(*this == o); }
};

// Value shown for an account in the tray.
enum ShowInBallonValue : quint8 {
    ShowBalance = 0,
    ShowSpendBalance = 1,
    ShowMinutes = 2,
    ShowInternet = 3,
};

// Extended per-account settings.
struct TExSetupPhone
{
    bool Individual = false;
    double BalanceLessThen = 0;
    qint32 TurnOffLessThen = 0;
    qint32 PauseBeforeRequest = 0;
    QString PhoneDescription; // line breaks kept as the six characters "#13#10"
    QString Indication;
    qint32 IndicColor = 0; // Windows colour value (blue-green-red)
    bool IndividAverage = false;
    bool CalcAverageDays = false;
    qint32 AverageDays = 0;
    bool CalcAverageBegin = false;
    qint32 AverageBegin = 0;
    quint16 BalanceNotChangedMoreThen = 0;
    bool MultDiv = false;
    qint32 mdOperation = 0; // 0 divide, 1 multiply, 2 add, 3 subtract
    double mdConstant = 0;  // a cleared row has none; the file reader's default is 1
    QString AddUrl;
    quint8 ShowInBallon = ShowBalance;
    bool IgnoreAutoRequest = false;
    bool IgnoreZerroIsError = false;
    bool IgnoreForTotalSumm = false;
    bool IgnoreForMinBalanceInTray = false;

    bool operator==(const TExSetupPhone &o) const;
    bool operator!=(const TExSetupPhone &o) const { return !(*this == o); }
};

// One account's settings row.
struct TPhoneSetting
{
    QString Number;
    QString Password; // plain text in memory, scrambled on disk
    QString Alias;
    QString Region; // ShortName of a catalogue entry, or "Custom"
    bool Monitor = false;
    bool TrayShow = false;
    TExSetupPhone ExSetup;
    TCustomOperator Custom; // meaningful only for Region "Custom"
    // The stored Password text of a row whose password could not be decoded. A save writes
    // it back unchanged while Password stays empty, so a damaged line never loses the
    // password; setting a new Password supersedes it.
    QString UndecodedPassword;

    // A password cp1251 cannot hold raises SdmError and leaves the row as it was.
    void setPassword(const QString &plain);

    bool operator==(const TPhoneSetting &o) const;
    bool operator!=(const TPhoneSetting &o) const { return !(*this == o); }
};

// What the loader needs of the operator catalogue: whether a Region code names an entry,
// and the first entry's ShortName that replaces an unknown code. Without `exists` every
// code is taken as it stands.
struct RegionResolver
{
    std::function<bool(const QString &)> exists;
    QString firstShortName;
};

// The global averaging choice (options section Additional).
struct GlobalAverageOptions
{
    bool calcAverageDays = true;
    int averageDays = 30;
    int averageBegin = 1;
};

// The global alarm marks (options section Mark).
struct GlobalMarkOptions
{
    bool markIfBalance = false;
    double balanceLessThen = 0;
    bool markIfTurnOff = false;
    int turnOffLessThen = 2;
};

// What a load found wrong with the file; every entry is also appended to Errors.txt when
// an error log is given.
struct PhonesLoadReport
{
    bool fileExists = false;
    int blocksRead = 0; // blocks taken into rows
    QStringList problems;
};

class PhoneSettings
{
public:
    static constexpr const char *kCustomRegion = "Custom";
    static constexpr const char *kLanBRegion = "LanB";

    explicit PhoneSettings(int phoneCount = kMaxPhones);

    // Number of positions in use, 1..1310.
    int PhoneCount() const { return m_phoneCount; }
    void setPhoneCount(int count);

    // Row n, 1..1310; any other index raises.
    const TPhoneSetting &row(int n) const;
    // Row n to change in place; marks the list changed.
    TPhoneSetting &editRow(int n);
    // Replaces row n and marks the list changed. A text value with characters cp1251 cannot
    // hold raises SdmError naming the field, and the row stays as it was.
    void setRow(int n, const TPhoneSetting &value);
    void clearRows();

    // Moves row a to position b; the rows in between shift by one place.
    void MovePhoneLine(int a, int b);

    // The program changed rows since the last load or save. Every routine that changes
    // rows sets it; a load and a save to the loaded file clear it.
    bool isChanged() const { return m_changed; }

    QString UserPhone(int n) const;
    QString Password(int n) const;
    QString Alias(int n) const;
    bool MonitorPhoneEnabled(int n) const;

    // Reads rows 1..count; a missing file loads nothing and leaves every row empty. A damaged
    // file loads every row it can; the problems come back in the report and are appended to
    // Errors.txt through `errors` when given. Blocks beyond count are kept as text and
    // written back by the next save, so a save never drops an account it did not read.
    PhonesLoadReport LoadPhonesInfoFromIni(const QString &fileName, int count, const RegionResolver &regions,
                                           TErrorLog *errors = nullptr);
    // Same rules on a text already in memory.
    PhonesLoadReport LoadPhonesInfoFromText(const QString &text, int count, const RegionResolver &regions,
                                            TErrorLog *errors = nullptr);
    // Writes rows 1..count atomically, cp1251, CR LF. A text value cp1251 cannot hold
    // raises SdmError naming the account and field, and the file stays as it was.
    void SavePhonesInfoToIni(const QString &fileName, int count);
    QString PhonesInfoText(int count) const;
    // The block of row n as the file holds it, header "[Phone] #n" included.
    QString PhoneBlockText(int n) const;

    // The save at exit and after the settings: rows 1..PhoneCount to the file of the last
    // load, only when the program changed them. A file that changed on disk since it was
    // read is read again instead, and the program's changes are dropped (the hand edit
    // wins; the reason goes to Errors.txt). Returns whether it wrote the file.
    bool SavePhonesInfoIfChanged(const RegionResolver &regions, TErrorLog *errors = nullptr);

    // Reload-when-changed: the file of the last load from disk.
    const QString &fileName() const { return m_fileName; }
    // Reloads rows 1..PhoneCount when the file differs from what the last load read or the
    // last save wrote (its time or size moved, and its content with them); returns whether
    // it reloaded.
    bool ReloadIfChanged(const RegionResolver &regions, TErrorLog *errors = nullptr);

    // Alarm thresholds; kNoNumber when the account has none.
    double AlarmBalance(int n, const GlobalMarkOptions &marks) const;
    int GetAlarmTurnOff(int n, const GlobalMarkOptions &marks) const;
    bool NeedMarkBalance(int n, const TIssa &issa, const GlobalMarkOptions &marks) const;
    bool NeedMarkTurnOff(int n, const TIssa &issa, const GlobalMarkOptions &marks) const;
    // Either mark: the account is one of the "highlighted" ones.
    bool NeedMark(int n, const TIssa &issa, const GlobalMarkOptions &marks) const;

    // Days over which RealAverage and MinAverage of account n are computed.
    int AverageDaysForPhone(int n, const GlobalAverageOptions &global, const QDate &today) const;

private:
    // What the program last read from or wrote to its file.
    struct FileState
    {
        bool known = false; // false: never read, or the read failed
        bool exists = false;
        QDateTime time;
        qint64 size = -1;
        QByteArray hash;
    };

    TPhoneSetting &rowSlot(int n);
    bool diskDiffersFromFileState() const;

    int m_phoneCount;
    // Grown on first write to a row (index 0 unused); a deque keeps references to rows
    // valid while it grows.
    std::deque<TPhoneSetting> m_rows;
    // Blocks of the last load beyond its count, by 1-based block number.
    QMap<int, QString> m_unloadedBlocks;
    QString m_fileName;
    FileState m_fileState;
    bool m_changed = false;
};

// Human form of a phone number: "(999) 000-1122", "(375 29) 000-1122", or s unchanged.
QString FormatPhone(const QString &s);
// The record's Alias; else its trimmed UserName; else its trimmed PhoneNumber.
QString PhoneAliasEx(const TIssa &issa);
// The formatted number, with " (alias)" when the record has an alias.
QString PhoneHumanInfo(const TIssa &issa);
// Days since the day `monthDay` of this or the previous month, today counted as day 1.
int DaysSinceMonthDay(int monthDay, const QDate &today);

} // namespace sdm
