/*
 * Gives the robot XML parsers one way to read elements and operator errors. find and group wrap
 * RegExFind and RegExGroup1, and the converters give 0 for text that is not a number.
 * applyOperatorError turns an error element into the record's error state, readActiveOrLocked
 * words the status, and ParseVolumes fills package volumes.
 */
#include "parsers/BalanceParser_MegafonXML_Shared.h"

#include "parsers/BalanceParser_Common.h"
#include "parsers/RegExpr.h"
#include "util/SdmError.h"

namespace sdm {

namespace mgfxml {

const char *const kRobotDenied = "Доступ автоматизированным системам запрещен";
const char *const kRobotDeniedHint = "Вам надо подключить эту услугу через Сервис-Гид";
const char *const kRobotReplacement
    = "Доступ для автоматизированных систем запрещен.\r\n"
      "Вам надо подключить эту услугу через Сервис-Гид или обратиться в абонентскую службу";
const char *const kRobotNotAllowed = "Robot login is not allowed";
const char *const kStatusActive = "Активный";
const char *const kStatusInactive = "Не активный";
const char *const kErrorWithoutText = "Оператор сообщил об ошибке без описания";

bool find(const QString &expression, const QString &answer, QString *value)
{
    return RegExFind(expression, answer, value);
}

QString group(const QString &expression, const QString &answer) { return RegExGroup1(expression, answer); }

Money decimalMoney(const QString &text) { return MoneyTextDef(text, Money()); }

double decimal(const QString &text) { return StrToFloatDef(text, 0); }

int integer(const QString &text) { return StrToIntDef(text, 0); }

bool applyOperatorError(const QString &expression, const QString &answer, TIssa &issa, bool robotRule, ErrorPlace place)
{
    QString message;
    if (!find(expression, answer, &message))
        return false;
    if (TrimBlanks(message).isEmpty()) {
        // An answer that is an error element and nothing else must not pass for a success
        // with empty fields; an empty error element beside the data (checked last) is no error.
        if (place == ErrorPlace::Last)
            return false;
        message = QString::fromUtf8(kErrorWithoutText);
    }
    // The hint is appended only when the message equals the operator's text exactly; any extra
    // words stop it.
    if (message == QString::fromUtf8(kRobotDenied))
        message += QLatin1String("\r\n") + QString::fromUtf8(kRobotDeniedHint);
    // Replaces the whole message, not just the phrase: "Error: Robot login is not allowed" becomes
    // kRobotReplacement.
    if (robotRule && message.contains(QLatin1String(kRobotNotAllowed)))
        message = QString::fromUtf8(kRobotReplacement);
    issa.ErrorMsg = message;
    // Every recorded error, empty or not, marks the request as failed on the user's side. The
    // parsers that check with ErrorPlace::First return as soon as this gives true.
    issa.RequestState = RequestFailedUser;
    return true;
}

void readActiveOrLocked(const QString &answer, TIssa &issa, bool rawFallback)
{
    QString digit;
    // The STATUS element must follow a line break. "1" gives Активный and any other single digit
    // gives Не активный.
    if (find(QStringLiteral("<IS_ACTIVE_OR_LOCKED>.*?\\n<STATUS>(\\d)</STATUS>"), answer, &digit))
        issa.BlockStatus = QString::fromUtf8(digit == QLatin1String("1") ? kStatusActive : kStatusInactive);
    if (rawFallback && issa.BlockStatus.isEmpty())
        issa.BlockStatus = group(QStringLiteral("<STATUS>(.*?)</STATUS>"), answer);
}

} // namespace mgfxml

void ParseVolumes(const QString &answer, TIssa &issa)
{
    guarded("BalanceParser_MegafonXML_Shared.ParseVolumes", [&] {
        using namespace mgfxml;
        // Each read runs only while its field is zero, so a value a parser set earlier is kept:
        // SMS already at 5 stays 5.
        if (issa.SMS == 0)
            issa.SMS = integer(group(QStringLiteral("<PLAN_SI>шт</PLAN_SI>.*?<VOLUME_AVAILABLE>(.*?)<"), answer));
        if (issa.Minutes == 0)
            issa.Minutes = integer(group(QStringLiteral("<PLAN_SI>мин</PLAN_SI>.*?<VOLUME_AVAILABLE>(.*?)<"), answer));
        if (issa.Internet == 0)
            issa.Internet = decimal(group(QStringLiteral("<PLAN_NAME>Интернет.*?<VOLUME_AVAILABLE>(.*?)<"), answer));
    });
}

} // namespace sdm
