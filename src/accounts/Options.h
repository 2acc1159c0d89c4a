#pragma once
// The program-wide options of "Options.ini" as a plain record, and the moves between that
// record and the in-memory INI object (LoadIniFile / SaveIniFile). Keys the record does not
// know stay in the INI object untouched; SaveIniFile writes only the keys it owns.

#include "accounts/PhoneSettings.h"

#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <functional>

namespace sdm {

class IniFile;

// Colour as the files store it: blue-green-red, 0x00BBGGRR.
using TColor = qint32;

// The stored password form, injected so this unit does not depend on how it is computed.
// decode raises on a text that is no stored form.
struct TPassCodec
{
    std::function<QString(const QString &)> encode;
    std::function<QString(const QString &)> decode;
};
// EncodePass / DecodePass.
TPassCodec DefaultPassCodec();

// Column keys of the balance table in file order, and their defaults (0 hidden, 1 shown,
// 2 shown when some monitored account has a value).
const QStringList &ColumnKeys();
int ColumnDefault(const QString &key);

struct TColumnSet
{
    TColumnSet(); // every key at its default
    std::array<int, 37> values{};
    bool cbShowOnlySelectedPhones = false;
    bool cbSummarBalance = false;

    int value(const QString &key) const; // -1 for a name that is no column key
    void setValue(const QString &key, int v);
    bool operator==(const TColumnSet &o) const;
    bool operator!=(const TColumnSet &o) const { return !(*this == o); }
};

// Hours of the period list that Connection/cbRefreshTime indexes.
const QStringList &RefreshPeriods(); // "3", "4", "5", "6", "7", "8", "12", "24"

// Every key's section, name, kind and default live once, in the key table of Options.cpp
// that LoadIniFile, SaveIniFile and the constructor share.
struct TOptions
{
    TOptions(); // every key at its default

    // Hint Window
    TColumnSet columns;
    int Digits{};
    // Mark
    bool cbMarkIfBalance{};
    bool cbMarkIfTurnOff{};
    QString edBalanceLessThen;
    QString edTurnOffLessThen;
    // Tray Icon Params
    QString FontName;
    TColor NormalColor{};
    TColor SelectColor{};
    bool FontBold{};
    bool FontAutoSize{};
    QString FontSize;
    // PhonesInfo Form
    TColor bgNormalColor{};
    TColor bgRequestColor{};
    TColor bgErrorColor{};
    bool ShowCaption{};
    bool NullIsError{};
    bool MtsGetBalanceFromFirstPage{};
    bool BeeLineGetOnlyBalance{};
    bool ShowHelpBanner{}; // read and written back unchanged
    // Additional
    bool BanUseDataBase{};
    bool CalcAverageDays{};
    int AverageDays{};
    bool CalcAverageBegin{};
    int AverageBegin{};
    // Updates
    bool AutoUpdate{};
    int AutoUpdateDays{};
    QString VersionHost; // host of the version file, set by hand; empty: no update check
    // TrayHint
    int TrayHintPhones{};
    // Connection
    bool Periodical{};
    int cbRefreshTime{}; // index in RefreshPeriods(); the file's -1 loads as the last entry
    bool Task{};
    std::array<bool, 8> cbTask{};
    std::array<QTime, 8> dtTask;
    bool Manual{};
    bool cbExecAfterRun{};
    bool cbAutoReRquest{};
    bool cbShowInnerBrowser{};
    int TimeOutMinutes{};
    // Phones
    bool rbTrayShowMinimal{};
    bool rbTrayShowMinutes{};
    bool rbTrayShowSpendBalance{};
    bool rbTrayShowInternet{};
    // Debug, Hidden: read and written back unchanged
    bool EnableLogFile{};
    bool EraseLogFile{};
    int RealAverageDaysCount{};
    // Send Mail
    bool SendMail{};
    QString MailAddress;
    QString FromAddress;
    QString SmtpServer;
    bool MailAuth{};
    QString SmtpLogin;
    QString SmtpPassword; // plain; scrambled in the file
    bool AsPlainText{};
    bool AsHtml{};
    bool AsHtmlFull{};
    bool EveryRequest{};
    bool rbOneDay{};
    QTime dtOneDay;
    bool SendOnlyRed{};
    // Lets the SMTP password travel over a connection without TLS; set by hand only.
    bool AllowPlainPasswordAuth{};
    // Zezeduvivo
    QString ZezeduvivoUserName;
    QString ZezeduvivoPassword; // plain; scrambled in the file
    bool ZezeduvivoEnabled{};
    // WWW
    bool WWWShowSumm{};
    int WWWPort{};
    QString WWWPassword; // plain; scrambled in the file
    bool WWWEnabled{};
    // Without a password the server answers only this computer unless this is set.
    bool WWWAllowNetworkWithoutPassword{};
    // ParamSet
    QString ParamSetCurrent;

    int refreshHours() const; // hours of the chosen period
};

// The global thresholds and averaging choice as the account routines take them, with
// their corrections (AverageDays <= 0 -> 30, AverageBegin outside 1..31 -> 1).
GlobalMarkOptions GlobalMarks(const TOptions &o);
GlobalAverageOptions GlobalAveraging(const TOptions &o);

// Reads the record from the INI object: defaults for missing or unreadable values, the load
// corrections applied, passwords decoded (an undecodable one loads empty). Never raises for
// the content of the file; errors of the codec's environment come as
// "TfrmMain.LoadIniFile -- > " + message.
TOptions LoadIniFile(const IniFile &ini, const TPassCodec &codec);

// Writes the record into the INI object in the file's order: column keys first, then the
// sections; the read-and-written-back keys get their current value or default. A password
// whose stored form still decodes to the record's value keeps that form; one whose stored
// text does not decode and whose value is empty is left untouched, so a damaged file loses
// nothing. Raises "TfrmMain.SaveIniFile -- > " + message, and then leaves the object as it
// was: without an encoder (nothing secret is written in the clear), or for a value with
// characters cp1251 cannot hold.
void SaveIniFile(IniFile &ini, const TOptions &o, const TPassCodec &codec);

// Parameter sets: section "Hint Window" or "ParamSet: " + name.
QString ParamSetSection(const QString &name);
QStringList ParamSetNames(const IniFile &ini); // sorted, without the prefix
TColumnSet LoadParamSet(const IniFile &ini, const QString &section);
void SaveParamSet(IniFile &ini, const QString &section, const TColumnSet &columns);
// ParamSet/Current := name when its section exists, else empty.
void SetCurrentParamSet(IniFile &ini, const QString &name);

// Value encodings of the file.
QString ColorToString(TColor c); // "clBlue" or "$00E1FFFF"
bool StringToColor(const QString &text, TColor *c);
// The colour as HTML writes it: "#RRGGBB", upper-case.
QString ColorToHtml(TColor c);

// The time-out of one query (Connection/TimeOutMinutes as entered) in milliseconds: what is no
// positive integer counts as 3 minutes, and no more than a day is waited. The worker's query
// and the program that waits for the worker both follow this one rule.
int QueryTimeOutMs(const QString &minutesText);
int QueryTimeOutMs(int minutes);
QString TimeToString(const QTime &t); // "hh:nn:ss"
bool StringToTime(const QString &text, QTime *t);
TColor ReadColor(const IniFile &ini, const QString &section, const QString &key, TColor def);
QTime ReadTime(const IniFile &ini, const QString &section, const QString &key, const QTime &def);
// Date and time "dd.mm.yyyy hh:nn:ss" as days since 1899-12-30; def when unreadable.
double ReadDateTimeValue(const IniFile &ini, const QString &section, const QString &key, double def);
void WriteDateTimeValue(IniFile &ini, const QString &section, const QString &key, double days);
// A scrambled password: empty stays empty, an undecodable text reads as empty.
// `exactLength54`: only a text of exactly 54 characters is decoded (SmtpPassword).
QString ReadSecret(const IniFile &ini, const QString &section, const QString &key, const TPassCodec &codec,
                   bool exactLength54 = false);
void WriteSecret(IniFile &ini, const QString &section, const QString &key, const QString &plain,
                 const TPassCodec &codec, bool exactLength54 = false);

// ---- Sections that other windows read and write themselves ----

struct TProxyOptions
{
    QString Proxy_Type = QStringLiteral("IE"); // "NoProxy", "Manual", "IE"; empty = "IE"
    QString Proxy_Manual;                      // host:port
    bool Proxy_UseAuthor = false;
    QString ProxyUserName;
    QString ProxyPassword; // plain

    bool useSystemSettings() const;
    bool noProxy() const;
    QString manualHost() const;
    int manualPort() const; // 8080 when missing or invalid
};
TProxyOptions LoadProxyOptions(const IniFile &ini, const TPassCodec &codec);
void SaveProxyOptions(IniFile &ini, const TProxyOptions &p, const TPassCodec &codec);

struct THistoryFormOptions
{
    QString Period = QStringLiteral("ShowLastRequest");
    QString edLastRequest = QStringLiteral("50");
    QString edLastDays = QStringLiteral("2");
    bool ShowOnlyLastPerDay = false;
    bool CalcRealAverage = true;
    int RealAverageDays = 7;
    bool ShowLabels_One = false;
    bool ShowLabels_All = false;
    bool ShowLabels_Current = false;
    bool ShowLabels_Days = false;
    bool Days_Balance = true;
    bool Days_Minutes = false;
};
THistoryFormOptions LoadHistoryFormOptions(const IniFile &ini);
// Period is written only when `writePeriod` (one of its two radio buttons is selected).
void SaveHistoryFormOptions(IniFile &ini, const THistoryFormOptions &h, bool writePeriod);

struct TRequestDetailOptions
{
    QString EMail;
    int DetailFormat = 0;
    bool ShowRequest = true;
    bool UseIssaMail = false;
};
TRequestDetailOptions LoadRequestDetailOptions(const IniFile &ini);
void SaveRequestDetailOptions(IniFile &ini, const TRequestDetailOptions &r);

// Single values of the other sections, with their defaults.
struct TMiscOptions
{
    QString MainMenuFont;                            // Fonts, read only
    QString ConnectionString;                        // DataBase
    int SmtpPort = 25;                               // Send Mail
    bool SaveLogFiles = false;                       // Debug
    bool SaveUrlAndCookies = false;                  // Debug
    bool ByBlockStatus = false;                      // Hidden
    bool RefreshContentAfterOpenPhoneWindow = false; // Additional
    double UpdatesLastRequest = 0;                   // Updates/LastRequest
    QString LastKnownVer;                            // Updates
    bool ShowCaptchaOnlyIfInfoWindowVisible = false; // Captcha
    bool NoCloseMoreThenDaysWindow = false;          // Setup
    QString ZezeduvivoLastMessge;                    // Zezeduvivo
    QString PluginEditorPath;                        // CreateEditPluginForm/Path
    int PluginEditorBodyHeight = -1;                 // CreateEditPluginForm/Body Height; -1: designed height
    QString PelorinCompanyMessage;                   // Pelorin/CompanyMessage
    // Connection/TrustedCertificateHosts: hosts whose certificate errors the user accepts
    // (a TLS-inspecting proxy); separated by ";" or ",", empty by default.
    QStringList TrustedCertificateHosts;
};
TMiscOptions LoadMiscOptions(const IniFile &ini);

// Pelorin/NewUrl: every byte of the cp1251 text inverted, as two upper-case hex digits.
QString ScrambleNewUrl(const QString &url);
bool UnscrambleNewUrl(const QString &stored, QString *url);

} // namespace sdm
