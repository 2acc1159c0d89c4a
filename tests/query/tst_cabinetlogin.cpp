// The cabinet log-in without a browser: the phone label, the script's steps with the login
// and password put in (and kept inside their strings), the form-filling tries, and the
// remembered passwords and scripts of GoToIssa.ini.
#include "query/CabinetLogin.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace sdm;

class TstCabinetLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phoneLabel()
    {
        // Ten digits are grouped as (916) 123-4567 with the alias in parentheses after them. Nine
        // digits, or digits mixed with letters, come back unchanged, and an empty alias adds
        // nothing.
        QCOMPARE(CabinetPhoneLabel(QStringLiteral("9161234567"), QStringLiteral("Дом")),
                 QStringLiteral("(916) 123-4567 (Дом)"));
        QCOMPARE(CabinetPhoneLabel(QStringLiteral("916123456"), QString()), QStringLiteral("916123456"));
        QCOMPARE(CabinetPhoneLabel(QStringLiteral("91612345ab"), QString()), QStringLiteral("91612345ab"));
    }

    void scriptSteps()
    {
        // Placeholders match in any case (<%login%>, <%PASSWORD%>), and "Sleep (300)" parses
        // despite its space. The last command had no semicolon and still ends with one among the
        // five steps.
        const auto steps
            = CabinetScriptSteps(QStringLiteral("document.location='https://x/login'; WaitBrowser(5000); Sleep (300);"
                                                "document.all.l.value='<%login%>';document.all.p.value='<%PASSWORD%>'"),
                                 QStringLiteral("9161234567"), QStringLiteral("pa'ss\"word"));
        QCOMPARE(int(steps.size()), 5);
        QCOMPARE(steps[0].command, QStringLiteral("document.location='https://x/login';"));
        // WaitBrowser and Sleep become typed steps that carry their milliseconds instead of
        // command text.
        QCOMPARE(int(steps[1].kind), int(CabinetStep::WaitBrowser));
        QCOMPARE(steps[1].ms, 5000);
        QCOMPARE(int(steps[2].kind), int(CabinetStep::Sleep));
        QCOMPARE(steps[2].ms, 300);
        QCOMPARE(steps[3].command, QStringLiteral("document.all.l.value='9161234567';"));
        // The quotes of the password stay inside the string.
        QCOMPARE(steps[4].command, QStringLiteral("document.all.p.value='pa\\'ss\\\"word';"));
        // An empty script gives no steps at all.
        QVERIFY(CabinetScriptSteps(QString(), QStringLiteral("a"), QStringLiteral("b")).empty());
    }

    void formFillGroups()
    {
        TGoToIssaRec r;
        r.LoginField = QStringLiteral("login");
        r.PasswordField = QStringLiteral("pass");
        r.Script = QStringLiteral("document.forms[0].submit()");
        // The first group uses the entry's own fields, with values in double quotes and the
        // password's quote escaped, and ends with the entry's Script.
        const auto groups = CabinetFormFillGroups(r, QStringLiteral("9161234567"), QStringLiteral("p\"w"));
        QCOMPARE(int(groups.size()), 4);
        QCOMPARE(groups[0], (QStringList{"document.all.login.value=\"9161234567\"",
                                         "document.all.pass.value=\"p\\\"w\"", "document.forms[0].submit()"}));
        // Later groups try fixed page layouts. The third group's third command touches an
        // agreement box only if the page has one.
        QVERIFY(groups[2].at(2).startsWith(QStringLiteral("if (document.all.ctl00$phContent$cbAgreement)")));
        QCOMPARE(groups[3].at(3), QStringLiteral("document.all.ctl00$MainContent$btnEnter.click()"));
    }

    void rememberedPasswordsAndOwnScripts()
    {
        sdmtest::TempWorkDir dir;
        const QString path = dir.file(GoToIssaStore::kFileName);
        {
            GoToIssaStore s(path);
            QVERIFY(s.password(QStringLiteral("9161234567")).isEmpty());
            // With the last argument true the password is kept, and a new store on the same file
            // finds it.
            s.setPassword(QStringLiteral("9161234567"), QStringLiteral("secret"), true);
        }
        // The password is not kept as plain text in the file.
        QVERIFY(!sdmtest::readBytes(path).contains("secret")); // scrambled on disk
        GoToIssaStore s(path);
        QCOMPARE(s.password(QStringLiteral("9161234567")), QStringLiteral("secret"));
        // With false it is forgotten, and a fresh store on the file has no password.
        s.setPassword(QStringLiteral("9161234567"), QStringLiteral("secret"), false);
        QVERIFY(GoToIssaStore(path).password(QStringLiteral("9161234567")).isEmpty());

        // This overwrites the file by hand with a Scripts section keyed by phone number.
        sdmtest::writeBytes(path, "[Scripts]\r\n9161234567=document.location='https://own/';\r\n");
        GoToIssaStore withScript(path);
        QCOMPARE(withScript.script(QStringLiteral("9161234567"), QStringLiteral("entry;")),
                 QStringLiteral("document.location='https://own/';"));
        // A phone with no own script gets back the default that was passed in.
        QCOMPARE(withScript.script(QStringLiteral("other"), QStringLiteral("entry;")), QStringLiteral("entry;"));
    }
};

QTEST_GUILESS_MAIN(TstCabinetLogin)
#include "tst_cabinetlogin.moc"
