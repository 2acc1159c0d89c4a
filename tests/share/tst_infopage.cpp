// The information page and the log-in page, line by line, from small known records.
#include "share/InfoPage.h"

#include <QtTest>

using namespace sdm;

namespace {

// Every column's box in one state.
TColumnSet allColumns(int state)
{
    // Sets every column that has a check box name to the same state; columns without a box are
    // skipped. The tests use 0, 1 and 2, and 2 stands for a greyed box.
    TColumnSet set;
    for (const BalanceColumn &c : BalanceColumns()) {
        if (c.checkBox)
            set.setValue(QString::fromLatin1(c.checkBox), state);
    }
    return set;
}

// An account whose query succeeded, with the given number and balance.
InfoPageAccount queried(int n, double balance)
{
    InfoPageAccount a;
    a.n = n;
    a.issa.Success = true;
    a.issa.Balance = Money::fromDouble(balance);
    a.issa.LastQueryTime = 46000.5; // 2025-12-09 12:00:00
    return a;
}

// The lines of one row: from its <tr> to its </tr>.
QStringList rowLines(const QString &page, int nth)
{
    // Splits the page on CRLF, finds the nth line that opens a data row, and collects lines up to,
    // but not including, the row's closing tag. It returns an empty list when there are fewer
    // rows, which the sum-row test relies on.
    const QStringList lines = page.split(QStringLiteral("\r\n"));
    int seen = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("    <tr id=\"row\"")))
            continue;
        if (seen++ != nth)
            continue;
        QStringList row;
        for (int j = i; j < lines.size() && lines[j] != QLatin1String("  </tr>"); ++j)
            row << lines[j];
        return row;
    }
    return {};
}

QString cellOf(const QStringList &row, const QString &id)
{
    for (const QString &l : row) {
        // The closing quote is part of the match, so "Balance" does not also match "Balance2".
        if (l.startsWith(QStringLiteral("      <td id=\"") + id + QLatin1Char('"')))
            return l;
    }
    // An impossible line, so a missing cell fails the comparison with a readable value.
    return QStringLiteral("<missing>");
}

} // namespace

class TstInfoPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One data row per cell id, each with the exact line expected for the account built in
    // cellsOfAQueriedAccount.
    void cellsOfAQueriedAccount_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("line");
        const auto row = [](const char *id, const char *line) { QTest::newRow(id) << id << QString::fromUtf8(line); };
        row("Indication", "      <td id=\"Indication\" style=\"color:#FF8000\">Дом</td>");
        // The alias is HTML-escaped.
        row("Alias", "      <td id=\"Alias\">&lt;script&gt;alert(1)&lt;/script&gt;</td>");
        // "#13#10" in the description becomes <br />, and & is escaped.
        row("PhoneDescr", "      <td id=\"PhoneDescr\">a &amp; b<br />c</td>");
        row("UserName", "      <td id=\"UserName\">Иванов</td>");
        // Built from PhoneReal, trimmed and formatted without its leading digit; PhoneNumber is
        // not used.
        row("PhoneNum", "      <td id=\"PhoneNum\">(916) 123-4567</td>");
        // markBalance adds class "mark", and the value gets a non-breaking thousands separator.
        row("Balance", "      <td id=\"Balance\" class=\"mark\">1\u00A0234.5</td>");
        row("Balance2", "      <td id=\"Balance2\">7.50</td>");
        row("Balance3", "      <td id=\"Balance3\"></td>");
        row("SpendBalance", "      <td id=\"SpendBalance\" class=\"mark\"></td>");
        row("KreditLimit", "      <td id=\"KreditLimit\">300.00</td>");
        row("Currency", "      <td id=\"Currency\">RUR</td>");
        // RealAverage is never set here, so it shows 0.
        row("RealAverage", "      <td id=\"RealAverage\">0</td>");
        row("BalDelta", "      <td id=\"BalDelta\">-2.25</td>");
        row("TurnOff", "      <td id=\"TurnOff\">5</td>");
        row("CalcTurnOff", "      <td id=\"CalcTurnOff\">12</td>");
        row("Recomend", "      <td id=\"Recomend\">100.125</td>");
        row("Min", "      <td id=\"Min\">15:07</td>");
        // 1.5 minutes shows as 1:30.
        row("MinAverage", "      <td id=\"MinAverage\">1:30</td>");
        row("MinDelta", "      <td id=\"MinDelta\">2.5</td>");
        row("Internet", "      <td id=\"Internet\">неограничено</td>");
        row("BalExpired", "      <td id=\"BalExpired\">01.02.2026</td>");
        // Both CRLF and LF line breaks in AnyString become single spaces.
        row("AnyString", "      <td id=\"AnyString\">one two three</td>");
        row("USDRate", "      <td id=\"USDRate\">92.5000</td>");
        row("LastQueryTime", "      <td id=\"LastQueryTime\">09.12.2025 12:00:00</td>");
    }
    void cellsOfAQueriedAccount()
    {
        QFETCH(QString, id);
        QFETCH(QString, line);
        InfoPageAccount a = queried(3, 1234.5);
        a.markBalance = true;
        a.setting.Alias = QStringLiteral("<script>alert(1)</script>");
        a.setting.ExSetup.Indication = QStringLiteral("Дом");
        // The expected colour #FF8000 is this value written in reverse byte order.
        a.setting.ExSetup.IndicColor = 0x0080FF; // blue-green-red
        a.setting.ExSetup.PhoneDescription = QStringLiteral("a & b#13#10c");
        a.issa.UserName = QStringLiteral("Иванов");
        a.issa.PhoneReal = QStringLiteral(" 89161234567 ");
        a.issa.PhoneNumber = QStringLiteral("ignored");
        a.issa.Balance2 = Money::fromDouble(7.5);
        a.issa.KreditLimit = Money::fromDouble(300);
        a.issa.Currenc = QStringLiteral("RUR");
        a.issa.BalDelta = -2.25;
        a.issa.TurnOff = 5;
        a.issa.CalcTurnOff = 12;
        a.issa.Recomend = 100.125;
        a.issa.Minutes = 15;
        a.issa.Seconds = 7;
        a.issa.MinAverage = 1.5;
        a.issa.MinDelta = 2.5;
        a.issa.Internet = -3;
        a.issa.BeeExpired = QStringLiteral("01.02.2026");
        a.issa.AnyString = QStringLiteral("one\r\ntwo\nthree");
        a.issa.USDRate = 92.5;
        InfoPageInput in;
        in.programName = QStringLiteral("Saldomir");
        in.columns = allColumns(1);
        in.accounts.push_back(a);
        const QStringList row = rowLines(WWW_InfoPage(in), 0);
        // A queried account's row has class "n", and its first cell is its number.
        QCOMPARE(row.value(0), QStringLiteral("    <tr id=\"row\" class=\"n\">"));
        QCOMPARE(row.value(1), QStringLiteral("      <th id=\"NN\">3</th>"));
        QCOMPARE(cellOf(row, id), line);
    }

    // An account with no successful query gets row class n_us, and its marks become mark_us. The
    // listed cells show a dash, while SMS and TurnOff stay empty even though SMS is set.
    void aNeverQueriedAccountShowsDashes()
    {
        InfoPageAccount a;
        a.n = 1;
        a.markBalance = true;
        a.markTurnOff = true;
        a.issa.Currenc = QStringLiteral("RUR");
        a.issa.SMS = 4;
        InfoPageInput in;
        in.columns = allColumns(1);
        in.accounts.push_back(a);
        const QStringList row = rowLines(WWW_InfoPage(in), 0);
        QCOMPARE(row.value(0), QStringLiteral("    <tr id=\"row\" class=\"n_us\">"));
        const QStringList dashed
            = {QStringLiteral("Currency"),  QStringLiteral("RealAverage"), QStringLiteral("LicSchet"),
               QStringLiteral("TarifPlan"), QStringLiteral("BlockStatus"), QStringLiteral("LastQueryTime")};
        for (const QString &id : dashed)
            QCOMPARE(cellOf(row, id), QStringLiteral("      <td id=\"%1\">-</td>").arg(id));
        QCOMPARE(cellOf(row, QStringLiteral("Balance")),
                 QStringLiteral("      <td id=\"Balance\" class=\"mark_us\">-</td>"));
        QCOMPARE(cellOf(row, QStringLiteral("SpendBalance")),
                 QStringLiteral("      <td id=\"SpendBalance\" class=\"mark_us\">-</td>"));
        QCOMPARE(cellOf(row, QStringLiteral("SMS")), QStringLiteral("      <td id=\"SMS\"></td>"));
        QCOMPARE(cellOf(row, QStringLiteral("TurnOff")),
                 QStringLiteral("      <td id=\"TurnOff\" class=\"mark_us\"></td>"));
    }

    // With every box greyed, a column appears only when a listed account has a value for it. A
    // checked box shows its column even without values. UslugiOn never appears, and NN always
    // does.
    void columnsFollowTheTablesRule()
    {
        InfoPageAccount a = queried(1, 5);
        a.issa.SMS = 3; // a value for a greyed box
        InfoPageAccount off = queried(2, 5);
        off.issa.TarifPlan = QStringLiteral("X");
        InfoPageInput in;
        in.columns = allColumns(2);
        in.columns.setValue(QStringLiteral("cbMin"), 1);      // checked without values
        in.columns.setValue(QStringLiteral("cbUslugiOn"), 1); // never on the page
        in.columns.setValue(QStringLiteral("cbNN"), 0);       // NN is always there
        a.issa.UslugiOn = QStringLiteral("3/100");
        in.accounts = {a};
        // The expected column set. TarifPlan is missing because the account holding "X" is not in
        // the list.
        std::vector<Col> expected = {Col::NN, Col::Balance, Col::SMS, Col::Min, Col::LastQueryTime};
        QCOMPARE(SetupColumns(in), expected);

        QStringList lines;
        // Writes the table's opening tag and a header row with one th per column. The Balance
        // header has a double space and class p_b.
        AddTableHeaders(lines, SetupColumns(in));
        const QStringList header
            = {QStringLiteral("  <table id=\"InfoTable\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"),
               QStringLiteral("    <tr id=\"header\">"),
               QStringLiteral("      <th id=\"hNN\" class=\"p_n\">NN</th>"),
               QStringLiteral("      <th id=\"hBalance\"  class=\"p_b\">Баланс</th>"),
               QStringLiteral("      <th id=\"hSMS\" class=\"p_n\">SMS</th>"),
               QStringLiteral("      <th id=\"hMin\" class=\"p_n\">Минут</th>"),
               QStringLiteral("      <th id=\"hLastQueryTime\" class=\"p_n\">Время запроса</th>"),
               QStringLiteral("    </tr>")};
        QCOMPARE(lines, header);

        lines.clear();
        // Headers can be written for any column list. Currenc's id is "Currency", and CalcTurnOff
        // takes class p_r.
        AddTableHeaders(lines, {Col::Currenc, Col::CalcTurnOff});
        QCOMPARE(lines.value(2), QStringLiteral("      <th id=\"hCurrency\" class=\"p_n\">Валюта</th>"));
        QCOMPARE(lines.value(3), QStringLiteral("      <th id=\"hCalcTurnOff\" class=\"p_r\">Откл (Р)</th>"));
    }

    // The sum row comes after the three account rows, so it is row 3. Balances add to 10 + 20.5 −
    // 3 = 27.5, SMS to 2 + 5 = 7, and Internet keeps two decimals with a separator. The alias cell
    // reads Сумма, and the NN and SpendBalance cells are empty.
    void sumRowAddsTheListedAccounts()
    {
        InfoPageInput in;
        in.showSumm = true;
        in.columns = allColumns(0);
        in.columns.setValue(QStringLiteral("cbAlias"), 1);
        in.columns.setValue(QStringLiteral("cbSpendBalance"), 1);
        in.columns.setValue(QStringLiteral("cbSMS"), 1);
        in.columns.setValue(QStringLiteral("cbMin"), 1);
        in.columns.setValue(QStringLiteral("cbInternet"), 1);
        in.accounts = {queried(1, 10), queried(2, 20.5), queried(3, -3)};
        in.accounts[0].markBalance = true; // marks stay off the sum row
        in.accounts[0].issa.SMS = 2;
        in.accounts[2].issa.SMS = 5;
        in.accounts[1].issa.Minutes = 7;
        in.accounts[1].issa.Seconds = 30;
        in.accounts[0].issa.Internet = 1024.5;
        in.accounts[1].setting.ExSetup.IgnoreForTotalSumm = true; // only the table's totals skip it
        const QStringList expected = {QStringLiteral("    <tr id=\"row\" class=\"summ\">"),
                                      QStringLiteral("      <th id=\"NN\"></th>"),
                                      QStringLiteral("      <td id=\"Alias\">Сумма</td>"),
                                      QStringLiteral("      <td id=\"Balance\">27.5</td>"),
                                      QStringLiteral("      <td id=\"SpendBalance\"></td>"),
                                      QStringLiteral("      <td id=\"SMS\">7</td>"),
                                      QStringLiteral("      <td id=\"Min\">7</td>"),
                                      QString::fromUtf8("      <td id=\"Internet\">1\u00A0024.50</td>")};
        QCOMPARE(rowLines(WWW_InfoPage(in), 3), expected);

        // Without showSumm the page has no fourth row.
        in.showSumm = false;
        QVERIFY(rowLines(WWW_InfoPage(in), 3).isEmpty());
    }

    // Checks the page's frame: the XML declaration, the escaped title, one style line, the heading
    // text and the closing tags. The last element is empty because the page ends with CRLF.
    void pageFrameAndFooter()
    {
        InfoPageInput in;
        in.programName = QStringLiteral("A&B");
        const QStringList lines = WWW_InfoPage(in).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>"));
        QCOMPARE(lines.value(2), QStringLiteral("<head><title>A&amp;B</title></head>"));
        QCOMPARE(lines.value(20),
                 QStringLiteral("  #Balance, #SpendBalance {text-align: right; font-weight:bold}               "));
        QVERIFY(
            lines.contains(QStringLiteral("<td class=\"hdr\">Информация о балансе телефонов - A&amp;B 18.03</td>")));
        const QStringList tail = {QStringLiteral("    </tr>"), QStringLiteral("  </table>"), QStringLiteral("</td>"),
                                  QStringLiteral("</tr>"),     QStringLiteral("</table>"),   QString(),
                                  QStringLiteral("</body>"),   QStringLiteral("</html>"),    QString()};
        QCOMPARE(lines.mid(lines.size() - tail.size()), tail);
    }

    // The error line is drawn in red between the heading and the prompt; with no error text the
    // font tag is left out.
    void loginPage()
    {
        const QString expected
            = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n"
                             "<html>\r\n"
                             "<head><title>Saldomir</title></head>\r\n"
                             "<body style=\"font-family: Verdana\">\r\n"
                             "<form action=\"/\" method=\"POST\">\r\n"
                             "  <h3>Saldomir 18.03:</h3>\r\n"
                             "  <font color=\"#FF0000\" size=\"-1\">Неправильный пароль!</font><br />\r\n"
                             "  Введите пароль<br />\r\n"
                             "  <input type=\"password\" name=\"passw\" />\r\n"
                             "  <input type=\"submit\" value=\"Показать\" />\r\n"
                             "</form>\r\n"
                             "</body>\r\n"
                             "</html>\r\n");
        QCOMPARE(LoginPage(QStringLiteral("Saldomir"), QStringLiteral("Неправильный пароль!")), expected);
        QVERIFY(!LoginPage(QStringLiteral("Saldomir"), QString()).contains(QLatin1String("<font")));
    }
};

QTEST_GUILESS_MAIN(TstInfoPage)
#include "tst_infopage.moc"
