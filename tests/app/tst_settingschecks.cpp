// The checks before the settings are saved: which problem stops the save first, on which
// page, row and control, with the user's message.
#include "app/SettingsChecks.h"

#include <QtTest>

using namespace sdm;

namespace {

// Builds a fresh catalogue and calls unical_ChangeStaticOperators on it before returning it, so
// each test and each helper call works on its own copy rather than on shared state.
TOperatorCatalogue catalogue()
{
    TOperatorCatalogue c;
    c.unical_ChangeStaticOperators();
    return c;
}

// An operator without length or prefix rules for its logins.
QString firstCode()
{
    // Scans editionOperators in catalogue order and returns the ShortName of the first entry with
    // PhoneLength 0 and no PhonePrefixes. Such a region puts no length or prefix rule on a login
    // like "9001", so only the check under test can fail. It returns an empty string when no entry
    // qualifies, which initTestCase rules out.
    const TOperatorCatalogue c = catalogue();
    for (const TIssaUrlInfo &e : c.editionOperators())
        if (e.PhoneLength == 0 && e.PhonePrefixes.isEmpty())
            return e.ShortName;
    return QString();
}

PhoneSettings rows(const QList<TPhoneSetting> &list)
{
    // editRow is 1-based here: list[0] goes to row 1 and list[1] to row 2, which is why the tests
    // expect a problem in the second entry to report row 2.
    PhoneSettings p(int(list.size()));
    for (int i = 0; i < list.size(); ++i)
        p.editRow(i + 1) = list[i];
    return p;
}

// The default region calls firstCode() on each use, rebuilding the catalogue each time. monitor
// defaults to true, so a row takes part in the monitored-only checks unless a test passes false.
TPhoneSetting row(const QString &login, const QString &password, const QString &region = firstCode(),
                  bool monitor = true)
{
    TPhoneSetting r;
    r.Number = login;
    r.Password = password;
    r.Region = region;
    r.Monitor = monitor;
    return r;
}

} // namespace

class TstSettingsChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every row() that takes the default region depends on this. With an empty code, failures
    // would come from the region rather than from the field a test aims at.
    void initTestCase() { QVERIFY(!firstCode().isEmpty()); }

    // An empty expected message means no problem at all. The rows show that a password of only
    // blanks counts as empty, that rows on the own operator or not monitored may have no password,
    // and that 15 characters pass while 16 fail.
    void passwords_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("monitor");
        QTest::addColumn<QString>("message");
        const QString custom = kCustomShortName;
        QTest::newRow("empty") << "  " << firstCode() << true << "Незаполнен пароль";
        QTest::newRow("empty, own operator") << "" << custom << true << "";
        QTest::newRow("empty, not monitored") << "" << firstCode() << false << "";
        QTest::newRow("15 characters") << "123456789012345" << firstCode() << true << "";
        QTest::newRow("16 characters") << "1234567890123456" << firstCode() << true
                                       << "Длина пароля не должна превышать 15 символов. Длина данного пароля: 16";
        // The stored form would cut the blanks away unseen.
        QTest::newRow("15 and a blank") << "123456789012345 " << firstCode() << true
                                        << "Длина пароля не должна превышать 15 символов. Длина данного пароля: 16";
    }

    // The first row is always valid, so a reported problem can only come from the row under test.
    // Row 2 is expected, not the first row of the list.
    void passwords()
    {
        QFETCH(QString, password);
        QFETCH(QString, region);
        QFETCH(bool, monitor);
        QFETCH(QString, message);
        const PhoneSettings p = rows({row("9001", "ok"), row("9002", password, region, monitor)});
        const auto problem = CheckPassword(p);
        // A null result maps to an empty string, so one comparison covers both the expected
        // failure and the expected pass.
        QCOMPARE(problem ? problem->message : QString(), message);
        if (problem) {
            QCOMPARE(problem->row, 2);
            QCOMPARE(problem->field, kFieldPassword);
            QCOMPARE(int(problem->page), int(SetupPage::Phones));
            // Password problems block the save: unlike the web-server checks, they are not
            // warnings.
            QVERIFY(!problem->warning);
        }
    }

    // With the server off, even port 0 and an empty password pass. The valid port range is 1 to
    // 65535. The password may hold English letters, digits and '#', must not be only blanks and
    // may be 15 characters long. "abcdefghijklmnop" has 16.
    void webServer_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("off: nothing checked") << false << 0 << ""
                                              << ""
                                              << "";
        QTest::newRow("letters, digits, #") << true << 80 << "Abc#123"
                                            << ""
                                            << "";
        QTest::newRow("port 0") << true << 0 << "Abc" << kFieldWWWPort << "Номер порта должен быть больше нуля";
        QTest::newRow("port too big") << true << 65536 << "Abc" << kFieldWWWPort
                                      << "Номер порта должен быть не больше 65535";
        QTest::newRow("no password") << true << 80 << "  " << kFieldWWWPassword
                                     << "Введите пароль для доступа к информации!";
        const QString bad = "В пароле присутствуют недопустимые символы. Используйте только англ.буквы и цифры";
        QTest::newRow("hyphen") << true << 80 << "ab-cd" << kFieldWWWPassword << bad;
        QTest::newRow("blank inside") << true << 80 << "ab cd" << kFieldWWWPassword << bad;
        QTest::newRow("Cyrillic") << true << 80 << "пароль" << kFieldWWWPassword << bad;
        QTest::newRow("too long") << true << 80 << "abcdefghijklmnop" << kFieldWWWPassword
                                  << "Длина пароля не должна превышать 15 символов. Длина данного пароля: 16";
    }

    void webServer()
    {
        QFETCH(bool, enabled);
        QFETCH(int, port);
        QFETCH(QString, password);
        QFETCH(QString, field);
        QFETCH(QString, message);
        TOptions o;
        o.WWWEnabled = enabled;
        o.WWWPort = port;
        o.WWWPassword = password;
        // The web-server check reads only the WWW fields of TOptions and no phone rows.
        const auto problem = CheckWWWSettings(o);
        QCOMPARE(problem ? problem->message : QString(), message);
        if (problem) {
            QCOMPARE(problem->field, field);
            QCOMPARE(int(problem->page), int(SetupPage::WWW));
            // Every web-server problem here is a warning, in contrast to the password and login
            // problems.
            QVERIFY(problem->warning);
        }
    }

    void operatorsAndTextsTheFileCannotHold()
    {
        const TOperatorCatalogue c = catalogue();
        // A code no entry knows any more, on a monitored row only.
        PhoneSettings p = rows({row("9001", "pw", "Gone", false), row("9002", "pw", "Gone")});
        auto problem = CheckOperators(p, c);
        QVERIFY(problem);
        QCOMPARE(problem->row, 2);
        QCOMPARE(problem->field, kFieldOperator);
        QVERIFY(problem->message.contains(QStringLiteral("\"Gone\"")));
        // The own operator is accepted without a catalogue entry, even with an empty password.
        QVERIFY(!CheckOperators(rows({row("9001", "", kCustomShortName)}), c));

        // Characters cp1251 has no byte for, in a visible field or in the own operator.
        p = rows({row("9001", "pw"), row("9002 \u4e2d", "pw")});
        problem = CheckRowTexts(p);
        QVERIFY(problem);
        QCOMPARE(problem->row, 2);
        QCOMPARE(problem->field, kFieldLogin);
        TPhoneSetting custom = row("9003", "", kCustomShortName);
        // On the own operator the URL is checked too, and its failure is reported on the operator
        // field rather than on a field of its own.
        custom.Custom.URL = QStringLiteral("http://example.org/\u263a");
        problem = CheckRowTexts(rows({custom}));
        QVERIFY(problem);
        QCOMPARE(problem->field, kFieldOperator);
        // Cyrillic login and password pass because cp1251 encodes them.
        QVERIFY(!CheckRowTexts(rows({row("Логин", "пароль")})));
    }

    void mailPassword()
    {
        TOptions o;
        // A 16-character SMTP password is rejected, while the 8-letter Cyrillic one below is
        // accepted. The mail check does not limit the password to English letters as the
        // web-server check does.
        o.SmtpPassword = QStringLiteral("0123456789abcdef");
        auto problem = CheckMailSettings(o);
        QVERIFY(problem);
        QCOMPARE(int(problem->page), int(SetupPage::Mail));
        QCOMPARE(problem->field, kFieldSmtpPassword);
        o.SmtpPassword = QStringLiteral("короткий");
        QVERIFY(!CheckMailSettings(o));
    }

    // The first check that fails stops the save: logins, then passwords, then the rest.
    void checksRunInOrder()
    {
        const TOperatorCatalogue c = catalogue();
        TOptions o;
        o.WWWEnabled = true; // no password: a warning, but only after the rows
        // Row 1 has an empty password and row 2 repeats the login "9001". The duplicate on row 2
        // is reported first, so login checks run before password checks, whatever the row order.
        PhoneSettings p = rows({row("9001", ""), row("9001", "pw")});
        auto problem = CheckSettings(p, o, c);
        QVERIFY(problem);
        QCOMPARE(problem->field, kFieldLogin); // the repeated login comes first
        QCOMPARE(problem->row, 2);
        // With distinct logins, the empty password on row 1 is what remains.
        p = rows({row("9001", ""), row("9002", "pw")});
        QCOMPARE(CheckSettings(p, o, c)->field, kFieldPassword);
        p = rows({row("9001", "pw")});
        QCOMPARE(CheckSettings(p, o, c)->field, kFieldWWWPassword);
        // With a letters-only password and the default port, the web-server check passes. The
        // default mail options pass as well, so nothing stops the save.
        o.WWWPassword = QStringLiteral("secret");
        QVERIFY(!CheckSettings(p, o, c));
    }
};

QTEST_GUILESS_MAIN(TstSettingsChecks)
#include "tst_settingschecks.moc"
