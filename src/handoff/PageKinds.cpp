/*
 * Classifies page kinds by fixed number lists and maps the error kinds 84..93 to the record's
 * error message and request state. The classifiers are independent lookups; ApplyErrorKind is the
 * only function here that changes a record.
 */
#include "handoff/PageKinds.h"

#include "util/SdmError.h"

#include <algorithm>
#include <iterator>

namespace sdm {

namespace {

template <size_t N>
bool inList(const int (&list)[N], int kind)
{
    // This is a linear search; the longest list has 17 entries.
    return std::find(std::begin(list), std::end(list), kind) != std::end(list);
}

} // namespace

bool IsXmlFromTextKind(int kind)
{
    static const int kinds[] = {30, 32, 36, 41, 42, 44, 46, 47, 48, 54, 57, 58, 60, 61, 83};
    return inList(kinds, kind);
}

bool IsPreformattedKind(int kind)
{
    // This list overlaps the XML list: every XML kind except 30 is here too, while 24, 34 and 35
    // are preformatted without being rebuilt.
    static const int kinds[] = {24, 32, 34, 35, 36, 41, 42, 44, 46, 47, 48, 54, 57, 58, 60, 61, 83};
    return inList(kinds, kind);
}

bool IsCompletionKind(int kind)
{
    // Numbers in the gaps between the ranges are not completion kinds unless listed below. For
    // example, 52, 59 and 68 return false, while 18 and 20 return true.
    if ((kind >= 1 && kind <= 14) || (kind >= 30 && kind <= 32) || (kind >= 34 && kind <= 36)
        || (kind >= 38 && kind <= 51) || (kind >= 53 && kind <= 58) || (kind >= 63 && kind <= 67))
        return true;
    static const int single[] = {18, 20, 21, 22, 24, 60, 61, 70, 76, 78, 82, 83};
    return inList(single, kind);
}

bool IsErrorKind(int kind) { return kind >= PageKind::InternalServerError && kind <= PageKind::UserBlocked; }

ErrorKindOutcome ErrorKindResult(int kind, const QString &pendingError)
{
    switch (kind) {
    case 84: return {QStringLiteral("Internal Server Error"), RequestFailedPassing};
    case 85: return {QStringLiteral("система временно недоступна"), RequestFailedPassing};
    case 86: return {QStringLiteral("Неопознанная ошибка. Просмотрите загруженные страницы."), RequestFailedPassing};
    case 87: return {QStringLiteral("Ошибка аутентификации"), RequestFailedUser};
    case 88: return {pendingError, RequestFailedUser};
    case 89:
    case 90: return {QStringLiteral("Время сеанса истекло"), RequestFailedPassing};
    case 91: return {QStringLiteral("Ошибка в XML ответе."), RequestFailedPassing};
    case 92: return {QStringLiteral("Пароль неверен!"), RequestFailedUser};
    case 93: return {QStringLiteral("Пользователь заблокирован!"), RequestFailedUser};
    default: throw SdmError(QStringLiteral("Вид страницы %1 не является видом ошибки").arg(kind));
    }
}

void ApplyErrorKind(TIssa &record, int kind, const QString &pendingError)
{
    // ErrorKindResult throws before anything is written, so a kind outside 84..93 leaves the
    // record as it was.
    const ErrorKindOutcome out = ErrorKindResult(kind, pendingError);
    record.ErrorMsg = out.errorMsg;
    record.RequestState = out.requestState;
}

} // namespace sdm
