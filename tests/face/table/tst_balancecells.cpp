// Columns and cells of the balance table: which columns show, what each cell says for
// queried, never-queried and zero values, and the colours.
#include "accounts/BalanceColumns.h"
#include "face/table/BalanceCells.h"
#include "util/DateTime.h"

#include <QtTest>

using namespace sdm;

namespace {

// Non-breaking space, the thousands separator in the expected money texts.
const QChar kNbsp(0x00A0);

TIssa queried()
{
    TIssa i;
    i.Success = true;
    i.LastQueryTime = toOleDate(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    return i;
}

// The static default setting is shared by every call; digits and the two marks pass straight into
// CellInput.
BalanceCell cell(Col col, const TIssa &issa, int digits = 0, bool markBalance = false, bool markTurnOff = false)
{
    static TPhoneSetting setting;
    return balanceCell(col, CellInput{issa, setting, digits, markBalance, markTurnOff});
}

// An unknown id falls back to Col::NN.
Col colOf(const QString &id)
{
    const BalanceColumn *c = balanceColumn(id);
    return c ? c->col : Col::NN;
}

} // namespace

class TstBalanceCells : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // 38 columns, each at the index equal to its Col value, so a column can be found by position.
    // Headers carry trailing spaces, and the id Currenc still maps to Width_Currency.
    void columnsInOrderWithTheirWidthKeys()
    {
        const auto &cols = BalanceColumns();
        QCOMPARE(int(cols.size()), 38);
        for (size_t i = 0; i < cols.size(); ++i)
            QCOMPARE(int(cols[i].col), int(i));
        QCOMPARE(QString::fromUtf8(balanceColumn(Col::Balance).header), QStringLiteral("Баланс      "));
        QCOMPARE(QString::fromUtf8(balanceColumn(Col::Balance2).header), QStringLiteral("Баланс 2    "));
        QCOMPARE(columnWidthKey(QStringLiteral("Currenc")), QStringLiteral("Width_Currency"));
        QCOMPARE(columnWidthKey(QStringLiteral("Balance")), QStringLiteral("Width_Balance"));
        // Every box key but Balance's is a key of the column set.
        TColumnSet set;
        for (const BalanceColumn &c : cols) {
            if (c.checkBox)
                QVERIFY2(set.value(QString::fromLatin1(c.checkBox)) >= 0, c.checkBox);
        }
        // Header colours are compared through toQColor, not as raw TColor numbers.
        QCOMPARE(toQColor(balanceColumn(Col::SpendBalance).headerColor), QColor(128, 0, 0));
        QCOMPARE(toQColor(balanceColumn(Col::RealAverage).headerColor), QColor(0, 100, 0));
        QCOMPARE(headerBalloon(Col::Min).text, QStringLiteral("Остаток (использовано) предоплаченных минут"));
    }

    // Box states: 0 hides, 1 shows, and 2 is greyed. Min at 2 shows because withValue says so;
    // Internet at 2 is dropped; LastQueryTime at 2 shows though withValue is false. NN and Balance
    // appear with their boxes at 0.
    void visibility()
    {
        TColumnSet set;
        for (const BalanceColumn &c : BalanceColumns()) {
            if (c.checkBox)
                set.setValue(QString::fromLatin1(c.checkBox), 0);
        }
        set.setValue("cbSMS", 1);
        set.setValue("cbMin", 2);      // greyed, with a value
        set.setValue("cbInternet", 2); // greyed, no value
        set.setValue("cbLastQueryTime", 2);
        const auto withValue = [](Col c) { return c == Col::Min; };
        const std::vector<Col> cols = visibleColumns(set, withValue);
        const std::vector<Col> expected = {Col::NN, Col::Balance, Col::SMS, Col::Min, Col::LastQueryTime};
        QCOMPARE(cols, expected);
        // nnShown reads cbNN alone: false at 0, true at 2, whatever visibleColumns gives.
        QVERIFY(!nnShown(set));
        set.setValue("cbNN", 2);
        QVERIFY(nnShown(set));
    }

    // A field empty or of spaces counts as no value; Indication takes its value from the setting,
    // not from the query result.
    void hasValueRules()
    {
        TPhoneSetting s;
        TIssa i;
        QVERIFY(!columnHasValue(Col::TurnOff, i, s));
        i.TurnOffStr = "скоро";
        QVERIFY(columnHasValue(Col::TurnOff, i, s));
        QVERIFY(!columnHasValue(Col::Min, i, s));
        i.Seconds = 3;
        QVERIFY(columnHasValue(Col::Min, i, s));
        i.UslugiOn = "  ";
        QVERIFY(!columnHasValue(Col::UslugiOn, i, s));
        QVERIFY(!columnHasValue(Col::BalExpired, i, s));
        i.BeeExpired = "01.05";
        QVERIFY(columnHasValue(Col::BalExpired, i, s));
        QVERIFY(!columnHasValue(Col::Indication, i, s));
        s.ExSetup.Indication = "Офис";
        QVERIFY(columnHasValue(Col::Indication, i, s));
    }

    // A default TIssa counts as never queried: the dashed columns show "-", all others empty, even
    // with Balance, Internet and MinAverage still set.
    void neverQueried()
    {
        const QStringList dashed = {"UserName",    "LicSchet", "Balance", "Balance2",     "Balance3", "SpendBalance",
                                    "KreditLimit", "UslugiOn", "Currenc", "NoChangeDays", "USDRate",  "LastQueryTime"};
        TIssa never;
        never.Balance = Money::fromDouble(5); // a value left from before does not show either
        never.Internet = 3;
        never.MinAverage = 1;
        for (const BalanceColumn &c : BalanceColumns()) {
            if (c.col == Col::NN)
                continue;
            const QString id = QString::fromLatin1(c.id);
            QCOMPARE(cell(c.col, never).text, dashed.contains(id) ? QStringLiteral("-") : QString());
        }
    }

    // field names the TIssa member to set. For Balance, digits 0 trims to the needed decimals, 1
    // rounds to whole units and 2 keeps two with thousands separators; zero shows as 0 there but
    // as empty in SpendBalance, NoChangeDays and a USDRate that rounds to 0.
    void texts_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");

        QTest::newRow("balance automatic 12.5") << "Balance"
                                                << "Balance" << 12.5 << 0 << "12.5";
        QTest::newRow("balance automatic 100") << "Balance"
                                               << "Balance" << 100.0 << 0 << "100";
        QTest::newRow("balance 0 shown") << "Balance"
                                         << "Balance" << 0.0 << 0 << "0";
        QTest::newRow("balance thousands, two decimals")
            << "Balance"
            << "Balance" << -1234.5 << 2 << QString("-1") + kNbsp + "234.50";
        QTest::newRow("balance no decimals") << "Balance"
                                             << "Balance" << 99.6 << 1 << "100";
        QTest::newRow("spend 0 empty") << "SpendBalance"
                                       << "SpendBalance" << 0.0 << 0 << "";
        QTest::newRow("average %.2f") << "Average"
                                      << "Average" << 3.14159 << 0 << "3.14";
        // MinAverage is in hours shown as hours:minutes: 0.5 gives 00:30 and 2 gives 2:00, padded
        // differently.
        QTest::newRow("min average 0.5") << "MinAverage"
                                         << "MinAverage" << 0.5 << 0 << "00:30";
        QTest::newRow("min average 2") << "MinAverage"
                                       << "MinAverage" << 2.0 << 0 << "2:00";
        // A negative Internet value, -3 here, shows the word for unlimited instead of a number.
        QTest::newRow("internet unlimited") << "Internet"
                                            << "Internet" << -3.0 << 0 << "неограничено";
        QTest::newRow("internet whole") << "Internet"
                                        << "Internet" << 2.0 << 0 << "2";
        QTest::newRow("internet fraction") << "Internet"
                                           << "Internet" << 1.5 << 0 << "1.50";
        QTest::newRow("min delta trimmed") << "MinDelta"
                                           << "MinDelta" << 2.5 << 0 << "2.5";
        QTest::newRow("usd rate") << "USDRate"
                                  << "USDRate" << 92.5 << 0 << "92.5000";
        QTest::newRow("usd rate rounding to 0") << "USDRate"
                                                << "USDRate" << 0.00001 << 0 << "";
        QTest::newRow("no change days 0") << "NoChangeDays"
                                          << "NoChangeDays" << 0.0 << 0 << "";
        QTest::newRow("calc turn off") << "CalcTurnOff"
                                       << "CalcTurnOff" << 4.0 << 0 << "4";
    }

    // Starts from a queried account, so values, not dashes, are checked.
    void texts()
    {
        QFETCH(QString, column);
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        TIssa i = queried();
        if (field == "Balance")
            i.Balance = Money::fromDouble(value);
        else if (field == "SpendBalance")
            i.SpendBalance = Money::fromDouble(value);
        else if (field == "Average")
            i.Average = value;
        else if (field == "MinAverage")
            i.MinAverage = value;
        else if (field == "Internet")
            i.Internet = value;
        else if (field == "MinDelta")
            i.MinDelta = value;
        else if (field == "USDRate")
            i.USDRate = value;
        else if (field == "NoChangeDays")
            i.NoChangeDays = int(value);
        else if (field == "CalcTurnOff")
            i.CalcTurnOff = int(value);
        // The column comes by its id through colOf, so an unknown id lands on NN.
        QCOMPARE(cell(colOf(column), i, digits).text, text);
    }

    // Seconds above 0 give minutes:seconds padded to two digits (5:07); at 0 only the minutes
    // show. A set TurnOff number or JeansExpired wins over the trimmed string; the phone loses +7
    // and is grouped.
    void compositeTexts()
    {
        TIssa i = queried();
        i.Minutes = 5;
        i.Seconds = 7;
        QCOMPARE(cell(Col::Min, i).text, QStringLiteral("5:07"));
        i.Seconds = 0;
        QCOMPARE(cell(Col::Min, i).text, QStringLiteral("5"));
        i.TurnOffStr = " через 3 дня ";
        QCOMPARE(cell(Col::TurnOff, i).text, QStringLiteral("через 3 дня"));
        i.TurnOff = 12;
        QCOMPARE(cell(Col::TurnOff, i).text, QStringLiteral("12"));
        i.BeeExpired = "01.05.2026";
        QCOMPARE(cell(Col::BalExpired, i).text, QStringLiteral("01.05.2026"));
        i.JeansExpired = 30;
        QCOMPARE(cell(Col::BalExpired, i).text, QStringLiteral("30"));
        i.PhoneReal = "+79161234567";
        QCOMPARE(cell(Col::PhoneNum, i).text, QStringLiteral("(916) 123-4567"));
        i.UslugiOn = " 3/120 ";
        QCOMPARE(cell(Col::UslugiOn, i).text, QStringLiteral("3/120"));
        QCOMPARE(cell(Col::LastQueryTime, i).text, QStringLiteral("04.03.2026 05:06:07"));
    }

    // Marks colour only their own cells: markBalance the Balance cell, markTurnOff the turn-off
    // cells. A failed query swaps each colour for its failed form.
    void styles()
    {
        TIssa ok = queried();
        BalanceCell c = cell(Col::Balance, ok);
        QVERIFY(c.bold && c.rightAlign);
        QCOMPARE(c.fontColor, kTextSucceeded);
        QCOMPARE(cell(Col::Balance, ok, 0, true).fontColor, kMarkSucceeded);
        QCOMPARE(cell(Col::UserName, ok).rightAlign, false);
        QCOMPARE(cell(Col::UserName, ok, 0, true).fontColor, kTextSucceeded); // marks colour their own cells only
        QCOMPARE(cell(Col::CalcTurnOff, ok, 0, false, true).fontColor, kMarkSucceeded);
        TIssa failed = ok;
        failed.Success = false;
        QCOMPARE(cell(Col::Balance, failed).fontColor, kTextFailed);
        QCOMPARE(cell(Col::Balance, failed, 0, true).fontColor, kMarkFailed);
        QCOMPARE(cell(Col::TurnOff, failed, 0, false, true).fontColor, kMarkFailed);

        TPhoneSetting s;
        s.ExSetup.Indication = "Дом";
        // Blue sits in the high byte of this colour layout, so 0x00FF0000 becomes QColor(0, 0,
        // 255).
        s.ExSetup.IndicColor = 0x00FF0000; // blue
        const BalanceCell group = balanceCell(Col::Indication, CellInput{ok, s, 0, false, false});
        QCOMPARE(group.text, QStringLiteral("Дом"));
        QCOMPARE(toQColor(group.fontColor), QColor(0, 0, 255));
        QCOMPARE(numberCell(7).text, QStringLiteral("7"));
        // Each channel moves halfway to 255, rounding down: 0xE1 (225) becomes 0xF0 (240), and 0
        // becomes 0x7F (127).
        QCOMPARE(halfwayToWhite(0x00E1FFFF), TColor(0x00F0FFFF));
        QCOMPARE(halfwayToWhite(0), TColor(0x007F7F7F));
    }

    // With neither a description nor an error the balloon has no title. The #13#10 in a
    // description becomes a newline, and an error message replaces the description, trimmed and
    // marked as an error.
    void balloonsAndTotals()
    {
        TIssa i;
        TExSetupPhone ex;
        QVERIFY(accountBalloon(i, ex).title.isEmpty());
        ex.PhoneDescription = "строка 1#13#10строка 2";
        BalloonText b = accountBalloon(i, ex);
        QCOMPARE(b.title, QStringLiteral("Описание телефона"));
        QCOMPARE(b.text, QStringLiteral("строка 1\nстрока 2"));
        QVERIFY(!b.isError);
        i.ErrorMsg = " Неверный пароль ";
        b = accountBalloon(i, ex);
        QCOMPARE(b.title, QStringLiteral("Ошибка запроса баланса"));
        QCOMPARE(b.text, QStringLiteral("Неверный пароль"));
        QVERIFY(b.isError);
        // The total rounds to whole units with a non-breaking thousands separator: 12345.6 gives
        // 12 346, and -0.4 is spent as 0.
        const QString t = totalsText(Money::fromDouble(12345.6), Money::fromDouble(-0.4));
        QVERIFY2(t.contains(QString("Суммарный баланс: 12") + kNbsp + "346"), qPrintable(t));
        QVERIFY2(t.contains("Израсходовано: 0"), qPrintable(t));
    }
};

// No widgets are built here, so QTEST_GUILESS_MAIN's core application is enough.
QTEST_GUILESS_MAIN(TstBalanceCells)
#include "tst_balancecells.moc"
