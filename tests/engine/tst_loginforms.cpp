// Log-in submission on the real browser: every form shape the engine fills, the first
// requests of the generic path (template GET and POST, first page, user-defined operator),
// the demo operator site end to end, and the password kept out of logs and saved pages.

#include "EngineTest.h"
#include "QueryFixture.h"

#include "engine/EmbeddedBrowser.h"
#include "handoff/DebugPages.h"
#include "handoff/SecretMask.h"
#include "parsers/BalanceParser_MegafonVolga_XML.h"
#include "query/QueryText.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using namespace sdm;
using namespace sdmtest;

namespace {

// Fields of an urlencoded body whose text is windows-1251.
QMap<QString, QString> formFields(const QByteArray &body)
{
    // Splits on '&', cuts each pair at its first '=', and decodes name and value the same way; the
    // windows-1251 step matches the encoding the engine posts in, so "9001234567+%2301" gives the
    // value "9001234567 #01".
    QMap<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        // '+' becomes a space before percent-decoding, so a literal plus sent as %2B survives as
        // '+' instead of being turned into a space as well.
        auto decode = [](QByteArray s) { return fromCp1251(QByteArray::fromPercentEncoding(s.replace('+', ' '))); };
        // A pair with no '=' (indexOf gives -1) or with an empty name (eq == 0) is dropped rather
        // than stored under an empty key.
        if (eq > 0)
            fields.insert(decode(pair.left(eq)), decode(pair.mid(eq + 1)));
    }
    // QMap keeps keys sorted, and insert replaces, so a name sent twice keeps only its last value.
    return fields;
}

void load(QuerySession &wb, const QString &url)
{
    // Starts the session's timeout timer at 30000 ms (30 s) only when TimeOutEnabled() reports
    // false, leaving a timer that is already on untouched.
    if (!wb.TimeOutEnabled())
        wb.TimeOutTimer().start(30000);
    // The flag is cleared before navigating so that WaitForDocument does not take a flag left true
    // by the previous page as the end of this load.
    wb.state().DocumentLoaded = false;
    wb.NavigateNoCache(url, false);
    wb.WaitForDocument();
}

// The first page after about:blank ends the query.
void endOnFirstPage(QueryFixture &f)
{
    // The engine navigates through about:blank first, so that address is skipped; the first real
    // page marks the request idle and the query done, and the tests later check RequestIdle to
    // prove this callback ran.
    f.handoff.onPage = [](QuerySession &wb, const QString &, const QString &, const QString &address) {
        if (address != QStringLiteral("about:blank")) {
            wb.Issa().RequestState = RequestIdle;
            wb.state().QueryDone = true;
        }
    };
}

} // namespace

// Each slot with a _data twin runs once per row of its table, and every slot talks to the shared
// simulator through sim() for addresses and recorded requests.
class TestLoginForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test; all later slots depend on the simulator it starts.
    void initTestCase() { SDM_START_SIMULATOR(); }

    // Each row names the page served at /login/<shape>, the submit procedure, the entry's field
    // names and login, and the expected name=value set of the single POST to /login/submit.
    void fillAndSubmit_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("loginName");
        QTest::addColumn<QString>("passwName");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QStringList>("expected");
        // The password mixes '@', a space, an apostrophe, a Cyrillic letter and a double quote,
        // which need percent-encoding, script quoting and windows-1251 in turn; it must match the
        // value set on the session in fillAndSubmit.
        const QString pw = QStringLiteral("p@ss 'Ж\"");
        // The login "9001234567 #02" is posted as "9001234567": the " #02" twin suffix never
        // reaches the form.
        QTest::newRow("general case, form submitted")
            << "issa"
            << "SubmitIssa"
            << "mobnum"
            << "pass"
            << "9001234567 #02" << QStringList{"mobnum=9001234567", "pass=" + pw};
        // The entry names phoneNumberEdit and passwordEdit, yet the posted names carry the page's
        // ctl00$placer$ prefix, and the enter button's value is posted as if clicked.
        QTest::newRow("placer fields") << "placer"
                                       << "SubmitIssa"
                                       << "phoneNumberEdit"
                                       << "passwordEdit"
                                       << "9001234567"
                                       << QStringList{"ctl00$placer$phoneNumberEdit=9001234567",
                                                      "ctl00$placer$passwordEdit=" + pw, "ctl00$placer$btnEnter=Войти"};
        // Here the page's own tbPhoneNumber and tbPassword are filled, and the agreement box is
        // ticked, so "on" is posted with the fields.
        QTest::newRow("content fields with agreement")
            << "phcontent"
            << "SubmitIssa"
            << "phoneNumberEdit"
            << "passwordEdit"
            << "9001234567"
            << QStringList{"ctl00$phContent$tbPhoneNumber=9001234567", "ctl00$phContent$tbPassword=" + pw,
                           "ctl00$phContent$cbAgreement=on", "ctl00$phContent$btnEnter=Войти"};
        QTest::newRow("main content fields")
            << "maincontent"
            << "SubmitIssa"
            << "phoneNumberEdit"
            << "passwordEdit"
            << "9001234567"
            << QStringList{"ctl00$MainContent$tbPhoneNumber=9001234567", "ctl00$MainContent$tbPassword=" + pw,
                           "ctl00$MainContent$btnEnter=Войти"};
        // With none of the prefixed buttons on this page, the bare btnEnter is the one clicked and
        // posted.
        QTest::newRow("passwordEdit: three buttons missing, btnEnter clicked")
            << "passwordedit"
            << "SubmitIssa"
            << "phoneNumberEdit"
            << "passwordEdit"
            << "9001234567" << QStringList{"phoneNumberEdit=9001234567", "passwordEdit=" + pw, "btnEnter=Войти"};
        // A login with an apostrophe is escaped for the script, and the expected field value keeps
        // that backslash: o'k is posted as o\'k.
        QTest::newRow("login quoted for scripts, also in a field")
            << "issa"
            << "SubmitIssa"
            << "mobnum"
            << "pass"
            << "o'k" << QStringList{"mobnum=o\\'k", "pass=" + pw};
        QTest::newRow("SMARTS office") << "smartoffice"
                                       << "SubmitSMARTofficeLoginForm"
                                       << "login"
                                       << "passw"
                                       << "9001234567"
                                       << QStringList{"login=9001234567", "passw=" + pw, "btnRegister=Войти"};
        // The 10-digit login is split into the first three digits and the other seven: 9001234567
        // gives prefix=900 and login=1234567.
        QTest::newRow("prefix form") << "bash"
                                     << "SubmitBashLoginForm"
                                     << "login"
                                     << "password"
                                     << "9001234567" << QStringList{"prefix=900", "login=1234567", "password=" + pw};
        // The entry's field names x and y play no part; this procedure posts its own field names,
        // with the same 3/7 split of the login as the prefix form.
        QTest::newRow("Beeline form") << "beeline"
                                      << "BeelineSubmitForm"
                                      << "x"
                                      << "y"
                                      << "9001234567"
                                      << QStringList{"_ctl0:ddCode=900", "_ctl0:tbLogin=1234567",
                                                     "_ctl0:tbPassword=" + pw, "_ctl0:ibLogon=Вход"};
        // As with the Beeline row, the posted names userName and password do not come from the
        // entry's x and y.
        QTest::newRow("e-care script log-in") << "ecare"
                                              << "SubmitEcareLoginForm"
                                              << "x"
                                              << "y"
                                              << "9001234567" << QStringList{"userName=9001234567", "password=" + pw};
    }
    // Loads the page, forgets its requests, then runs the chosen procedure and waits for the page
    // it leads to, so that only the submission is counted.
    void fillAndSubmit()
    {
        QFETCH(QString, shape);
        QFETCH(QString, procedure);
        QFETCH(QString, loginName);
        QFETCH(QString, passwName);
        QFETCH(QString, login);
        QFETCH(QStringList, expected);
        QueryFixture f;
        QuerySession wb(f.host, f.ctx);
        wb.state().QueryEntry.LoginName = loginName;
        wb.state().QueryEntry.PasswName = passwName;
        wb.state().QueryEntry.Login = login;
        wb.state().QueryEntry.Password = QStringLiteral("p@ss 'Ж\"");
        load(wb, sim().url("/login/" + shape));
        sim().clearRequests();
        // Cleared again so that WaitForDocument waits for the page the submit leads to, not the
        // already loaded form.
        wb.state().DocumentLoaded = false;
        // The QVERIFY checks that the call was made; any procedure name other than the first four
        // ends in SubmitEcareLoginForm.
        QVERIFY(QMetaObject::invokeMethod(&wb, [&] {
            if (procedure == QLatin1String("SubmitIssa"))
                wb.SubmitIssa();
            else if (procedure == QLatin1String("SubmitSMARTofficeLoginForm"))
                wb.SubmitSMARTofficeLoginForm();
            else if (procedure == QLatin1String("SubmitBashLoginForm"))
                wb.SubmitBashLoginForm();
            else if (procedure == QLatin1String("BeelineSubmitForm"))
                wb.BeelineSubmitForm();
            else
                wb.SubmitEcareLoginForm();
        }));
        wb.WaitForDocument();
        const auto posts = sim().requestsTo(QStringLiteral("/login/submit"));
        // Exactly one POST: a double submit or none at all both fail here.
        QCOMPARE(posts.size(), 1);
        const QMap<QString, QString> fields = formFields(posts.first().body);
        QStringList got;
        // Fields are rebuilt as name=value and compared as sorted lists, so the order of fields in
        // the body does not matter.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            got << it.key() + QLatin1Char('=') + it.value();
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }

    // Missing fields make the procedure fail with its own name in front.
    void missingElements_data()
    {
        // missing is a text that must appear in the error message, naming the element the
        // procedure could not find.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("loginName");
        QTest::addColumn<QString>("passwName");
        QTest::addColumn<QString>("missing");
        // The page's fields belong to case 3, but the entry's field name selects the general case.
        QTest::newRow("general case on a main-content page") << "maincontent"
                                                             << "mobnum"
                                                             << "pass"
                                                             << "mobnum";
        // passwName passwordEdit leads into the same branch as the passwordEdit row of the fill
        // test, but the main-content page lacks the buttons it looks for, so the error names
        // passwordEdit.
        QTest::newRow("passwordEdit without any of the buttons") << "maincontent"
                                                                 << "ctl00$MainContent$tbPhoneNumber"
                                                                 << "passwordEdit"
                                                                 << "passwordEdit";
    }
    // SubmitIssa is called directly and its SdmError caught; if nothing is thrown, message stays
    // empty, the prefix check fails, and QVERIFY2 prints the empty text.
    void missingElements()
    {
        QFETCH(QString, shape);
        QFETCH(QString, loginName);
        QFETCH(QString, passwName);
        QFETCH(QString, missing);
        QueryFixture f;
        QuerySession wb(f.host, f.ctx);
        wb.state().QueryEntry.LoginName = loginName;
        wb.state().QueryEntry.PasswName = passwName;
        wb.state().QueryEntry.Login = QStringLiteral("9001234567");
        load(wb, sim().url("/login/" + shape));
        QString message;
        try {
            wb.SubmitIssa();
        } catch (const SdmError &e) {
            message = e.message();
        }
        // The prefix is matched exactly, including the spaces around "-- >".
        QVERIFY2(message.startsWith(QStringLiteral("TfrmWB.SubmitIssa -- > ")), qPrintable(message));
        QVERIFY2(message.contains(missing), qPrintable(message));
    }

    // The first request of an entry without a procedure of its own.
    void firstRequest_data()
    {
        // Each row gives the entry's short name, a login address relative to the simulator, its
        // LoginStr template, and what the single /echo request must look like: method, a regex
        // over its raw query, its exact body, and whether the form content-type is required.
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("loginUrl");
        QTest::addColumn<QString>("loginStr");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("formHeader");
        // Both placeholders in the address are filled, the " #01" suffix of the login is dropped,
        // and a GET gains sdm_no_cache=<digits>.
        QTest::newRow("template GET") << "X"
                                      << "/echo?n=<%PhoneNumber%>&p=<%Password%>"
                                      << ""
                                      << "GET"
                                      << "^n=9001234567&p=pw1&sdm_no_cache=\\d+$" << QByteArray() << false;
        // A non-empty LoginStr turns the request into a POST with the filled template as body and
        // no query; a false formHeader only skips the header check.
        QTest::newRow("template POST without header")
            << "X"
            << "/echo"
            << "PhoneNumber=<%PhoneNumber%>&PinCode=<%Password%>&LogOn=1"
            << "POST"
            << "^$" << QByteArray("PhoneNumber=9001234567&PinCode=pw1&LogOn=1") << false;
        // The query "pirelux" is kept as it is on a POST, and the lower-case placeholder is filled
        // just like the mixed-case one.
        QTest::newRow("template POST with header") << "X"
                                                   << "/echo?pirelux"
                                                   << "a=<%phonenumber%>"
                                                   << "POST"
                                                   << "^pirelux$" << QByteArray("a=9001234567") << true;
        // Only the body is checked here: "." accepts any non-empty query, and the upper-case
        // <%PASSWORD%> in LoginStr is filled.
        QTest::newRow("lower-case placeholder in the address is posted") << "X"
                                                                         << "/echo?n=<%phonenumber%>"
                                                                         << "b=<%PASSWORD%>"
                                                                         << "POST"
                                                                         << "." << QByteArray("b=pw1") << false;
        // AltPh with an empty LoginStr still posts a fixed user/pswd body with the form header, so
        // the short name alone selects this request.
        QTest::newRow("AltPh") << "AltPh"
                               << "/echo"
                               << ""
                               << "POST"
                               << "^$" << QByteArray("user=9001234567&pswd=pw1") << true;
        // With no placeholders and no LoginStr, the query must stay exactly plain=1, with no
        // sdm_no_cache added.
        QTest::newRow("empty body: plain GET") << "X"
                                               << "/echo?plain=1"
                                               << ""
                                               << "GET"
                                               << "^plain=1$" << QByteArray() << false;
        // The short name Kyiv rewrites function=is_login to is_newlog before the request goes out.
        QTest::newRow("first page: is_login becomes is_newlog")
            << "Kyiv"
            << "/echo?function=is_login"
            << ""
            << "GET"
            << "^function=is_newlog&sdm_no_cache=\\d+$" << QByteArray() << false;
        // A path ending in saldomir.html is requested with only the sdm_no_cache field as its
        // query.
        QTest::newRow("prepared page") << "Z"
                                       << "/echo/saldomir.html"
                                       << ""
                                       << "GET"
                                       << "^sdm_no_cache=\\d+$" << QByteArray() << false;
    }
    // Runs the whole query for entry 1, stops it at the first real page, and checks the one
    // request that reached /echo.
    void firstRequest()
    {
        QFETCH(QString, shortName);
        QFETCH(QString, loginUrl);
        QFETCH(QString, loginStr);
        QFETCH(QString, method);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(bool, formHeader);
        QueryFixture f;
        f.setEntry(shortName, sim().url(loginUrl), QStringLiteral("login"), QStringLiteral("password"), loginStr);
        f.host.login = QStringLiteral("9001234567 #01");
        f.host.password = QStringLiteral("pw1");
        endOnFirstPage(f);
        sim().clearRequests();
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        // RequestIdle shows that endOnFirstPage's callback ran and ended the query.
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestIdle));
        QVector<SimRequest> requests;
        // Only /echo requests are kept, so requests to other simulator paths do not count toward
        // the single request expected.
        for (const SimRequest &r : sim().requests())
            if (r.path.startsWith(QStringLiteral("/echo")))
                requests << r;
        QCOMPARE(requests.size(), 1);
        const SimRequest &r = requests.first();
        QCOMPARE(r.method, method);
        QVERIFY2(QRegularExpression(query).match(r.query).hasMatch(), qPrintable(r.query));
        QCOMPARE(r.body, body);
        if (formHeader)
            QCOMPARE(r.headers.value(QStringLiteral("content-type")),
                     QStringLiteral("application/x-www-form-urlencoded"));
    }

    void customOperator_data()
    {
        // The user-defined operator takes its address from host.custom.URL (/echo?x=1) and fills
        // [login] and [password] placeholders in any letter case.
        QTest::addColumn<bool>("useGet");
        QTest::addColumn<QString>("queryString");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        // A GET appends the filled query string to x=1 with '&' and then the sdm_no_cache field.
        QTest::newRow("GET with the query string") << true << "a=[login]&b=[PASSWORD]"
                                                   << "^x=1&a=9001234567&b=pw1&sdm_no_cache=\\d+$" << QByteArray();
        // A POST with an empty query string sends a body of one space, not an empty body.
        QTest::newRow("POST with an empty query string posts a blank") << false << ""
                                                                       << "^x=1$" << QByteArray(" ");
        // Unlike the template paths, the login keeps its suffix: "9001234567 #01" is posted as
        // "9001234567+%2301".
        QTest::newRow("POST with fields, login as typed") << false << "l=[Login]&p=[password]"
                                                          << "^x=1$" << QByteArray("l=9001234567+%2301&p=pw1");
    }
    // The address handed to the page callback is the name "Custom", not the URL, and the query
    // ends on the echo page, which carries id="method".
    void customOperator()
    {
        QFETCH(bool, useGet);
        QFETCH(QString, queryString);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QueryFixture f;
        f.setEntry(QStringLiteral("Custom"), QString());
        f.host.region = QStringLiteral("Custom");
        f.host.login = useGet ? QStringLiteral("9001234567") : QStringLiteral("9001234567 #01");
        f.host.password = QStringLiteral("pw1");
        f.host.custom.URL = sim().url(QStringLiteral("/echo?x=1"));
        f.host.custom.QueryString = queryString;
        f.host.custom.UseGet = useGet;
        QString address;
        f.handoff.onPage = [&](QuerySession &wb, const QString &html, const QString &, const QString &a) {
            // Overwritten on every page, so the check after the query sees the address of the last
            // page handed over.
            address = a;
            if (html.contains(QStringLiteral("id=\"method\"")))
                wb.state().QueryDone = true;
        };
        sim().clearRequests();
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        QCOMPARE(address, QStringLiteral("Custom"));
        const auto requests = sim().requestsTo(QStringLiteral("/echo"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, useGet ? QStringLiteral("GET") : QStringLiteral("POST"));
        // The query is percent-decoded before the regex so that the filled values are compared in
        // plain form.
        const QString q = QUrl::fromPercentEncoding(requests.first().query.toLatin1());
        QVERIFY2(QRegularExpression(query).match(q).hasMatch(), qPrintable(q));
        QCOMPARE(requests.first().body, body);
    }

    // A login and a password with the characters that end or re-shape a form field reach
    // the site whole on every generic path.
    void credentialsReachTheSiteWhole_data()
    {
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("loginUrl");
        QTest::addColumn<QString>("loginStr");
        // Values 1 and 2 also decide UseGet below (custom == 1), and any non-zero value gives the
        // entry an empty URL.
        QTest::addColumn<int>("custom"); // 0: catalogue entry, 1: user-defined GET, 2: user-defined POST
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("loginField");
        QTest::addColumn<QString>("passwordField");
        QTest::newRow("template GET") << "X"
                                      << "/echo?n=<%PhoneNumber%>&p=<%Password%>"
                                      << "" << 0 << "GET"
                                      << "n"
                                      << "p";
        QTest::newRow("template POST") << "X"
                                       << "/echo"
                                       << "n=<%PhoneNumber%>&p=<%Password%>&LogOn=1" << 0 << "POST"
                                       << "n"
                                       << "p";
        QTest::newRow("AltPh") << "AltPh"
                               << "/echo"
                               << "" << 0 << "POST"
                               << "user"
                               << "pswd";
        QTest::newRow("user-defined GET") << "Custom"
                                          << ""
                                          << "" << 1 << "GET"
                                          << "l"
                                          << "p";
        QTest::newRow("user-defined POST") << "Custom"
                                           << ""
                                           << "" << 2 << "POST"
                                           << "l"
                                           << "p";
    }
    void credentialsReachTheSiteWhole()
    {
        QFETCH(QString, shortName);
        QFETCH(QString, loginUrl);
        QFETCH(QString, loginStr);
        QFETCH(int, custom);
        QFETCH(QString, method);
        QFETCH(QString, loginField);
        QFETCH(QString, passwordField);
        // The login's '+' would turn into a space; in the password, '&' and '=' would split or
        // re-shape a field, '%41' would decode to another character, and '#' would start a
        // fragment if any of them were sent unencoded.
        const QString login = QStringLiteral("user+1@x.ru");
        const QString password = QStringLiteral("p&w+d%41#;1 x=");
        QueryFixture f;
        f.setEntry(shortName, custom ? QString() : sim().url(loginUrl), QStringLiteral("login"),
                   QStringLiteral("password"), loginStr);
        f.host.login = login;
        f.host.password = password;
        if (custom) {
            f.host.region = QStringLiteral("Custom");
            f.host.custom.URL = sim().url(QStringLiteral("/echo?x=1"));
            f.host.custom.QueryString = QStringLiteral("l=[login]&p=[password]");
            f.host.custom.UseGet = custom == 1;
            // The user-defined paths end on the echo page itself and mark the request idle here,
            // since the check after the query expects RequestIdle on both paths.
            f.handoff.onPage = [](QuerySession &wb, const QString &html, const QString &, const QString &) {
                if (html.contains(QStringLiteral("id=\"method\""))) {
                    wb.Issa().RequestState = RequestIdle;
                    wb.state().QueryDone = true;
                }
            };
        } else {
            endOnFirstPage(f);
        }
        sim().clearRequests();
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        // Idle shows that the query ended in one of the callbacks above.
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestIdle));
        const auto requests = sim().requestsTo(QStringLiteral("/echo"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, method);
        const QMap<QString, QString> fields
            = formFields(method == QStringLiteral("GET") ? requests.first().query.toLatin1() : requests.first().body);
        QCOMPARE(fields.value(loginField), login);
        QCOMPARE(fields.value(passwordField), password);
    }

    // The demo operator site end to end: log-in page, form filled and submitted, the answer
    // read by its parser. A stand-in for the page hand-off recognises the two pages.
    void demoSite_data()
    {
        // Each row gives the demo entry, the login, and the request state, balance and error text
        // the parser must leave on entry 1.
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("login");
        QTest::addColumn<quint8>("state");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("error");
        QTest::newRow("first account") << "ТЕСТ"
                                       << "9001112233" << quint8(RequestIdle) << 250.75 << "";
        QTest::newRow("second account") << "ТЕСТ"
                                        << "9004445566" << quint8(RequestIdle) << 12.30 << "";
        // The twin suffix " #01" changes nothing: the balance is that of 9004445566, and the
        // posted login is compared with only its first 10 characters.
        QTest::newRow("twin login suffix") << "ТЕСТ"
                                           << "9004445566 #01" << quint8(RequestIdle) << 12.30 << "";
        // The short name ТЕСТ2 selects the /demo2 site below.
        QTest::newRow("cookie and redirect site") << "ТЕСТ2"
                                                  << "9007778899" << quint8(RequestIdle) << 954.40 << "";
        // A wrong password ends as RequestFailedUser with the site's message and a zero balance,
        // yet one kept page is still expected, as in every row.
        QTest::newRow("wrong password") << "ТЕСТ"
                                        << "9000000000" << quint8(RequestFailedUser) << 0.0
                                        << "Неверный логин или пароль";
    }
    // The test sets no password on the host; the POST check below still expects the password field
    // to be "demo".
    void demoSite()
    {
        QFETCH(QString, shortName);
        QFETCH(QString, login);
        QFETCH(quint8, state);
        QFETCH(double, balance);
        QFETCH(QString, error);
        QueryFixture f;
        const QString path = shortName == QStringLiteral("ТЕСТ2") ? QStringLiteral("/demo2/login.html")
                                                                  : QStringLiteral("/demo/login.html");
        f.setEntry(shortName, sim().url(path));
        f.host.login = login;
        f.handoff.onPage = [](QuerySession &wb, const QString &html, const QString &, const QString &address) {
            // The log-in page is recognised by its marker text and submitted from inside the page
            // callback; the answer page is the one whose address contains SC_TRAY_INFO.
            if (html.contains(QStringLiteral("Submit Form For Saldomir"))) {
                wb.SubmitIssa();
            } else if (address.contains(QStringLiteral("SC_TRAY_INFO"))) {
                // The page is stored before it is parsed, so Pages holds it even when parsing
                // reports a failure.
                wb.AddLoadedPage(wb.Issa().Pages, html);
                ParseBalance_MegafonVolga_XML(html, wb.Issa());
                wb.state().QueryDone = true;
            }
        };
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        const TIssa &issa = f.host.issas[1];
        QCOMPARE(issa.RequestState, state);
        QCOMPARE(issa.ErrorMsg, error);
        // Compared as exact doubles, so the parser must give 250.75 exactly, not a rounded
        // neighbour.
        QCOMPARE(issa.Balance.toDouble(), balance);
        QCOMPARE(issa.Pages.size(), 1);
        // The demo password "demo" is also part of the site's paths, so the address comment
        // shows them masked.
        QVERIFY(issa.Pages.first().endsWith(QStringLiteral("\n\r\n\r<!-- ") + wb.Masked(wb.state().LastUrl)
                                            + QStringLiteral(" -->")));
        // Every request is scanned; one POST with the right login and password fields is enough,
        // and a GET with the same values would not count.
        const auto posts = sim().requests();
        bool posted = false;
        for (const SimRequest &r : posts)
            posted = posted
                     || (r.method == QLatin1String("POST")
                         && formFields(r.body).value(QStringLiteral("login")) == login.left(10)
                         && formFields(r.body).value(QStringLiteral("password")) == QLatin1String("demo"));
        QVERIFY(posted);
    }

    // A query whose password travels in the address, fails in a script and is saved as a
    // debug page: the password is in none of the files and no kept page comment.
    void passwordNeverWrittenInTheClear()
    {
        // A Cyrillic word plus an apostrophe and a double quote tests masking in plain text, in
        // percent-encoded form and inside a quoted script string.
        const QString password = QStringLiteral("Секрет 7'x\"");
        QueryFixture f;
        f.setEntry(QStringLiteral("MGF"), sim().url(QStringLiteral("/echo?l=<%PhoneNumber%>&p=<%Password%>")));
        f.host.password = password;
        // Turned on so that the activity log and errors.txt are written and can be searched for
        // the password below.
        f.ctx.settings.SaveLogFiles = true;
        f.handoff.onPage = [&](QuerySession &wb, const QString &html, const QString &, const QString &address) {
            // Only the echo page, whose address carries the password, is stored, saved and
            // scripted.
            if (!address.contains(QStringLiteral("/echo")))
                return;
            wb.AddLoadedPage(wb.Issa().Pages, html);
            SaveHtmlLog(f.work.path(), html, QDateTime::currentDateTime(), wb.QueryPassword());
            // The script calls a function that does not exist, so it fails with the quoted
            // password in its text, and errors.txt must record that failure.
            wb.JSFormat(QStringLiteral("var p = \"%s\"; noSuchFunction(p);"), {ScriptText(password)});
        };
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        // The callback never sets QueryDone, so this check holds only if the query ends without
        // it.
        QVERIFY(wb.state().QueryDone);

        QStringList texts{f.activityLog(), f.errorsTxt(), wb.LogLines().join(QLatin1Char('\n'))};
        const QStringList saved = QDir(f.work.path()).entryList({QStringLiteral("*.html")}, QDir::Files);
        // Exactly one saved html file, written by SaveHtmlLog in the callback.
        QCOMPARE(saved.size(), 1);
        texts << QueryFixture::readText(f.work.file(saved.first()));
        for (const QString &page : f.host.issas[1].Pages)
            texts << page.mid(page.lastIndexOf(QStringLiteral("<!-- ")));
        QVERIFY(f.errorsTxt().contains(QStringLiteral("noSuchFunction")));
        QVERIFY(f.activityLog().contains(QStringLiteral("Делаем GET запрос (метод 1)")));
        for (const QString &text : texts) {
            // Each text must contain the mask, so a log that left out the password line altogether
            // would fail rather than pass unnoticed.
            QVERIFY(text.contains(kSecretMask));
            QVERIFY(!text.contains(QStringLiteral("Секрет")));
            // Checked without regard to case, so both upper-case and lower-case hex digits in the
            // percent-encoded text count.
            QVERIFY(!text.contains(QStringLiteral("%D0%A1%D0%B5%D0%BA"), Qt::CaseInsensitive));
            // Nothing of it is left in any other form either.
            QVERIFY2(MaskPassword(text, password) == text, qPrintable(text.left(300)));
        }
    }
};

// Builds the test executable's main for this class; the .moc include after it is needed because
// the Q_OBJECT class is declared in this .cpp file.
SDM_ENGINE_TEST_MAIN(TestLoginForms)
#include "tst_loginforms.moc"
