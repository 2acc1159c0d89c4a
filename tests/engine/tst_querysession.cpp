// The query window on the real Qt WebEngine against the operator simulator: navigation,
// posts, cookies, time-out and stop, handler switching, new windows, dialogs, downloads,
// certificate errors, proxy log-in and broken answers.

#include "EngineTest.h"
#include "QueryFixture.h"

#include "engine/AnswerWait.h"
#include "engine/EmbeddedBrowser.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>
#include <QtTest>
#include <memory>

using namespace sdm;
using namespace sdmtest;

namespace {

// Loads an address outside a query: the time-out runs so that WaitForDocument waits.
void load(QuerySession &wb, const QString &url, int timeoutMs = 30000)
{
    // An already running time-out is left as it is, so only a stopped timer gets this interval.
    // brokenDownloads stops the timer first so that its 2500 ms takes effect instead of a
    // remainder from the earlier load.
    if (!wb.TimeOutEnabled())
        wb.TimeOutTimer().start(timeoutMs);
    // Cleared before navigating so that a true value after the wait comes from this navigation and
    // not from the page already shown.
    wb.state().DocumentLoaded = false;
    // False keeps the address as given: in navigation the rows with false send only the address's
    // own query ("^title=b$"), while true appends sdm_no_cache.
    wb.NavigateNoCache(url, false);
    wb.WaitForDocument();
}

// The query's time-out, shortened once the query has started it.
void shortenTimeOut(QueryFixture &f, int ms)
{
    // Replaces the fixture's start procedure. Returning false leaves the navigation to the
    // session, which still loads the entry's address; failedLoadEndsTheQuery relies on this, since
    // its error names that address.
    f.procedures.start = [ms](QuerySession &wb) {
        // The query has already started the timer with the configured minutes, so this only
        // shortens the real wait. The time-out text still names the configured minutes, as timeOut
        // shows.
        wb.TimeOutTimer().setInterval(ms);
        return false;
    };
}

// The id is pasted into the script unescaped, so it must not contain a quote. The script returns
// null for a missing element, and the result is passed through toString.
QString textOf(QuerySession &wb, const QString &id)
{
    return wb.Browser()
        .Evaluate(QStringLiteral("var e = document.getElementById('%1'); return e ? e.textContent : null;").arg(id))
        .toString();
}

// Only the type is set and every other field keeps its default. ApplyConnectionSettings is static,
// so the proxy tests apply this again when they finish, keeping later tests on direct connections.
TProxyOptions noProxy()
{
    TProxyOptions p;
    p.Proxy_Type = QStringLiteral("NoProxy");
    return p;
}

// A substring match on any line, so a text that sits inside a longer log line also counts.
bool logHas(QuerySession &wb, const QString &text)
{
    for (const QString &line : wb.LogLines())
        if (line.contains(text))
            return true;
    return false;
}

} // namespace

// Each private slot is a Qt Test function, and the matching _data slot feeds it rows through
// QFETCH. All tests share the one simulator started in initTestCase and its record of requests,
// which is why many tests clear that record before they act.
class TestQuerySession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The simulator is started once for the whole run, and every test reaches it through
        // sim().
        SDM_START_SIMULATOR();
        // Connection settings are static, so they are set to direct connections once before the
        // first test.
        QuerySession::ApplyConnectionSettings(noProxy());
    }

    void navigation_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("query");
        // Method 1 appends sdm_no_cache with 1 to 6 digits, joined by & when the address already
        // has a query. Method 0 passes false, and method 2 uses the overload without the flag;
        // neither adds the parameter.
        QTest::newRow("no-cache, address with query") << "/page?title=a" << 1 << "^title=a&sdm_no_cache=\\d{1,6}$";
        QTest::newRow("no-cache, address without query") << "/page" << 1 << "^sdm_no_cache=\\d{1,6}$";
        QTest::newRow("method 1 without the parameter") << "/page?title=b" << 0 << "^title=b$";
        QTest::newRow("method 2") << "/page?title=c" << 2 << "^title=c$";
    }
    void navigation()
    {
        QFETCH(QString, path);
        QFETCH(int, method);
        QFETCH(QString, query);
        QueryFixture f;
        QuerySession wb(f.host, f.ctx);
        sim().clearRequests();
        // Outside a query nothing starts the time-out, and WaitForDocument only waits while it
        // runs.
        wb.TimeOutTimer().start(30000);
        // Method 2 uses the default second argument. The rows show that it sends the address
        // unchanged and writes its own log line ("метод 2").
        if (method == 2)
            wb.NavigateNoCache(sim().url(path));
        else
            wb.NavigateNoCache(sim().url(path), method == 1);
        wb.WaitForDocument();
        QVERIFY(wb.state().DocumentLoaded);
        // requestsTo matches the path alone; the query string is kept separately in .query, which
        // the regular expression checks.
        const auto requests = sim().requestsTo(QStringLiteral("/page"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QStringLiteral("GET"));
        // The pattern is anchored at both ends, so any extra parameter beyond the expected ones
        // fails the row.
        QVERIFY2(QRegularExpression(query).match(requests.first().query).hasMatch(),
                 qPrintable(requests.first().query));
        QVERIFY(logHas(wb, method == 2 ? QStringLiteral("Делаем GET запрос (метод 2). URL: ")
                                       : QStringLiteral("Делаем GET запрос (метод 1). URL: ")));
        QVERIFY(logHas(wb, QStringLiteral("Ожидается URL: ")));
        // LastUrl must equal the browser's address after the load, including any added
        // sdm_no_cache parameter.
        QCOMPARE(wb.state().LastUrl, wb.Browser().Url());
    }

    void post_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QByteArray>("bytes");
        // The bytes are compared exactly: %20 is sent as written and not decoded, and a single
        // blank is sent as one byte rather than dropped.
        QTest::newRow("form with header") << "a=1&b=%20x" << true << QByteArray("a=1&b=%20x");
        QTest::newRow("without header") << "<xml>1</xml>" << false << QByteArray("<xml>1</xml>");
        // The expected bytes are the cp1251 form. "имя=Вася" is 8 bytes in cp1251 (7 letters plus
        // '='), while UTF-8 would give 15, so a wrong encoding fails both the body check and the
        // content-length check.
        QTest::newRow("cyrillic as cp1251") << "имя=Вася" << true << sdm::toCp1251(QStringLiteral("имя=Вася"));
        QTest::newRow("single blank") << " " << true << QByteArray(" ");
    }
    void post()
    {
        QFETCH(QString, body);
        QFETCH(bool, header);
        QFETCH(QByteArray, bytes);
        QueryFixture f;
        QuerySession wb(f.host, f.ctx);
        sim().clearRequests();
        wb.TimeOutTimer().start(30000);
        // Cleared for the same reason as in load: the post's document must be the one the wait
        // sees.
        wb.state().DocumentLoaded = false;
        // The third argument asks for the form content type. Only rows with it set check
        // content-type; the others make no claim about that header.
        wb.PostWithWebBrowser(body, sim().url(QStringLiteral("/echo")), header);
        wb.WaitForDocument();
        const auto requests = sim().requestsTo(QStringLiteral("/echo"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QStringLiteral("POST"));
        QCOMPARE(requests.first().body, bytes);
        // The length must match the encoded bytes, not the QString length; both are 8 for the
        // cp1251 row only by coincidence of single-byte letters.
        QCOMPARE(requests.first().headers.value(QStringLiteral("content-length")).toInt(), bytes.size());
        if (header)
            QCOMPARE(requests.first().headers.value(QStringLiteral("content-type")),
                     QStringLiteral("application/x-www-form-urlencoded"));
        QVERIFY(logHas(wb, QStringLiteral("Делаем POST запрос. URL: ")));
    }

    void cookies()
    {
        QueryFixture f;
        QuerySession wb(f.host, f.ctx);
        // The simulator sets the cookie named in the query string, here sid with the value 42.
        load(wb, sim().url(QStringLiteral("/cookies/set?name=sid&value=42")));
        QCOMPARE(wb.GetCookieValue(QStringLiteral("sid")), QStringLiteral("42"));
        // LastCookies holds the cookies in name=value form.
        QVERIFY(wb.state().LastCookies.contains(QStringLiteral("sid=42")));
        // Arguments are name, value and path. A cookie set from the engine side must be sent just
        // like one the site set.
        wb.SetCookieValue(QStringLiteral("beeofficeV"), QStringLiteral("v"), QStringLiteral("/"));
        QCOMPARE(wb.GetCookieValue(QStringLiteral("beeofficeV")), QStringLiteral("v"));
        sim().clearRequests();
        load(wb, sim().url(QStringLiteral("/cookies/show")));
        // Header names are looked up in lower case. value(0) gives an empty request when none
        // arrived, so the check fails instead of reading past the end.
        const QString sent
            = sim().requestsTo(QStringLiteral("/cookies/show")).value(0).headers.value(QStringLiteral("cookie"));
        QVERIFY2(sent.contains(QStringLiteral("sid=42")) && sent.contains(QStringLiteral("beeofficeV=v")),
                 qPrintable(sent));
        // The end of the browser session drops the session cookies.
        wb.AfterRequest();
        // Cleared again so that value(0) below is the request made after AfterRequest.
        sim().clearRequests();
        load(wb, sim().url(QStringLiteral("/cookies/show")));
        // Both cookies are gone after AfterRequest, including the one set through SetCookieValue.
        QVERIFY(sim()
                    .requestsTo(QStringLiteral("/cookies/show"))
                    .value(0)
                    .headers.value(QStringLiteral("cookie"))
                    .isEmpty());
    }

    // A page that never completes: the query ends by its time-out with the minutes it
    // waited in the text.
    void timeOut_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QString>("minutes");
        // intervalMs is the configured minutes times 60000. "abc" and "0" both fall back to 3
        // minutes (180000), 5 gives 300000 and 21 gives 1260000. The word form follows the number:
        // 3 and 5 take "минут", while 21, like 1 in brokenAnswersEndByTimeOut, takes "минуты".
        QTest::newRow("not a number") << "abc" << 180000 << "3 минут";
        QTest::newRow("five minutes") << "5" << 300000 << "5 минут";
        QTest::newRow("zero counts as the default") << "0" << 180000 << "3 минут";
        QTest::newRow("twenty-one minutes") << "21" << 1260000 << "21 минуты";
    }
    void timeOut()
    {
        QFETCH(QString, setting);
        QFETCH(int, intervalMs);
        QFETCH(QString, minutes);
        QueryFixture f;
        f.setEntry(QStringLiteral("NEVER"), sim().url(QStringLiteral("/never")));
        // The setting is a string, and the session parses it; text that is not a number is one of
        // the rows.
        f.ctx.settings.TimeOutMinutes = setting;
        int started = 0;
        // Records the interval the query set before this procedure ran, then cuts the real wait to
        // 2 s so the row does not take minutes.
        f.procedures.start = [&](QuerySession &wb) {
            started = wb.TimeOutTimer().interval();
            wb.TimeOutTimer().setInterval(2000);
            return false;
        };
        QuerySession wb(f.host, f.ctx);
        // The call runs the whole query and returns only when it has ended, so the checks below
        // see the final result. The second argument appears in the pause hint checked in
        // errorInsideProcedure.
        wb.RequestInfoForPhoneID(1, 0);
        QCOMPARE(started, intervalMs);
        // issas is indexed by the phone ID passed to RequestInfoForPhoneID, here 1.
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestFailedPassing));
        QCOMPARE(f.host.issas[1].ErrorMsg, QStringLiteral("TimeOut: Нет информации о балансе в течение ") + minutes);
        // A query ended by its time-out leaves TimeoutFlag set and the timer stopped.
        QVERIFY(wb.state().TimeoutFlag);
        QVERIFY(!wb.TimeOutEnabled());
        // The activity log opens each query with a header naming the login and the entry with its
        // description from the fixture.
        QVERIFY(f.activityLog().contains(
            QStringLiteral("=== Запрос по логину: 9001112233. Оператор: NEVER: Тестовый оператор ===")));
    }

    // The two MTS cabinet entries parse what they collected when the time-out fires.
    void timeOutParsesMtsCabinet()
    {
        QueryFixture f;
        // The entry's name is what selects the behaviour under test; the address is the page that
        // never completes.
        f.setEntry(QStringLiteral("МтсЛК"), sim().url(QStringLiteral("/never")));
        // A cabinet site that never answers, in place of the operator's log-in.
        f.procedures.start = [](QuerySession &wb) {
            // Shortened to 2 s. Unlike shortenTimeOut, this procedure navigates by itself and
            // returns true, so the session does no navigation of its own.
            wb.TimeOutTimer().setInterval(2000);
            wb.NavigateNoCache(wb.state().QueryEntry.LoginURL, true);
            return true;
        };
        // A sentinel value, so a handler that never ran with an empty page fails the comparison
        // below.
        QString handedOff = QStringLiteral("none");
        // On time-out this entry calls the hand-off with empty html and the last address, which
        // the check below compares with LastUrl.
        f.handoff.onPage = [&](QuerySession &wb, const QString &html, const QString &, const QString &address) {
            if (html.isEmpty()) {
                handedOff = address;
                // Once the hand-off has set a balance, the query ends idle with no error text
                // instead of with the time-out message.
                wb.Issa().Balance = Money::fromDouble(10);
            }
        };
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        QCOMPARE(handedOff, wb.state().LastUrl);
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestIdle));
        QCOMPARE(f.host.issas[1].ErrorMsg, QString());
    }

    void stop()
    {
        QueryFixture f;
        f.setEntry(QStringLiteral("NEVER"), sim().url(QStringLiteral("/never")));
        // The flag is raised 1.5 s in, while the query waits on the page that never completes. The
        // single shot fires only because the query keeps the event loop running during its wait.
        QTimer::singleShot(1500, [&] { f.flags.stopRequested = true; });
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestFailedPassing));
        QCOMPARE(f.host.issas[1].ErrorMsg, QStringLiteral("Запрос остановлен пользователем"));
        // A stop is not a time-out, so the flag stays clear and the message is the stop text.
        QVERIFY(!wb.state().TimeoutFlag);
    }

    void stopBeforeStartChangesNothing()
    {
        QueryFixture f;
        f.setEntry(QStringLiteral("NEVER"), sim().url(QStringLiteral("/never")));
        // Raised before the call, so the query must not start at all.
        f.flags.stopRequested = true;
        // The previous text and state are preset to detect any write by the stopped query.
        f.host.issas[1].ErrorMsg = QStringLiteral("прежний текст");
        f.host.issas[1].RequestState = RequestFailedUser;
        sim().clearRequests();
        QuerySession wb(f.host, f.ctx);
        // Even with a pause requested, no pause hint is shown and no request reaches the entry's
        // address.
        wb.RequestInfoForPhoneID(1, 500);
        QCOMPARE(f.host.issas[1].ErrorMsg, QStringLiteral("прежний текст"));
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestFailedUser));
        QVERIFY(f.host.hintStatuses.isEmpty());
        QVERIFY(sim().requestsTo(QStringLiteral("/never")).isEmpty());
    }

    // What an earlier query left in the session is gone when the next one starts: a done
    // or failed query would otherwise end the new one at once or keep its pages from the parser.
    void everyQueryStartsFromAFreshState()
    {
        QueryFixture f;
        f.setEntry(QStringLiteral("ТЕСТ"), sim().url(QStringLiteral("/page?title=fresh")));
        QuerySession wb(f.host, f.ctx);
        QueryState &st = wb.state();
        // Each field gets a value other than its start value, so every check on atStart proves
        // that the start reset it.
        st.QueryDone = true;
        st.FailedLoad = true;
        st.TimeoutFlag = true;
        st.PendingError = QStringLiteral("ошибка прошлого запроса");
        st.LightStep = 17;
        st.BaseUrl = QStringLiteral("http://old.example/");
        st.UseProductView2 = true;
        st.QueryPagesFrom = 5;
        st.PasswordPosts.insert(QStringLiteral("SubmitIssa"), 2);
        // The start procedure copies the whole state as the session hands it over, before anything
        // else in the query changes it.
        QueryState atStart;
        f.procedures.start = [&](QuerySession &s) {
            atStart = s.state();
            s.NavigateNoCache(s.state().QueryEntry.LoginURL, false);
            return true;
        };
        f.handoff.onPage = [](QuerySession &s, const QString &html, const QString &, const QString &) {
            if (html.contains(QStringLiteral("<title>fresh</title>"))) {
                s.Issa().Balance = Money::fromDouble(12.5);
                s.Issa().RequestState = RequestIdle;
                s.state().QueryDone = true;
            }
        };
        // Pages left from an earlier round; the query must still reach the hand-off with its own
        // page.
        f.host.issas[1].Pages = QStringList{QStringLiteral("страница прошлого раунда")};
        wb.RequestInfoForPhoneID(1, 0);
        QCOMPARE(atStart.CurrentPhoneID, 1);
        // The start sets QueryPagesFrom to 1, not to 0, and not to the 5 left behind.
        QCOMPARE(atStart.QueryPagesFrom, 1);
        QCOMPARE(atStart.QueryEntry.Login, f.host.login);
        QVERIFY(!atStart.QueryDone);
        QVERIFY(!atStart.FailedLoad);
        QVERIFY(atStart.PasswordPosts.isEmpty());
        QVERIFY(!atStart.TimeoutFlag);
        QCOMPARE(atStart.PendingError, QString());
        // LightStep starts at 15, not at the 17 left behind.
        QCOMPARE(int(atStart.LightStep), 15);
        QCOMPARE(atStart.BaseUrl, QString());
        QVERIFY(!atStart.UseProductView2);
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestIdle));
        // The balance comes from the hand-off. Its value proves that this query's page reached the
        // parser although QueryDone had been left true.
        QCOMPARE(f.host.issas[1].Balance, Money::fromDouble(12.5));
    }

    // One wait for an answer while the browser completes two documents (a page that moves on
    // by itself): both document handlers run inside it, in order, each with a wait for an
    // answer of its own, and the outer wait still ends on its own answer. The simulator holds
    // that answer until the second document has loaded.
    void documentsCompletingDuringOneWait()
    {
        // Side requests go through a plain QNetworkAccessManager, apart from the browser, so their
        // waits are separate from the documents.
        QNetworkAccessManager nam;
        // The replies are owned by unique_ptr and deleted when each handler call or the test ends.
        auto fetch = [&nam](const QString &path) {
            return std::unique_ptr<QNetworkReply>(nam.get(QNetworkRequest(QUrl(sim().url(path)))));
        };
        EmbeddedBrowser pages;
        QStringList handled;
        // For each document, the file name of its address selects a page of its own:
        // ".../gate/first.html?name=two-documents" gives "first.html", fetches
        // "/page?title=first.html" and expects "<title>first.html</title>" back.
        connect(&pages, &EmbeddedBrowser::DocumentComplete, this, [&](const QString &address) {
            const QString name = QUrl(address).fileName();
            const auto own = fetch(QStringLiteral("/page?title=") + name);
            // This wait runs inside the outer wait below. It must end on its own reply, within 20
            // s, without ending the outer one.
            const bool answered = waitForAnswer([&] { return own->isFinished(); }, 20000) == WaitEnd::Answered;
            const bool ownAnswer = answered && own->readAll().contains(("<title>" + name + "</title>").toUtf8());
            handled << name + (ownAnswer ? QStringLiteral(": own answer") : QStringLiteral(": no answer"));
        });
        // The simulator holds this reply until the second document has loaded.
        const auto reply = fetch(QStringLiteral("/gate/wait?name=two-documents&ms=40000"));
        pages.Navigate(sim().url(QStringLiteral("/gate/first.html?name=two-documents")));
        // The outer limit of 60 s is above the 40000 in the gate request, and the outer wait must
        // end on its own reply, not on an inner one.
        QCOMPARE(waitForAnswer([&] { return reply->isFinished(); }, 60000), WaitEnd::Answered);
        const QByteArray answer = reply->readAll();
        QVERIFY2(answer.contains("gate opened"), answer.constData());
        // Both handlers ran in the order the documents completed, and each got its own answer.
        QCOMPARE(handled,
                 (QStringList{QStringLiteral("first.html: own answer"), QStringLiteral("second.html: own answer")}));
    }

    void errorInsideProcedure()
    {
        QueryFixture f;
        f.setEntry(QStringLiteral("X"), sim().url(QStringLiteral("/page")));
        // A procedure that throws must end the query instead of escaping RequestInfoForPhoneID.
        f.procedures.start = [](QuerySession &) -> bool { throw SdmError(QStringLiteral("сбой процедуры")); };
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestFailedPassing));
        // The user sees a generic text, while the procedure's own message goes to Errors.txt
        // behind "TfrmWB.RequestIssa -- > ".
        QCOMPARE(f.host.issas[1].ErrorMsg,
                 QStringLiteral("Произошла нераспознанная ошибка. Подробности см. в Errors.txt"));
        QVERIFY2(f.errorsTxt().contains(QStringLiteral("TfrmWB.RequestIssa -- > сбой процедуры")),
                 qPrintable(f.errorsTxt()));
        QVERIFY(logHas(wb, QStringLiteral("Нераспознанная ошибка во время запроса:")));
        // The pause hint is shown before the procedure runs; it carries the phone ID, the quoted
        // login and the pause, here 0 seconds.
        QCOMPARE(f.host.hintStatuses.value(0),
                 QStringLiteral("Пауза перед запросом по логину 1: \"9001112233\": 0 секунд"));
    }

    // A failing page handler ends the query at once, with a text, and the error lands in Errors.txt.
    void errorInsideHandoff()
    {
        QueryFixture f;
        f.setEntry(QStringLiteral("X"), sim().url(QStringLiteral("/page?title=handoff")));
        f.handoff.onPage = [](QuerySession &wb, const QString &, const QString &, const QString &address) {
            if (address.contains(QStringLiteral("handoff")))
                wb.Browser().ClickElement(QStringLiteral("noSuchButton"));
        };
        QuerySession wb(f.host, f.ctx);
        QElapsedTimer t;
        t.start();
        wb.RequestInfoForPhoneID(1, 0);
        // The failure also marks the query done, so no later document resumes it.
        QVERIFY(wb.state().QueryDone);
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestFailedPassing));
        QCOMPARE(f.host.issas[1].ErrorMsg,
                 QStringLiteral("Произошла нераспознанная ошибка. Подробности см. в Errors.txt"));
        // Errors from the page handler are wrapped with "Неожиданная ошибка:
        // TfrmWB.WBDocumentComplete -- > ".
        QVERIFY2(f.errorsTxt().contains(QStringLiteral("Неожиданная ошибка: TfrmWB.WBDocumentComplete -- > ")),
                 qPrintable(f.errorsTxt()));
        QVERIFY(f.errorsTxt().contains(QStringLiteral("noSuchButton")));
    }

    void handlerSwitching()
    {
        QueryFixture f;
        QuerySession wb(f.host, f.ctx);
        // Set by hand because no query runs here to set it.
        wb.state().CurrentPhoneID = 1;
        load(wb, sim().url(QStringLiteral("/page?title=one")));
        // Outside any scope, each completed document is handed off once.
        QCOMPARE(f.handoff.addresses.size(), 1);
        {
            // Inside the scope, the document is only stored into LastHtml and not handed off, and
            // the log names DocumentCompleteSecond.
            TStoreOnlyScope scope(wb);
            load(wb, sim().url(QStringLiteral("/page?title=two")));
            QCOMPARE(f.handoff.addresses.size(), 1);
            QVERIFY(wb.state().LastHtml.contains(QStringLiteral("<title>two</title>")));
            QVERIFY(logHas(wb, QStringLiteral("Вошли в метод DocumentCompleteSecond")));
        }
        // Leaving the scope puts the handler back to Process.
        QCOMPARE(wb.DocumentCompleteHandler(), QuerySession::CompleteHandler::Process);
        // An exception leaving the scope must restore the handler too, as the destructor does when
        // the stack unwinds.
        try {
            TStoreOnlyScope scope(wb);
            throw SdmError(QStringLiteral("procedure failed"));
        } catch (const SdmError &) {
        }
        QCOMPARE(wb.DocumentCompleteHandler(), QuerySession::CompleteHandler::Process);
        load(wb, sim().url(QStringLiteral("/page?title=three")));
        QCOMPARE(f.handoff.addresses.size(), 2);
        QVERIFY(f.handoff.addresses.last().contains(QStringLiteral("three")));
        // The page counter counts all three loads, including the one that was only stored.
        QCOMPARE(f.state.LoadedPagesCount, 3);
    }

    // With page scripts off the page's own scripts do not run, but the engine's scripts and
    // DOM operations still work; a failing script names itself in the error.
    void scriptsOffAndScriptErrors()
    {
        QueryFixture f;
        QuerySession wb(f.host, f.ctx);
        // Turning scripts off is logged, and the page's own scripts then do not run.
        wb.SetScriptsEnabled(false);
        QVERIFY(logHas(wb, QStringLiteral("Выключаем поддержку JavaScript")));
        // With scripts off, "busy" stays empty, while JS from the engine below can still write
        // "state".
        load(wb, sim().url(QStringLiteral("/settle/busy.html?ms=300")));
        wb.JS(QStringLiteral("document.getElementById('state').textContent = 'set by the engine'"));
        QCOMPARE(textOf(wb, QStringLiteral("state")), QStringLiteral("set by the engine"));
        QCOMPARE(textOf(wb, QStringLiteral("busy")), QString());
        wb.SetScriptsEnabled(true);
        load(wb, sim().url(QStringLiteral("/login/ecare")));
        // A variable declared by one JS call is still visible to the next, so the calls share the
        // page's global scope.
        wb.JS(QStringLiteral("var sdmSeen = 1;"));
        // With scripts back on, the page's submitForm exists: typeof gives "function", and with
        // sdmSeen equal to 1 the field reads "function1".
        wb.JS(QStringLiteral("document.all.userName.value = typeof submitForm + sdmSeen"));
        QCOMPARE(wb.Browser().ElementValue(QStringLiteral("userName")), QStringLiteral("function1"));
        QString message;
        try {
            // A script that fails throws SdmError. Its message starts with "TfrmWB.JS -- > " and
            // ends with the command text.
            wb.JS(QStringLiteral("noSuchFunction(1)"));
        } catch (const SdmError &e) {
            message = e.message();
        }
        QVERIFY2(message.startsWith(QStringLiteral("TfrmWB.JS -- > ")), qPrintable(message));
        QVERIFY(message.endsWith(QStringLiteral("Ошибка при выполнении команды: noSuchFunction(1)")));
    }

    void keptPagesAndFailQuery()
    {
        QueryFixture f;
        QuerySession wb(f.host, f.ctx);
        wb.state().CurrentPhoneID = 1;
        // Each kept page has LastUrl appended as an HTML comment.
        wb.state().LastUrl = QStringLiteral("http://h/page");
        QStringList &pages = f.host.issas[1].Pages;
        // A page with an empty body is not kept, whatever the case of its tags.
        wb.AddLoadedPage(pages, QStringLiteral("<html><BODY></Body></html>"));
        QVERIFY(pages.isEmpty());
        wb.AddLoadedPage(pages, QStringLiteral("<p>1</p>"));
        // The format is the page, then "\n\r\n\r", then "<!-- " with the address and " -->".
        QCOMPARE(pages, QStringList{QStringLiteral("<p>1</p>\n\r\n\r<!-- http://h/page -->")});
        // FailQuery keeps its page as well (two pages now), sets the user-failure state with the
        // given text and ends the query.
        wb.FailQuery(QStringLiteral("<p>2</p>"), QStringLiteral("Неверный пароль"));
        QCOMPARE(pages.size(), 2);
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestFailedUser));
        QCOMPARE(f.host.issas[1].ErrorMsg, QStringLiteral("Неверный пароль"));
        QVERIFY(wb.state().QueryDone);
    }

    void newWindowsAndDialogsSuppressed()
    {
        QueryFixture f;
        QuerySession wb(f.host, f.ctx);
        load(wb, sim().url(QStringLiteral("/popup.html")));
        // The attempt may come after the document has completed, so the log is polled for up to 5
        // s.
        QTRY_VERIFY_WITH_TIMEOUT(logHas(wb, QStringLiteral("Пресечена попытка открыть новое окно")), 5000);
        // The suppressed window does not move the browser off the page, and the page's content
        // stays intact.
        QVERIFY(wb.Browser().Url().contains(QStringLiteral("/popup.html")));
        QCOMPARE(textOf(wb, QStringLiteral("host")), QStringLiteral("popup host"));

        load(wb, sim().url(QStringLiteral("/dialogs.html")));
        // Dialogs of both kinds are suppressed and logged.
        QVERIFY(logHas(wb, QStringLiteral("Пресечена попытка открыть диалог 1")));
        QVERIFY(logHas(wb, QStringLiteral("Пресечена попытка открыть диалог 2")));
        // The suppressed dialogs still answer the page: confirm returns true and prompt returns
        // null.
        QCOMPARE(textOf(wb, QStringLiteral("out")), QStringLiteral("confirm=true;prompt=null"));

        load(wb, sim().url(QStringLiteral("/script-error.html")));
        // A script error on the page does not stop its later scripts.
        QCOMPARE(textOf(wb, QStringLiteral("out")), QStringLiteral("after error"));

        // A page that asks before it is left does not hold the next navigation.
        load(wb, sim().url(QStringLiteral("/beforeunload.html")));
        load(wb, sim().url(QStringLiteral("/page?title=left")));
        // The next page did load; the earlier page's question held nothing.
        QVERIFY(wb.state().LastHtml.contains(QStringLiteral("<title>left</title>")));
    }

    // A page that opens dialogs in a loop: the log (and the worker's pipe, which carries the
    // same lines) gets the first few of each kind and, at the query's end, how many more.
    void dialogLoopLogsTheFirstFewAndACount()
    {
        QueryFixture f;
        // count=300 with kind=all gives 300 alerts and 300 confirms (600 of kind 1) and 300
        // prompts (kind 2).
        f.setEntry(QStringLiteral("ТЕСТ"), sim().url(QStringLiteral("/loop/dialogs.html?kind=all&count=300")));
        f.procedures.start = [](QuerySession &wb) {
            wb.NavigateNoCache(wb.state().QueryEntry.LoginURL, false);
            return true;
        };
        f.handoff.onPage = [](QuerySession &wb, const QString &, const QString &, const QString &address) {
            if (address.contains(QStringLiteral("/loop/dialogs.html")))
                wb.state().QueryDone = true;
        };
        QuerySession wb(f.host, f.ctx);
        int sent = 0;
        // Counts LogAdded signals. Logging every dialog would have meant at least 900 of them; the
        // limit of 100 shows the suppressed lines are not emitted.
        connect(&wb, &QuerySession::LogAdded, this, [&sent] { ++sent; });
        wb.RequestInfoForPhoneID(1, 0);
        // The loop page did reach the hand-off, so the query ended through it.
        QVERIFY(!f.handoff.addresses.filter(QStringLiteral("/loop/dialogs.html")).isEmpty());
        // The lines are trimmed and matched by their end. Summary lines end in "записано)", so
        // they are not counted among the five logged ones.
        const QStringList lines = f.activityLog().split(QLatin1Char('\n'));
        auto count = [&lines](const QString &text) {
            return int(std::count_if(lines.begin(), lines.end(),
                                     [&](const QString &l) { return l.trimmed().endsWith(text); }));
        };
        // alert and confirm are dialogs of kind 1, prompt of kind 2.
        QCOMPARE(count(QStringLiteral("Пресечена попытка открыть диалог 1")), 5);
        QCOMPARE(count(QStringLiteral("Пресечена попытка открыть диалог 2")), 5);
        // 600 dialogs of kind 1 minus the 5 logged leave 595; 300 of kind 2 minus 5 leave 295.
        QCOMPARE(count(QStringLiteral("Пресечена попытка открыть диалог 1: ещё 595 раз (в журнал не записано)")), 1);
        QCOMPARE(count(QStringLiteral("Пресечена попытка открыть диалог 2: ещё 295 раз (в журнал не записано)")), 1);
        QVERIFY2(sent < 100, qPrintable(QString::number(sent)));
    }

    void downloadIsReadAsThePage()
    {
        QueryFixture f;
        QuerySession wb(f.host, f.ctx);
        // A normal page first, so a LastHtml holding the download below shows the download
        // replaced it.
        load(wb, sim().url(QStringLiteral("/page?title=before")));
        // The answer comes as a download, and its content is read in place of a page, together
        // with the text the session adds ("Скачанный ответ").
        load(wb, sim().url(QStringLiteral("/download/xml")));
        QVERIFY(wb.state().DocumentLoaded);
        QVERIFY2(wb.state().LastHtml.contains(QStringLiteral("<BALANCE>77.70</BALANCE>")),
                 qPrintable(wb.state().LastHtml));
        QVERIFY(wb.state().LastHtml.contains(QStringLiteral("Скачанный ответ")));
        // The log marks both the start and the end of the download.
        QVERIFY(logHas(wb, QStringLiteral("Вызван метод загрузки файла: ")));
        QVERIFY(logHas(wb, QStringLiteral("Закончился метод загрузки файла")));
    }

    void brokenDownloads()
    {
        QueryFixture f;
        QuerySession wb(f.host, f.ctx);
        // Too big: cancelled, read as an empty answer.
        load(wb, sim().url(QStringLiteral("/download/huge?mb=40")));
        QVERIFY(wb.state().DocumentLoaded);
        QVERIFY(wb.state().LastHtml.isEmpty());
        QVERIFY(logHas(wb, QStringLiteral("Не удалось выполнить BindToStorage. Код ошибки: ")));
        // Hanging in the middle: the wait ends with the time-out, the download is cancelled.
        wb.TimeOutTimer().stop();
        // A marker text, so an empty LastHtml afterwards proves the hung download cleared it.
        wb.state().LastHtml = QStringLiteral("stale");
        load(wb, sim().url(QStringLiteral("/download/hang")), 2500);
        // The time-out has fired and ended the timer.
        QVERIFY(!wb.TimeOutEnabled());
        QVERIFY(wb.state().LastHtml.isEmpty());
        QVERIFY(wb.LogLines().first().contains(QStringLiteral("загрузка отменена")));
    }

    // A certificate that cannot be trusted ends the query before the log-in is sent.
    void certificateErrorFailsTheQuery()
    {
        QueryFixture f;
        // The simulator's HTTPS address, whose certificate the browser does not accept.
        f.setEntry(QStringLiteral("X"), sim().httpsUrl(QStringLiteral("/demo/login.html")));
        sim().clearRequests();
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        const TIssa &issa = f.host.issas[1];
        QCOMPARE(issa.RequestState, quint8(RequestFailedPassing));
        // The message names the origin, with scheme, host and the simulator's HTTPS port, and
        // mentions the certificate.
        QVERIFY2(issa.ErrorMsg.contains(QStringLiteral("https://127.0.0.1:%1").arg(sim().httpsPort())),
                 qPrintable(issa.ErrorMsg));
        QVERIFY(issa.ErrorMsg.contains(QStringLiteral("сертификат")));
        // No request reached the login page, and no HTTPS address was handed off.
        QVERIFY(sim().requestsTo(QStringLiteral("/demo/login.html")).isEmpty());
        QVERIFY(f.handoff.addresses.filter(QStringLiteral("https:")).isEmpty());
    }

    // With "Proxy_UseAuthor" the proxy gets the credentials with the connection settings;
    // without it they answer the proxy's authentication request.
    void proxyLogInIsAnswered_data()
    {
        QTest::addColumn<bool>("useAuthor");
        QTest::newRow("credentials in the proxy settings") << true;
        QTest::newRow("authentication request answered") << false;
    }
    void proxyLogInIsAnswered()
    {
        QFETCH(bool, useAuthor);
        QueryFixture f;
        TProxyOptions proxy;
        // A manual proxy pointing at the simulator's HTTP port, so the simulator serves as the
        // proxy.
        proxy.Proxy_Type = QStringLiteral("Manual");
        proxy.Proxy_Manual = QStringLiteral("127.0.0.1:%1").arg(sim().httpPort());
        proxy.Proxy_UseAuthor = useAuthor;
        proxy.ProxyUserName = QStringLiteral("simuser");
        proxy.ProxyPassword = QStringLiteral("simpass");
        f.ctx.settings.Proxy = proxy;
        QuerySession::ApplyConnectionSettings(proxy);
        sim().clearRequests();
        {
            QuerySession wb(f.host, f.ctx);
            // useAuthor goes into the host name, so the two rows use different host names.
            load(wb, QStringLiteral("http://proxied%1.test/page?title=via-proxy").arg(useAuthor));
            QVERIFY2(wb.state().LastHtml.contains(QStringLiteral("<title>via-proxy</title>")),
                     qPrintable(wb.state().LastHtml.left(500)));
            if (!useAuthor)
                QVERIFY(logHas(wb, QStringLiteral("Запрос авторизации (прокси")));
        }
        // Restored at once, since the settings are static and would carry into later tests.
        QuerySession::ApplyConnectionSettings(noProxy());
        bool authorised = false;
        // At least one request for /page must have come through the proxy with Basic proxy
        // credentials.
        for (const SimRequest &r : sim().requestsTo(QStringLiteral("/page")))
            authorised
                = authorised
                  || (r.viaProxy
                      && r.headers.value(QStringLiteral("proxy-authorization")).startsWith(QStringLiteral("Basic ")));
        QVERIFY(authorised);
    }

    // A proxy that wants a log-in the settings do not have, or refuses the one they have,
    // ends the query at once with a message that names it, not at the time-out.
    void proxyLogInMissingOrRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // With no name or password, the message says the proxy requires them; with a wrong
        // password, it says the proxy did not accept them.
        QTest::newRow("none set") << QString() << QString() << "требует имя и пароль";
        QTest::newRow("refused") << "simuser"
                                 << "wrong"
                                 << "не принял имя и пароль";
    }
    void proxyLogInMissingOrRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QueryFixture f;
        TProxyOptions proxy;
        proxy.Proxy_Type = QStringLiteral("Manual");
        proxy.Proxy_Manual = QStringLiteral("127.0.0.1:%1").arg(sim().httpPort());
        proxy.ProxyUserName = user;
        proxy.ProxyPassword = password;
        f.ctx.settings.Proxy = proxy;
        // This host name makes the simulator, acting as proxy, refuse the log-in.
        f.setEntry(QStringLiteral("X"), QStringLiteral("http://proxied-refused.test/demo/login.html"));
        QuerySession::ApplyConnectionSettings(proxy);
        {
            QuerySession wb(f.host, f.ctx);
            wb.RequestInfoForPhoneID(1, 0);
        }
        QuerySession::ApplyConnectionSettings(noProxy());
        const TIssa &issa = f.host.issas[1];
        QCOMPARE(issa.RequestState, quint8(RequestFailedPassing));
        QVERIFY2(issa.ErrorMsg.contains(message), qPrintable(issa.ErrorMsg));
        QVERIFY2(issa.ErrorMsg.contains(QStringLiteral("127.0.0.1")), qPrintable(issa.ErrorMsg));
        // The password must never appear in the message shown to the user.
        QVERIFY2(!issa.ErrorMsg.contains(QStringLiteral("wrong")), "the password is never shown");
    }

    // A site that asks for its own log-in gets no credentials and does not hold the query.
    void siteLogInIsRefused()
    {
        QueryFixture f;
        // Proxy credentials are set to show they are not offered to a site that asks for its own
        // log-in.
        f.ctx.settings.Proxy.ProxyUserName = QStringLiteral("simuser");
        f.ctx.settings.Proxy.ProxyPassword = QStringLiteral("simpass");
        QuerySession wb(f.host, f.ctx);
        sim().clearRequests();
        // The page asks for a site log-in. The document still loads, so the query is not held.
        load(wb, sim().url(QStringLiteral("/auth/basic")));
        QVERIFY(wb.state().DocumentLoaded);
        QVERIFY(logHas(wb, QStringLiteral("Запрос авторизации (сайт)")));
        // No request to the page carries an authorization header.
        for (const SimRequest &r : sim().requestsTo(QStringLiteral("/auth/basic")))
            QVERIFY(!r.headers.contains(QStringLiteral("authorization")));
    }

    // Answers that go wrong in every way end the query by its time-out: no crash, no hang.
    void brokenAnswersEndByTimeOut_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("garbage bytes") << "/garbage?kb=256";
        QTest::newRow("garbage download") << "/garbage?kb=64&type=application/x-garbage";
        QTest::newRow("never completes") << "/never";
    }
    void brokenAnswersEndByTimeOut()
    {
        QFETCH(QString, path);
        QueryFixture f;
        // An absolute address is used as it stands; a path is turned into a simulator address.
        f.setEntry(QStringLiteral("X"), path.startsWith(QStringLiteral("http")) ? path : sim().url(path));
        // One minute is what the message names; the real wait is cut to 4 s below.
        f.ctx.settings.TimeOutMinutes = QStringLiteral("1");
        shortenTimeOut(f, 4000);
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestFailedPassing));
        // Matched by its end, since the message may carry text before the time-out part.
        QVERIFY2(
            f.host.issas[1].ErrorMsg.endsWith(QStringLiteral("TimeOut: Нет информации о балансе в течение 1 минуты")),
            qPrintable(f.host.issas[1].ErrorMsg));
    }

    // A page far larger than any balance page is stopped while it loads, before the browser
    // has spent a hundred times its size on it: the query ends with the address and the
    // limit, and the hand-off never sees it. Pages within the limit, or with no limit set,
    // load as ever.
    void hugePageIsStopped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("limitMB");
        QTest::addColumn<bool>("stopped");
        // The rows need the default limit to be at least 3 MB and under 15 MB. A limit of 0 means
        // no limit.
        QTest::newRow("15 MB, default limit") << "/huge?mb=15" << kDefaultMaxPageSizeMB << true;
        QTest::newRow("3 MB, limit 1 MB") << "/huge?mb=3" << 1 << true;
        QTest::newRow("3 MB, default limit") << "/huge?mb=3" << kDefaultMaxPageSizeMB << false;
        QTest::newRow("3 MB, no limit") << "/huge?mb=3" << 0 << false;
    }
    void hugePageIsStopped()
    {
        QFETCH(QString, path);
        QFETCH(int, limitMB);
        QFETCH(bool, stopped);
        QueryFixture f;
        f.setEntry(QStringLiteral("X"), sim().url(path));
        // Widened to qint64 before multiplying, so a large limit cannot overflow int; for example,
        // 1 gives 1048576 bytes.
        f.ctx.settings.MaxPageBytes = qint64(limitMB) * 1024 * 1024;
        // A preset balance, so a stopped page is shown to leave the previous result untouched.
        f.host.issas[1].Balance = Money::fromDouble(7);
        // A page that loads ends the query idle, so the rows that are not stopped finish at once.
        f.handoff.onPage = [&](QuerySession &wb, const QString &, const QString &, const QString &address) {
            if (address.contains(QStringLiteral("/huge"))) {
                wb.Issa().RequestState = RequestIdle;
                wb.state().QueryDone = true;
            }
        };
        // A long time-out, so TimeoutFlag staying clear proves the stop came from the size limit.
        shortenTimeOut(f, 60000);
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        const TIssa &issa = f.host.issas[1];
        QVERIFY(!wb.state().TimeoutFlag);
        if (!stopped) {
            QCOMPARE(issa.RequestState, quint8(RequestIdle));
            return;
        }
        QCOMPARE(issa.RequestState, quint8(RequestFailedPassing));
        QCOMPARE(issa.ErrorMsg, QStringLiteral("Страница %1 больше %2 МБ: её загрузка остановлена")
                                    .arg(sim().url(QStringLiteral("/huge")))
                                    .arg(limitMB));
        // A stopped page does not reach the hand-off, and the site counts as having answered.
        QCOMPARE(issa.Balance, Money::fromDouble(7));
        QVERIFY2(f.handoff.addresses.filter(QStringLiteral("/huge")).isEmpty(),
                 qPrintable(f.handoff.addresses.join(QLatin1Char(' '))));
        QCOMPARE(f.host.siteDidNotAnswer, 0);
    }

    // A page that never arrived is no answer of the site: the query ends at once with the
    // address and the network error, and the page hand-off never sees the browser's error page.
    void failedLoadEndsTheQuery_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("error");
        // A loopback port with nothing listening, so the connection is refused.
        QTest::newRow("connection refused")
            << QStringLiteral("http://127.0.0.1:%1/login").arg(sdmtest::closedLoopbackPort())
            << "ERR_CONNECTION_REFUSED";
        // The .invalid top-level domain never resolves.
        QTest::newRow("name not resolved") << "http://saldomir-no-such-host.invalid/login"
                                           << "ERR_NAME_NOT_RESOLVED";
        // The simulator closes the connection without an answer, or redirects in a loop.
        QTest::newRow("connection closed") << sim().url(QStringLiteral("/close")) << "ERR_EMPTY_RESPONSE";
        QTest::newRow("redirect loop") << sim().url(QStringLiteral("/redirect/loop")) << "ERR_TOO_MANY_REDIRECTS";
    }
    void failedLoadEndsTheQuery()
    {
        QFETCH(QString, address);
        QFETCH(QString, error);
        QueryFixture f;
        f.setEntry(QStringLiteral("X"), address);
        // A preset balance, to show a failed load keeps the previous result.
        f.host.issas[1].Balance = Money::fromDouble(55);
        // 15 s, so TimeoutFlag staying clear shows the query ended on the load failure.
        shortenTimeOut(f, 15000);
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        const TIssa &issa = f.host.issas[1];
        QCOMPARE(issa.RequestState, quint8(RequestFailedPassing));
        QVERIFY2(issa.ErrorMsg.startsWith(QStringLiteral("Не удалось загрузить страницу %1: ").arg(address)),
                 qPrintable(issa.ErrorMsg));
        // The network error's name, such as ERR_CONNECTION_REFUSED, is part of the message.
        QVERIFY2(issa.ErrorMsg.contains(error), qPrintable(issa.ErrorMsg));
        QVERIFY(!wb.state().TimeoutFlag);
        QCOMPARE(issa.Balance, Money::fromDouble(55));
        // Every handed-off address must be about:blank, so the browser's error page never reached
        // the hand-off; no hand-off at all also passes.
        QVERIFY2(f.handoff.addresses.filter(QStringLiteral("about:blank")).size() == f.handoff.addresses.size(),
                 qPrintable(f.handoff.addresses.join(QLatin1Char(' '))));
    }

    // A page the site sent with an error status is still the site's answer.
    void httpErrorStatusIsAPage()
    {
        QueryFixture f;
        // The simulator answers this path with a 404 page.
        f.setEntry(QStringLiteral("X"), sim().url(QStringLiteral("/no-such-page")));
        QString seen;
        // Unlike httpErrorPageEndsTheQuery, this handler ends the query itself, so the page is
        // treated as the site's answer.
        f.handoff.onPage = [&](QuerySession &wb, const QString &html, const QString &, const QString &address) {
            if (address.contains(QStringLiteral("/no-such-page"))) {
                seen = html;
                wb.Issa().RequestState = RequestIdle;
                wb.state().QueryDone = true;
            }
        };
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        QVERIFY2(seen.contains(QStringLiteral("Not found: /no-such-page")), qPrintable(seen));
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestIdle));
    }

    // An error status on a page the hand-off does nothing with is the site's outage: the
    // query ends once the page has settled, long before its time-out, with the status; the
    // page is kept and the previous result stays. A page it acts on goes on as usual.
    void httpErrorPageEndsTheQuery_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        QTest::newRow("503 page") << "/outage?code=503"
                                  << "Сайт ответил ошибкой HTTP 503";
        QTest::newRow("500 empty") << "/outage?code=500&empty=1"
                                   << "Сайт ответил ошибкой HTTP 500";
        QTest::newRow("404 page") << "/no-such-page"
                                  << "Сайт ответил ошибкой HTTP 404";
    }
    void httpErrorPageEndsTheQuery()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);
        QueryFixture f;
        f.setEntry(QStringLiteral("X"), sim().url(path));
        // A preset balance, to show the outage keeps the previous result.
        f.host.issas[1].Balance = Money::fromDouble(12);
        shortenTimeOut(f, 30000);
        QStringList kept;
        // Every page but about:blank is kept, and the list is copied after each call. The handler
        // never ends the query, so the end must come from the status.
        f.handoff.onPage = [&](QuerySession &wb, const QString &html, const QString &, const QString &address) {
            if (address != QStringLiteral("about:blank"))
                wb.AddLoadedPage(wb.Issa().Pages, html);
            kept = wb.Issa().Pages;
        };
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        const TIssa &issa = f.host.issas[1];
        QCOMPARE(issa.RequestState, quint8(RequestFailedPassing));
        // The message is exactly the text with the status code.
        QCOMPARE(issa.ErrorMsg, error);
        QVERIFY(!wb.state().TimeoutFlag);
        QCOMPARE(issa.Balance, Money::fromDouble(12));
        // At least one page was kept before the query ended.
        QVERIFY(!kept.isEmpty());
        QCOMPARE(f.host.siteDidNotAnswer, 0); // the site did answer
    }

    void httpErrorPageTheHandoffActsOn()
    {
        QueryFixture f;
        f.setEntry(QStringLiteral("X"), sim().url(QStringLiteral("/outage?code=503")));
        shortenTimeOut(f, 30000);
        f.handoff.onPage = [&](QuerySession &wb, const QString &, const QString &, const QString &address) {
            // Navigating on from the error page counts as acting on it, so the query goes on to
            // /page and ends there idle, with no error text.
            if (address.contains(QStringLiteral("/outage")))
                wb.NavigateNoCache(sim().url(QStringLiteral("/page?title=after")), false);
            else if (address.contains(QStringLiteral("/page"))) {
                wb.Issa().RequestState = RequestIdle;
                wb.state().QueryDone = true;
            }
        };
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestIdle));
        QVERIFY2(f.host.issas[1].ErrorMsg.isEmpty(), qPrintable(f.host.issas[1].ErrorMsg));
    }

    // The program learns when a query failed because its site did not answer (no connection,
    // or nothing before the time-out), and only then.
    void siteThatDoesNotAnswerIsReported_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("told");
        // told is how many times the fixture was told the site did not answer. A page that never
        // answers, a refused connection and a closed one count once; a 503 and a redirect loop
        // count zero, since the site did answer.
        QTest::newRow("never answers") << sim().url(QStringLiteral("/dead")) << 1;
        QTest::newRow("refuses") << QStringLiteral("http://127.0.0.1:%1/login").arg(sdmtest::closedLoopbackPort()) << 1;
        QTest::newRow("closes at once") << sim().url(QStringLiteral("/close")) << 1;
        QTest::newRow("answers with an error") << sim().url(QStringLiteral("/outage?code=503")) << 0;
        QTest::newRow("answers too many redirects") << sim().url(QStringLiteral("/redirect/loop")) << 0;
    }
    void siteThatDoesNotAnswerIsReported()
    {
        QFETCH(QString, address);
        QFETCH(int, told);
        QueryFixture f;
        f.setEntry(QStringLiteral("X"), address);
        // 3 s, so the row that never answers ends quickly.
        shortenTimeOut(f, 3000);
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestFailedPassing));
        QCOMPARE(f.host.siteDidNotAnswer, told);
    }

    // Certificates of sub-resources and frames are refused alone; the page itself is read.
    // A host the user trusts is let through, and the log says so.
    void certificateOfOtherResources_data()
    {
        QTest::addColumn<QString>("trusted");
        QTest::addColumn<bool>("mainOverHttps");
        // The first row loads the page over HTTP with HTTPS resources inside; the second loads the
        // page itself over HTTPS from a trusted host.
        QTest::newRow("script, frame and request refused alone") << "" << false;
        QTest::newRow("trusted host: the page over HTTPS") << "example.org; 127.0.0.1" << true;
    }
    void certificateOfOtherResources()
    {
        QFETCH(QString, trusted);
        QFETCH(bool, mainOverHttps);
        QueryFixture f;
        // The page gets the HTTPS port, so its resources can point at the simulator's HTTPS side.
        const QString path = QStringLiteral("/net/subresources?https=%1").arg(sim().httpsPort());
        f.setEntry(QStringLiteral("X"), mainOverHttps ? sim().httpsUrl(path) : sim().url(path));
        f.ctx.settings.TrustedCertificateHosts = trusted.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &h : f.ctx.settings.TrustedCertificateHosts)
            h = h.trimmed();
        QString page;
        f.handoff.onPage = [&](QuerySession &wb, const QString &html, const QString &, const QString &address) {
            if (address.contains(QStringLiteral("/net/subresources"))) {
                page = html;
                wb.Issa().RequestState = RequestIdle;
                wb.state().QueryDone = true;
            }
        };
        sim().clearRequests();
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        const TIssa &issa = f.host.issas[1];
        // The error text is printed if the query did not end idle.
        QVERIFY2(issa.RequestState == RequestIdle, qPrintable(issa.ErrorMsg));
        QVERIFY2(page.contains(QStringLiteral("Баланс: 42.50")), qPrintable(page.left(300)));
        // The origin used in the refusal lines checked below.
        const QString site = QStringLiteral("https://127.0.0.1:%1").arg(sim().httpsPort());
        if (mainOverHttps) {
            QVERIFY(logHas(wb, QStringLiteral("Принят сертификат узла 127.0.0.1 несмотря на ошибку: ")));
            QVERIFY(f.activityLog().contains(QStringLiteral("Принят сертификат узла 127.0.0.1 несмотря на ошибку: ")));
            // The main page really did come over HTTPS, and no refusal was logged.
            QCOMPARE(sim().requestsTo(QStringLiteral("/net/subresources")).value(0).scheme, QStringLiteral("https"));
            QVERIFY(!logHas(wb, QStringLiteral("Отказ от сертификата")));
        } else {
            // Each refusal names the host and the refused address: the script and the frame
            // separately.
            QVERIFY(logHas(wb, QStringLiteral("Отказ от сертификата узла 127.0.0.1 (") + site
                                   + QStringLiteral("/net/script.js")));
            QVERIFY(logHas(wb, QStringLiteral("Отказ от сертификата узла 127.0.0.1 (") + site
                                   + QStringLiteral("/page?title=frame")));
            QVERIFY(!logHas(wb, QStringLiteral("Принят сертификат")));
            // Nothing went to the host whose certificate was refused.
            for (const SimRequest &r : sim().requests())
                QVERIFY2(r.scheme == QStringLiteral("http"), qPrintable(r.path));
        }
    }

    // Pages do not make the browser ask the site for their icons.
    void noPageIcons()
    {
        QueryFixture f;
        f.setEntry(QStringLiteral("X"), sim().url(QStringLiteral("/page?title=first")));
        f.handoff.onPage = [&](QuerySession &wb, const QString &, const QString &, const QString &address) {
            if (address.contains(QStringLiteral("title=first"))) {
                // Cleared as in load, before moving to the second page from inside the hand-off.
                wb.state().DocumentLoaded = false;
                // The overload without the flag adds no parameter, so both requests are plain
                // requests for /page.
                wb.NavigateNoCache(sim().url(QStringLiteral("/page?title=second")));
            } else if (address.contains(QStringLiteral("title=second"))) {
                wb.Issa().RequestState = RequestIdle;
                wb.state().QueryDone = true;
            }
        };
        sim().clearRequests();
        QuerySession wb(f.host, f.ctx);
        wb.RequestInfoForPhoneID(1, 0);
        QCOMPARE(f.host.issas[1].RequestState, quint8(RequestIdle));
        // Exactly two requests for /page, one for each navigation.
        QCOMPARE(sim().requestsTo(QStringLiteral("/page")).size(), 2);
        // No recorded request has "icon" in its path.
        for (const SimRequest &r : sim().requests())
            QVERIFY2(!r.path.contains(QStringLiteral("icon")), qPrintable(r.path));
    }
};

// The macro supplies main for this test class. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
SDM_ENGINE_TEST_MAIN(TestQuerySession)
#include "tst_querysession.moc"
