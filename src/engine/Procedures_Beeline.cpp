// Beeline: the corporate service site in the browser, and the cabinet interface over a plain
// web client.

#include "accounts/OperatorHosts.h"
#include "engine/AnswerWait.h"
#include "engine/RequestIssa.h"
#include "engine/ScriptedSteps.h"
#include "query/ProcedureText.h"
#include "util/SdmError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace sdm {

namespace {

// The query was stopped or timed out while the web client waited.
struct TAbandoned
{
};

// One GET of the web client, waiting with the event loop running. The query's stop and
// time-out end it (TAbandoned); no answer within timeoutMs is an error.
QString webGet(QuerySession &wb, QNetworkAccessManager &nam, const QString &address, int timeoutMs)
{
    // One GET with the event loop running. The reply is tracked through a QPointer, so a reply
    // deleted meanwhile reads as null rather than dangling. waitForAnswer ends on a finished or
    // vanished reply, on timeoutMs, or when the query's guard fails.
    wb.LogWB(QStringLiteral("Делаем GET запрос (веб-клиент). URL: ") + address);
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QuerySession::kUserAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = nam.get(request);
    TSteps s(wb);
    const WaitEnd end
        = waitForAnswer([&reply] { return !reply || reply->isFinished(); }, timeoutMs, [&s] { return !s.guard(); });
    if (end != WaitEnd::Answered) {
        // A wait that did not end with an answer aborts the reply. Aborted becomes TAbandoned, and
        // a time-out becomes an SdmError giving whole seconds; for example, 2500 ms is reported as
        // 2.
        reply->abort();
        reply->deleteLater();
        if (end == WaitEnd::Aborted)
            throw TAbandoned();
        throw SdmError(QStringLiteral("Нет ответа за %1 с: %2").arg(timeoutMs / 1000).arg(address));
    }
    // Answered with a null reply means it was deleted during the wait, so there is nothing to
    // read.
    if (!reply)
        throw SdmError(QStringLiteral("Запрос прерван: ") + address);
    const QByteArray data = reply->readAll();
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    // An HTTP error status still carries the interface's answer; no answer at all is an error.
    if (error != QNetworkReply::NoError && data.isEmpty())
        throw SdmError(errorText);
    return DecodeAnswerBytes(data, type);
}

// An amount counts only when it is neither kNoNumber (compared as Money::fromRaw of kNoNumber ×
// 10000) nor zero, so a zero prepaid balance still leads to the postpaid request.
bool usable(Money amount) { return amount != Money::fromRaw(qint64(kNoNumber) * 10000) && !amount.isZero(); }

} // namespace

// Drives the corporate site in the browser: the log-in page, the filled form, the billing menu,
// the unbilled calls and the filter submit, keeping each page. Every guard returns early once the
// query is stopped or timed out, and only a run that reaches the end hands the pages over under
// the entry's ShortName.
void TRequestIssa::RequestBeeCorporative(QuerySession &wb)
{
    guarded("TfrmWB.RequestBeeCorporative", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        s.open(wb.state().QueryEntry.LoginURL);
        s.keep();
        if (!s.guard())
            return;
        s.fill(QStringLiteral("document.all.item(\"userName\").value=\"%s\""), s.login());
        s.fill(QStringLiteral("document.all.item(\"password\").value=\"%s\""), s.password());
        s.run(QStringLiteral("submitForm(\"null\", \"null\", \"EcareLoginForm\", \"false\")"));
        if (!s.guard())
            return;
        s.run(QStringLiteral("doEcareLinkSubmit(\"navigateMenu.do\", \"_navigation_primaryMenu=billing\",\"true\")"));
        s.keep();
        if (!s.guard())
            return;
        s.run(QStringLiteral("doEcareLinkSubmit(\"/"
                             "loadUnbilledAction.do\",\"_navigation_secondaryMenu=billing.unbilledCalls\",\"true\")"));
        s.keep();
        if (!s.guard())
            return;
        s.run(QStringLiteral("submitForm(this, \"unbilledCharge\",\"SubscriberFilterForm\",\"null\")"));
        s.keep();
        if (!s.guard())
            return;
        s.handoff(wb.state().QueryEntry.ShortName);
    });
}

// Works over a plain web client. An auth token comes from the login and password, then the prepaid
// balance is read and, failing that, the postpaid one; the results are collected as lines that are
// handed to the BeeNew parser.
void TRequestIssa::RequestBeeNewLK_1(QuerySession &wb)
{
    guarded("TfrmWB.RequestBeeNewLK_1", [&] {
        TSteps s(wb);
        s.log(QStringLiteral("Начинаем запрос информации по БиЛайну"));
        QStringList lines;
        QNetworkAccessManager nam;
        const QString api = Host("HostBeeApi");
        // The encoded login serves both as the login and as the ctn of the balance requests.
        const QString login = FormValue(s.login());
        const int timeoutMs = m_ctx.webClientTimeoutMs;
        auto steps = [&] {
            const QString auth = webGet(
                wb, nam,
                api + QStringLiteral("/api/1.0/auth/auth?login=%1&password=%2").arg(login, FormValue(s.password())),
                timeoutMs);
            const QString token = BeeToken(auth);
            // With no token, only the hint line is handed over, and no balance request is made.
            if (token.isEmpty()) {
                lines << QStringLiteral("Info not found. Please check login and password");
                return;
            }
            const QString tokenValue = FormValue(token);
            Money amount = BeeBalance(webGet(
                wb, nam, api + QStringLiteral("/api/1.0/info/prepaidBalance?ctn=%1&token=%2").arg(login, tokenValue),
                timeoutMs));
            if (usable(amount)) {
                lines << QStringLiteral("TarifType:PREPAID") << QStringLiteral("Balance:") + BeeAmountText(amount);
                return;
            }
            amount = BeeBalance(webGet(
                wb, nam, api + QStringLiteral("/api/1.0/info/postpaidBalance?ctn=%1&token=%2").arg(login, tokenValue),
                timeoutMs));
            if (usable(amount))
                lines << QStringLiteral("TarifType:POSTPAID") << QStringLiteral("Balance:") + BeeAmountText(amount);
            else
                lines << QStringLiteral("Balance not found. Please check login and password");
        };
        // The lines as a list's text: every line ends with CR LF, which the parser's
        // expressions end their values at.
        auto handoff = [&] {
            s.log(QStringLiteral("Закончили запрос по БиЛайну"));
            QString text;
            for (const QString &line : qAsConst(lines))
                text += line + QStringLiteral("\r\n");
            s.keep(text);
            s.log(QStringLiteral("Уходим на парсинг"));
            s.handoff(QStringLiteral("BeeNew"));
        };
        // A stop or time-out hands nothing over. Any other error first hands over the lines
        // gathered so far and is then raised again with its message, so the parser sees partial
        // results and the query still reports the error.
        try {
            steps();
        } catch (const TAbandoned &) {
            // Stopped or timed out: the query ends through its wait loop.
            return;
        } catch (...) {
            const QString message = currentExceptionMessage();
            handoff();
            throw SdmError(message);
        }
        handoff();
    });
}

} // namespace sdm
