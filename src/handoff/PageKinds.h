#pragma once
// The page kind: the small number 0..93 the engine gives every completed page. The numbers
// are the engine's vocabulary (the hand-off table, the logs, the plug-ins see them), so
// they stay numbers; the names only help reading.

#include "accounts/Issa.h"

#include <QString>

namespace sdm {

namespace PageKind {
enum : int {
    None = 0,
    TMobile = 1,
    Motiv = 2,
    MtsAlania = 3,
    Mgts = 4,
    Skype = 5,
    MtsLK = 6,
    MtsLkAndIp = 7,
    BeeCorp = 8,
    BeeNewLK = 9,
    Tele2 = 10,
    Utel = 11,
    Velcom = 12,
    SkyP2 = 13,
    SkyP3 = 14,
    LightEnter = 15,
    LightMenu = 16,
    LightInput = 17,
    LightTarif = 18,
    LightLogout = 19,
    SkyM = 20,
    LanB = 21,
    Custom = 22,
    IUrl = 23,
    IssaPlugin = 24,
    SmartsOfficeLogin = 25,
    IssaLoginForm = 26,
    MtsWelcome = 27,
    MtsAccountStatus = 28,
    MegafonKV = 30,
    SkyE = 31,
    AlterPhone = 32,
    BashLogin = 33,
    MegafonAll = 34,
    MegafonMoscowBalance = 35,
    MegafonMoscowTray = 36,
    MegafonLK = 38,
    MegafonSib = 39,
    MegafonDV = 40,
    MegafonDVTray = 41,
    MegafonVolgaTray = 42,
    MegafonVolga = 43,
    MegafonUralTray = 44,
    MegafonUral = 45,
    MegafonSZTray = 46,
    MegafonSibTray = 47,
    MegafonCentrTray = 48,
    MegafonPV = 49,
    MegafonCentr = 50,
    MegafonCentrSSever = 51,
    MegafonGo2Page = 52,
    MegafonCentrYug = 53,
    IFon = 54,
    IFon2 = 55,
    SkylinkXml = 56,
    Emkah = 57,
    SkylinkSpb = 58,
    SubmitFormForProgram = 59,
    Shupashkar = 60,
    YarGsm = 61,
    Kyivstar = 63,
    SkyKuban = 64,
    MtsAssistant = 65,
    BmTelecom = 66,
    Tatarstan = 67,
    BeeOldLogin = 68,
    PleaseWait = 69,
    BeeOldAccount = 70,
    BeeOldSessionEnded = 71,
    ErrorOccurred = 72,
    BeeEcareLogin = 73,
    BeeMenu = 74,
    BeeFilter = 75,
    BeeProfile = 76,
    BeePrepaidBalance = 77,
    BeePrepaidServices = 78,
    BeeRefreshedBalance = 79,
    BeeFinancialInfo = 80,
    BeeNoBalanceMenu = 81,
    BeeBalance = 82,
    Sonet = 83,
    // Error kinds 84..93.
    InternalServerError = 84,
    ServiceUnavailable = 85,
    Unrecognised = 86,
    AuthenticationError = 87,
    PendingErrorKind = 88,
    SessionExpired = 89,
    TimedOut = 90,
    XmlAnswerError = 91,
    WrongPassword = 92,
    UserBlocked = 93,
};
}

// The page was an XML answer that the browser showed as a tree: the working html is rebuilt
// from the page's texts.
bool IsXmlFromTextKind(int kind);
// The kept page is the raw text inside <pre>, so the page viewer shows it as it came.
bool IsPreformattedKind(int kind);
// After the action of these kinds FinishProcessDocument and AfterRequest run.
bool IsCompletionKind(int kind);
bool IsErrorKind(int kind); // 84..93

struct ErrorKindOutcome
{
    QString errorMsg;
    quint8 requestState = RequestIdle;
};

// ErrorMsg and RequestState of an error kind; kind 88 reports pendingError. Raises SdmError
// for a kind outside 84..93.
ErrorKindOutcome ErrorKindResult(int kind, const QString &pendingError);

// The action of an error kind on the account record (QueryDone is the caller's).
void ApplyErrorKind(TIssa &record, int kind, const QString &pendingError);

} // namespace sdm
