// The personal cabinet with the real browser engine on the operator simulator's demo site:
// the log-in form filled and sent, by the entry's form fields and by a cabinet script.
#include "program/CabinetWindow.h"
#include "support/OperatorSimulator.h"
#include "support/TestSupport.h"

#include <QWebEngineView>
#include <QtTest>

using namespace sdm;

// The two tests share one simulator, started once in initTestCase, so each test clears its
// recorded requests first; otherwise a login posted by an earlier test could satisfy postedLogin.
class TstCabinet : public QObject
{
    Q_OBJECT

    sdmtest::OperatorSimulator sim;

    // Scans every recorded request for a POST whose raw body holds "login=" plus the number as
    // UTF-8; for 9001112233 any body containing login=9001112233 matches, whatever fields surround
    // it.
    bool postedLogin(const QString &login)
    {
        for (const sdmtest::SimRequest &r : sim.requests())
            if (r.method == QLatin1String("POST") && r.body.contains(("login=" + login).toUtf8()))
                return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        // If the simulator cannot start, the whole case stops with its reason, since every test
        // points the browser at its address.
        QVERIFY2(sim.start(&why), qPrintable(why));
    }

    void formOfTheEntry()
    {
        sdmtest::TempWorkDir dir;
        sim.clearRequests();
        // The browser profile lives in the temporary work directory, so no cookies or pages carry
        // over between tests.
        auto *b = new CabinetBrowser(dir.file(QStringLiteral("profile")), QStringLiteral("Кабинет"));
        // The guard turns null once the closed window has been deleted, which the last check waits
        // for.
        QPointer<CabinetBrowser> guard(b);
        b->show();
        TGoToIssaRec r;
        r.URL = sim.url(QStringLiteral("/demo/login.html"));
        r.LoginField = QStringLiteral("login");
        r.PasswordField = QStringLiteral("password");
        r.Script = QStringLiteral("document.forms.LoginForm.submit()");
        // The sentinel tells a callback that never ran apart from one that ran with an empty
        // message, which means success.
        QString result = QStringLiteral("(none)");
        // With no script text, the entry drives the log-in: the number goes into its "login"
        // field, "demo" into "password", then its Script sends the form.
        b->logIn(QString(), r, QStringLiteral("9001112233"), QStringLiteral("demo"),
                 [&result](const QString &e) { result = e; });
        QTRY_COMPARE_WITH_TIMEOUT(result, QString(), 30000);
        // An empty message alone does not prove the form reached the site, so the simulator must
        // also have received the POST for this number.
        QTRY_VERIFY_WITH_TIMEOUT(postedLogin(QStringLiteral("9001112233")), 30000);
        b->close();
        QTRY_VERIFY(!guard);
    }

    void cabinetScript()
    {
        sdmtest::TempWorkDir dir;
        sim.clearRequests();
        auto *b = new CabinetBrowser(dir.file(QStringLiteral("profile")), QStringLiteral("Кабинет"));
        QPointer<CabinetBrowser> guard(b);
        b->show();
        // WaitBrowser and sleep are log-in steps rather than page JavaScript; <%LOGIN%> and
        // <%PASSWORD%> take the values passed to logIn.
        const QString script = QStringLiteral("document.location='%1'; WaitBrowser(10000); sleep(200);"
                                              "document.all.login.value='<%LOGIN%>';"
                                              "document.all.password.value='<%PASSWORD%>';"
                                              "document.forms.LoginForm.submit();")
                                   .arg(sim.url(QStringLiteral("/demo/login.html")));
        QString result = QStringLiteral("(none)");
        // The entry is empty, so only the script's own steps fill and send the form.
        b->logIn(script, TGoToIssaRec(), QStringLiteral("9004445566"), QStringLiteral("demo"),
                 [&result](const QString &e) { result = e; });
        QTRY_COMPARE_WITH_TIMEOUT(result, QString(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(postedLogin(QStringLiteral("9004445566")), 30000);

        // A command that fails is named in the message.
        result = QStringLiteral("(none)");
        // The page has no field named nosuchfield, so this one-command script fails.
        b->logIn(QStringLiteral("document.all.nosuchfield.value='x';"), TGoToIssaRec(), QStringLiteral("1"),
                 QStringLiteral("2"), [&result](const QString &e) { result = e; });
        QTRY_VERIFY_WITH_TIMEOUT(result != QLatin1String("(none)"), 30000);
        QVERIFY2(result.endsWith(QStringLiteral("document.all.nosuchfield.value='x';")), qPrintable(result));
        b->close();
        QTRY_VERIFY(!guard);
    }
};

QTEST_MAIN(TstCabinet)
#include "tst_cabinet.moc"
