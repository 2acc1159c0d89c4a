#pragma once
// The balance table's context menu as data: its entries (object names and captions),
// when each one is shown, and the texts the copy submenu offers.

#include "accounts/Issa.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace sdm {

enum class MenuEntry {
    QueryOne,
    QueryFromHere,
    Stop,
    History,
    Sms,
    Description,
    Copy,
    Cabinet,
    ErrorMessage,
    LoadedPages,
    Services,
    Export,
    OnlyMarked,
    ParamSets,
    Plugins,
    Find,
};

struct MenuEntryInfo
{
    MenuEntry entry;
    const char *objectName;
    const char *caption;
};

// The entries in menu order.
const std::vector<MenuEntryInfo> &BalanceMenuEntries();
const MenuEntryInfo &menuEntryInfo(MenuEntry e);

// What decides the shown entries for the account under the mouse.
struct AccountMenuFacts
{
    bool busy = false;        // a round of queries runs
    bool smsPage = false;     // the operator entry has an SMS page
    bool description = false; // the account has a description
    bool copyEntries = false; // the copy submenu has entries
    bool cabinet = false;     // the operator entry can open the personal cabinet
    bool errorText = false;   // the last query left an error text
    bool pages = false;       // the account has stored pages
    bool services = false;    // UslugiOn.ini has the account's services list
    bool paramSets = false;   // parameter sets exist
    bool plugins = false;     // information-window plug-ins are configured
};

bool menuEntryShown(MenuEntry e, const AccountMenuFacts &f);

// The copy submenu: the number in its forms, then alias, name and account number. An
// entry "-" is a separator.
QStringList copyEntries(const TIssa &issa, const QString &alias);

// "При запросе информации произошла ошибка: " and the error on the next line.
QString queryErrorText(const QString &error);

} // namespace sdm
