#pragma once
// Account rows for the tests of the account-list files (text and workbook).

#include "accounts/PhoneSettings.h"

#include <QtTest>

namespace sdmtest {

// Account n with a number, a password, an alias, an operator code (two alternating), monitored,
// and extended settings a list file does not carry.
inline sdm::TPhoneSetting sampleAccount(int n)
{
    sdm::TPhoneSetting r;
    r.Number = QStringLiteral("916000%1").arg(n, 4, 10, QLatin1Char('0'));
    r.Password = QStringLiteral("пароль%1").arg(n);
    r.Alias = QStringLiteral("Псевдоним %1").arg(n);
    r.Region = n % 2 ? QStringLiteral("MgfV") : QStringLiteral("Bee");
    r.Monitor = true;
    r.ExSetup.Individual = true;
    r.ExSetup.Indication = QStringLiteral("Семья");
    r.Custom.URL = QStringLiteral("http://example.invalid/");
    return r;
}

// What a list file brings back of every row: number, alias and operator; never the password;
// every row monitored and the first one shown in the tray.
inline void verifyImportedRows(const sdm::PhoneSettings &source, const sdm::PhoneSettings &target, int count)
{
    for (int n = 1; n <= count; ++n) {
        const sdm::TPhoneSetting &r = target.row(n);
        QCOMPARE(r.Number, source.row(n).Number);
        QCOMPARE(r.Alias, source.row(n).Alias);
        QCOMPARE(r.Region, source.row(n).Region);
        QVERIFY(r.Password.isEmpty());
        QVERIFY(r.Monitor);
        QCOMPARE(r.TrayShow, n == 1);
    }
}

} // namespace sdmtest
