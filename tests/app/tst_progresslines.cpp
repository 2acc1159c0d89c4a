// The terminal's progress line of a finished account.
#include "app/ProgressLines.h"

#include <QtTest>

using namespace sdm;

class TstProgressLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineOfAFinishedAccount_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("line");
        // The balance is printed with two decimals, so 12.3 becomes 12.30, and a negative value
        // keeps its minus sign.
        QTest::newRow("balance") << true << 12.3 << QString() << "[2/4] 7. Мама: баланс 12.30";
        QTest::newRow("negative balance") << true << -45.6 << QString() << "[2/4] 7. Мама: баланс -45.60";
        // Only the text before the first CR LF of the error message is shown. The detail line
        // after it is dropped.
        QTest::newRow("error, first line only") << false << 0.0 << "Неверный логин или пароль\r\nподробности"
                                                << "[2/4] 7. Мама: ошибка: Неверный логин или пароль";
        // A failed record with an empty message still gets an error line, with a fixed text in
        // place of the message.
        QTest::newRow("failed without a text") << false << 0.0 << QString() << "[2/4] 7. Мама: ошибка: нет ответа";
    }
    void lineOfAFinishedAccount()
    {
        QFETCH(bool, success);
        QFETCH(double, balance);
        QFETCH(QString, error);
        QFETCH(QString, line);
        TIssa r;
        r.Success = success;
        r.Balance = Money::fromDouble(balance);
        r.ErrorMsg = error;
        // The arguments 2, 4, 7 and the name make the prefix "[2/4] 7. Мама: " of every expected
        // line.
        QCOMPARE(ProgressLine(2, 4, 7, QStringLiteral("Мама"), r), line);
    }
};

QTEST_GUILESS_MAIN(TstProgressLines)
#include "tst_progresslines.moc"
