#include "accounts/AccountListText.h"

#include "accounts/PhoneSettings.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

namespace sdm {

namespace {

const char *const kSaveWhere = "TfrmSetup.bnSavePhonesToCsvClick";
const char *const kLoadWhere = "TfrmSetup.bnLoadPhonesFromCSVClick";

bool startsWithUtf8Bom(const QByteArray &bytes) { return bytes.startsWith("\xEF\xBB\xBF"); }

// The four fields of a line: split at its first three tabs, the code keeps any further ones
// (before trimming). A line with fewer tabs fills nothing.
std::optional<AccountListEntry> parseLine(const QString &line)
{
    const int t1 = line.indexOf(QLatin1Char('\t'));
    const int t2 = t1 < 0 ? -1 : line.indexOf(QLatin1Char('\t'), t1 + 1);
    const int t3 = t2 < 0 ? -1 : line.indexOf(QLatin1Char('\t'), t2 + 1);
    if (t3 < 0)
        return std::nullopt;
    AccountListEntry e;
    e.login = listField(line.left(t1), kListLoginMax);
    e.password = listField(line.mid(t1 + 1, t2 - t1 - 1), kListPasswordMax);
    e.alias = listField(line.mid(t2 + 1, t3 - t2 - 1), kListAliasMax);
    e.code = listField(line.mid(t3 + 1), kListCodeMax);
    return e;
}

} // namespace

// Cyrillic in cp1251 is almost never valid UTF-8 (its letters are lead bytes followed by
// more lead bytes), so a non-ASCII text that decodes cleanly as UTF-8 was written as UTF-8.
bool IsUtf8Text(const QByteArray &bytes)
{
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    return !decoded.isEmpty() && !utf8.hasError();
}

QString AccountListTextOf(const std::vector<AccountListEntry> &accounts)
{
    QString text;
    for (const AccountListEntry &e : accounts)
        text += e.login + QStringLiteral("\t\t") + e.alias + QLatin1Char('\t') + e.code + QStringLiteral("\r\n");
    return text;
}

int SaveAccountListText(const PhoneSettings &phones, const QString &path, const AccountListProgress &progress)
{
    return guarded(kSaveWhere, [&] {
        const std::vector<AccountListEntry> accounts = ExportedAccounts(phones);
        writeExactTextFileAtomic(WithDefaultSuffix(path, AccountListTextSuffix()), AccountListTextOf(accounts));
        if (progress)
            progress(int(accounts.size()));
        return int(accounts.size());
    });
}

AccountList ParseAccountListText(const QByteArray &bytes, int phoneCount)
{
    const bool utf8 = IsUtf8Text(bytes);
    if (bytes.contains('\0') || (utf8 && !startsWithUtf8Bom(bytes)))
        throw SdmError(QStringLiteral("Файл записан не в кодировке Windows-1251. Сохраните список в этой кодировке "
                                      "(в Excel: \"Текст (разделитель - табуляция)\") и повторите импорт"));
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // A byte-order mark counts only before valid UTF-8: in cp1251 it is three letters.
    const QString text = utf8 ? QString::fromUtf8(bytes.mid(3)) : fromCp1251(bytes);
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the break that ends the last line
    AccountList list;
    for (int k = 0; k < lines.size() && k < phoneCount; ++k)
        list.rows.push_back(parseLine(lines[k]));
    if (list.used() == 0)
        throw SdmError(QStringLiteral("В файле нет ни одной строки списка телефонов. Каждая строка должна содержать "
                                      "четыре поля, разделенных знаком \"табуляция\": логин, пароль, псевдоним, "
                                      "оператор"));
    return list;
}

AccountList ReadAccountListText(const QString &path, int phoneCount)
{
    return guarded(kLoadWhere, [&] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw SdmError(QStringLiteral("Не удалось открыть файл %1 (%2)").arg(path, f.errorString()));
        return ParseAccountListText(f.readAll(), phoneCount);
    });
}

int LoadAccountListText(PhoneSettings &phones, const QString &path, const AccountListProgress &progress)
{
    const AccountList list = ReadAccountListText(path, phones.PhoneCount());
    return guarded(kLoadWhere, [&] { return ApplyAccountList(phones, list, progress); });
}

} // namespace sdm
