/*
 * Describes the balance table's context menu as plain data and rules. A static table gives each
 * entry its object name and caption, and menuEntryShown decides visibility from a set of account
 * facts. copyEntries builds the texts offered for copying, and queryErrorText wraps a query error
 * for display.
 */
#include "face/table/BalanceMenu.h"

#include <QRegularExpression>

namespace sdm {
namespace {

// Entries must stay in the enum's order, because menuEntryInfo indexes this vector by the enum
// value. Adding or moving an entry needs the same change in MenuEntry.
const std::vector<MenuEntryInfo> kEntries = {
    {MenuEntry::QueryOne, "miQueryOne", "Запрос по этому телефону"},
    {MenuEntry::QueryFromHere, "miQueryFromHere", "Запрос по этому телефону и далее"},
    {MenuEntry::Stop, "miStop", "Остановить запрос"},
    {MenuEntry::History, "miHistory", "История запросов по телефону"},
    {MenuEntry::Sms, "miSms", "Отправить SMS абоненту"},
    {MenuEntry::Description, "miDescription", "Описание телефона"},
    {MenuEntry::Copy, "miCopy", "Копировать в буфер обмена"},
    {MenuEntry::Cabinet, "miCabinet", "Войти в Интернет-службу"},
    {MenuEntry::ErrorMessage, "miErrorMessage", "Просмотреть сообщение об ошибке"},
    {MenuEntry::LoadedPages, "miLoadedPages", "Посмотреть загруженные страницы"},
    {MenuEntry::Services, "miServices", "Просмотреть список подключенных услуг"},
    {MenuEntry::Export, "miExport", "Экспорт баланса в Excel"},
    {MenuEntry::OnlyMarked, "miOnlyMarked", "Показывать только \"подсвеченные\""},
    {MenuEntry::ParamSets, "miParamSets", "Выбрать набор параметров (столбцов)"},
    {MenuEntry::Plugins, "miPlugins", "Дополнительные возможности"},
    {MenuEntry::Find, "miFind", "Поиск (CTRL-F)"},
};

} // namespace

const std::vector<MenuEntryInfo> &BalanceMenuEntries() { return kEntries; }

const MenuEntryInfo &menuEntryInfo(MenuEntry e) { return kEntries[size_t(e)]; }

bool menuEntryShown(MenuEntry e, const AccountMenuFacts &f)
{
    switch (e) {
    case MenuEntry::QueryOne:
    case MenuEntry::QueryFromHere:
    case MenuEntry::History:
    // While a round of queries runs, entries that would start work are hidden, and Stop is the
    // only query entry shown.
    case MenuEntry::Export: return !f.busy;
    case MenuEntry::Stop: return f.busy;
    case MenuEntry::Sms: return f.smsPage && !f.busy;
    case MenuEntry::Description: return f.description && !f.busy;
    case MenuEntry::Copy: return f.copyEntries;
    case MenuEntry::Cabinet: return f.cabinet;
    case MenuEntry::ErrorMessage: return f.errorText;
    case MenuEntry::LoadedPages: return f.pages;
    case MenuEntry::Services: return f.services;
    case MenuEntry::ParamSets: return f.paramSets;
    case MenuEntry::Plugins: return f.plugins && !f.busy;
    case MenuEntry::OnlyMarked:
    case MenuEntry::Find: return true;
    }
    // This line is reached only for a value outside the enum.
    return false;
}

QStringList copyEntries(const TIssa &issa, const QString &alias)
{
    // The real number is preferred, with the stored phone number as the fallback.
    QString number = issa.PhoneReal.trimmed();
    if (number.isEmpty())
        number = issa.PhoneNumber.trimmed();
    static const QRegularExpression eleven(QStringLiteral("^[78]\\d{10}$"));
    static const QRegularExpression ten(QStringLiteral("^\\d{10}$"));
    // An 11-digit number starting with 7 or 8 loses that first digit: "81234567890" becomes
    // "1234567890".
    if (eleven.match(number).hasMatch())
        number.remove(0, 1);
    QStringList e;
    const QString sep = QStringLiteral("-");
    // A 10-digit number yields its plain and prefixed forms, the 3-digit code and 7-digit rest,
    // and the bracketed forms. For "1234567890", p is "(123) 456-7890". Any other non-empty number
    // is offered as it is.
    if (ten.match(number).hasMatch()) {
        const QString p = QStringLiteral("(%1) %2-%3").arg(number.left(3), number.mid(3, 3), number.right(4));
        e << number << "8" + number << "7" + number << "+7" + number << sep << number.left(3) << number.right(7) << sep
          << p << "8 " + p << "+7 " + p;
    } else if (!number.isEmpty()) {
        e << number;
    }
    QStringList tail;
    if (!alias.isEmpty())
        tail << alias;
    if (!issa.UserName.isEmpty())
        tail << issa.UserName.left(50);
    if (!issa.LicSchet.isEmpty())
        tail << sep << issa.LicSchet;
    // A separator goes between the number group and the names only when both are present.
    if (!tail.isEmpty()) {
        if (!e.isEmpty())
            e << sep;
        e << tail;
    }
    return e;
}

QString queryErrorText(const QString &error)
{
    return QStringLiteral("При запросе информации произошла ошибка: ") + QLatin1Char('\n') + error;
}

} // namespace sdm
