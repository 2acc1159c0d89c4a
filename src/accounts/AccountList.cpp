/*
 * Bridges an imported or exported account list and the account rows of PhoneSettings, plus the
 * settings window's texts around that exchange. ExportedAccounts reads only monitored rows and
 * leaves out passwords. ApplyAccountList works in two passes: it checks every value of every slot
 * first, and only then clears the rows and fills them. So a list refused by the check leaves the
 * rows untouched.
 */
#include "accounts/AccountList.h"

#include "accounts/PhoneSettings.h"
#include "util/Cp1251.h"

#include <QFileInfo>
#include <algorithm>

namespace sdm {

int AccountList::used() const
{
    // Counts only slots holding an entry; empty slots mark rows that stay cleared.
    return int(std::count_if(rows.begin(), rows.end(), [](const auto &slot) { return slot.has_value(); }));
}

// Trimming comes first, so (" abc ", 2) gives "ab", not " a".
QString listField(const QString &value, int max) { return value.trimmed().left(max); }

TPhoneSetting ClearedPhoneRow()
{
    TPhoneSetting row;
    row.Region = QStringLiteral("МтсM");
    return row;
}

std::vector<AccountListEntry> ExportedAccounts(const PhoneSettings &phones)
{
    std::vector<AccountListEntry> out;
    // Rows are numbered from 1 up to PhoneCount inclusive.
    for (int n = 1; n <= phones.PhoneCount(); ++n) {
        const TPhoneSetting &row = phones.row(n);
        if (!row.Monitor)
            continue;
        AccountListEntry e;
        e.login = row.Number.left(kListLoginMax);
        e.alias = row.Alias.left(kListAliasMax);
        e.code = row.Region.left(kListCodeMax);
        out.push_back(e);
    }
    return out;
}

int ApplyAccountList(PhoneSettings &phones, const AccountList &list, const AccountListProgress &progress)
{
    // Slots beyond PhoneCount are ignored: 10 slots with 8 rows fill at most rows 1 to 8.
    const int count = std::min(phones.PhoneCount(), int(list.rows.size()));
    // Checked before anything is cleared, so a refused list leaves the rows as they were.
    for (int k = 0; k < count; ++k) {
        const std::optional<AccountListEntry> &e = list.rows[size_t(k)];
        if (!e)
            continue;
        // The label names the 1-based line and the field, e.g. "строка 3, пароль".
        const auto check = [k](const QString &value, const char *field) {
            requireCp1251(value, QStringLiteral("строка %1, %2").arg(k + 1).arg(QString::fromUtf8(field)));
        };
        check(e->login, "логин");
        check(e->password, "пароль");
        check(e->alias, "псевдоним");
        check(e->code, "оператор");
    }

    phones.clearRows();
    // Every row is reset, so a row whose slot is empty ends up cleared rather than keeping its old
    // values.
    for (int n = 1; n <= phones.PhoneCount(); ++n)
        phones.editRow(n) = ClearedPhoneRow();
    int filled = 0;
    for (int k = 0; k < count; ++k) {
        const std::optional<AccountListEntry> &e = list.rows[size_t(k)];
        if (e) {
            TPhoneSetting &row = phones.editRow(k + 1);
            row.Number = e->login;
            row.setPassword(e->password);
            row.Alias = e->alias;
            row.Region = e->code;
            row.Monitor = true;
            ++filled;
        }
        // Progress counts slots visited, empty ones included, not rows filled.
        if (progress)
            progress(k + 1);
    }
    phones.editRow(1).TrayShow = true;
    return filled;
}

QString ImportConfirmText()
{
    return QStringLiteral("Внимание! Все номера и пароли будут заменены новыми. Продолжить?");
}

QString ImportDoneText(int count) { return QStringLiteral("Импорт успешно завершен!\r\nТелефонов: %1").arg(count); }

QString ExportDoneText(int count) { return QStringLiteral("Экспорт успешно завершен!\r\nТелефонов: %1").arg(count); }

QString ImportButtonsCaption() { return QStringLiteral("Импорт из"); }

QString ExportButtonsCaption() { return QStringLiteral("Экспорт в"); }

QString TextButtonHint() { return QStringLiteral("Данные разделенные знаком \"табуляция\""); }

QString WithDefaultSuffix(const QString &fileName, const QString &suffix)
{
    // "list" becomes "list.csv", while "list.txt" stays as it is.
    return QFileInfo(fileName).suffix().isEmpty() ? fileName + suffix : fileName;
}

} // namespace sdm
