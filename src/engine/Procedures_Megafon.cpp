// Megafon: the service guides' tray and widget answers, their web pages, the balance widget
// and the personal cabinet.

#include "accounts/OperatorHosts.h"
#include "engine/RequestIssa.h"
#include "engine/ScriptedSteps.h"
#include "query/ProcedureText.h"
#include "util/SdmError.h"

#include <QUrl>

namespace sdm {

namespace {

// "X_Username=" + login + "&X_Password=" + password, values kept inside their pairs.
QString trayLogin(TSteps &s)
{
    return QStringLiteral("X_Username=") + FormValue(s.login()) + QStringLiteral("&X_Password=")
           + FormValue(s.wb.QueryPassword());
}

// FillPlaceholders with the login and the password as configured, values kept inside
// their pairs.
QString fillBody(TSteps &s, const QString &templ)
{
    // The template's <%PhoneNumber%> and <%Password%> are replaced by the encoded login and
    // password, as the guide bodies below use them.
    return FillPlaceholders(templ, FormValue(s.login()), FormValue(s.wb.QueryPassword()));
}

void postAndWait(TSteps &s, const QString &body, const QString &address)
{
    // DocumentLoaded is cleared before posting so that WaitForDocument waits for this answer
    // rather than returning on the flag left by an earlier page.
    s.wb.state().DocumentLoaded = false;
    s.wb.PostWithWebBrowser(body, address, true);
    s.wb.WaitForDocument();
}

} // namespace

void TRequestIssa::RequestMgfTrayGet(QuerySession &wb, const char *name)
{
    // The guard label comes from the caller; for example, a name "Tray" gives "TfrmWB.Tray".
    const QByteArray where = QByteArray("TfrmWB.") + name;
    guarded(where.constData(), [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        // The credentials go into the address's query. The answer is handed over with LastUrl as
        // its source name, together with the body's html and text.
        s.open(wb.state().QueryEntry.LoginURL + QLatin1Char('?') + trayLogin(s), TSteps::Open::NoParam);
        if (!s.guard())
            return;
        s.handoff(wb.state().LastUrl, wb.Browser().BodyOuterHtml(), wb.Browser().BodyInnerText());
    });
}

void TRequestIssa::RequestMgfUral_XML(QuerySession &wb)
{
    guarded("TfrmWB.RequestMgfUral_XML", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        // The same credentials as the tray GET, but sent as the POST body to the login address.
        postAndWait(s, trayLogin(s), wb.state().QueryEntry.LoginURL);
        if (!s.guard())
            return;
        s.handoff(wb.state().LastUrl, wb.Browser().BodyOuterHtml(), wb.Browser().BodyInnerText());
    });
}

void TRequestIssa::RequestMgfVolga_XML(QuerySession &wb, bool caucasus)
{
    guarded(caucasus ? "TfrmWB.RequestMgfKV_XML" : "TfrmWB.RequestMgfVolga_XML", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        // caucasus picks the guide's host, the guard label and the parser name together.
        const QString guide = Host(caucasus ? "HostMgfKavkazGuide" : "HostMgfVolgaGuide");
        postAndWait(s, fillBody(s, QStringLiteral("X_Username=<%PhoneNumber%>&X_Password=<%Password%>")),
                    guide + QStringLiteral("/ROBOTS/SC_TRAY_INFO"));
        // A guide that did not answer within the time-out leaves nothing to parse.
        if (!s.guard())
            return;
        s.handoff(caucasus ? QStringLiteral("MgfKV") : QStringLiteral("MgfVolgaXML"), wb.Browser().BodyOuterHtml(),
                  wb.Browser().BodyInnerText());
    });
}

void TRequestIssa::RequestIFon2(QuerySession &wb)
{
    guarded("TfrmWB.RequestIFon2", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        postAndWait(
            s,
            fillBody(s, QStringLiteral("X_Username=<%PhoneNumber%>&X_Password=<%Password%>&CHANNEL=WYANDEX&LANG_ID=1"
                                       "&P_RATE_PLAN_POS=1&P_PAYMENT_POS=2&P_ADD_SERV_POS=4&P_DISCOUNT_POS=3")),
            Host("HostMgfNWGuide") + QStringLiteral("/WIDGET_INFO/GET_INFO"));
        if (!s.guard())
            return;
        // This guide's answer is handed over as the state's LastHtml rather than the body's html.
        s.handoff(QStringLiteral("iFon2"), wb.state().LastHtml, wb.Browser().BodyInnerText());
    });
}

void TRequestIssa::RequestMgfMoscow_XML(QuerySession &wb)
{
    guarded("TfrmWB.RequestMgfMoscow_XML", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        postAndWait(s, fillBody(s, QStringLiteral("MSISDN=<%PhoneNumber%>&PASSWORD=<%Password%>")),
                    Host("HostMgfMoscowGuide") + QStringLiteral("/MEGAFON_BALANCE/MGFSTF_GET_BALANCE"));
        if (!s.guard())
            return;
        // The Moscow answer is handed over as the whole document's html and text, not only the
        // body.
        s.handoff(QStringLiteral("MgfM2"), wb.Browser().DocumentOuterHtml(), wb.Browser().DocumentInnerText());
    });
}

void TRequestIssa::RequestMgfCommon(QuerySession &wb, bool volga)
{
    guarded(volga ? "TfrmWB.RequestMgfVolga_Common" : "TfrmWB.RequestMgfUral_Common", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        // Only the Volga guide gets page scripts switched on. It also logs in by clicking the
        // form's twelfth element (index 11), while the Ural one submits the password's form.
        if (volga)
            wb.SetScriptsEnabled(true);
        s.open(wb.state().QueryEntry.LoginURL);
        s.keepBody();
        if (!s.guard())
            return;
        s.fill(QStringLiteral("document.all.LOGIN.value=\"%s\""), s.login());
        // These guides take the password in the login's script form.
        s.fill(volga ? QStringLiteral("document.all.PASSWD.value=\"%s\"")
                     : QStringLiteral("document.all.PASSWORD.value=\"%s\""),
               ScriptLogin(wb.QueryPassword()));
        if (volga) {
            s.run(QStringLiteral("document.getElementById(\"LOGIN_FORM\").elements[11].click()"));
            s.keepBody();
        } else {
            s.run(QStringLiteral("document.all.PASSWORD.form.submit()"));
        }
        QString body;
        // Up to 30 rounds with a one-second wait after each. The balance text ends the wait, a
        // closed session fails the query, and on the Volga guide a system error is kept and the
        // bills-order menu clicked to try again. A balance first seen in the third round is handed
        // over after two waits; after 30 rounds without it, the last body is handed over anyway.
        for (int round = 0; round < 30; ++round) {
            if (!s.guard())
                return;
            body = wb.Browser().BodyOuterHtml();
            if (body.contains(QStringLiteral("Баланс:")))
                break;
            if (body.contains(QStringLiteral("Сессия закрыта"))) {
                wb.FailQuery(body, QStringLiteral("Ошибка Сервис-Гида: Сессия закрыта"));
                return;
            }
            if (volga && body.contains(QStringLiteral("Произошла ошибка при работе с системой"))) {
                s.keep(body);
                wb.JS(QStringLiteral("document.getElementById(\"menu_oper_id_BILLS_ORDER_FORM\").click()"));
            }
            s.wait(1000);
        }
        // Checked again because the last round's wait may have ended with the query stopped.
        if (!s.guard())
            return;
        s.handoff(wb.state().LastUrl, body, wb.Browser().BodyInnerText());
    });
}

void TRequestIssa::RequestMgfDV_Common(QuerySession &wb)
{
    guarded("TfrmWB.RequestMgfDV_Common", [&] {
        // A missing visibility callback counts as a hidden table.
        const bool tableVisible = m_ctx.balanceTableVisible && m_ctx.balanceTableVisible();
        if (!tableVisible && m_ctx.showCaptchaOnlyIfInfoWindowVisible) {
            wb.FailQuery(QString(), QStringLiteral("Показ капчи запрещен при закрытом информационном окне"));
            return;
        }
        // Every other case raises the unexpected-error message.
        throw SdmError(QStringLiteral("Непредвиденная ошибка: программа не должна быть в этой функции!!!"));
    });
}

void TRequestIssa::RequestMgfMoscowAsGadjet(QuerySession &wb)
{
    guarded("TfrmWB.RequestMgfMoscowAsGadjet", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        // The widget address is read straight from the catalogue's hosts under MgfBalanceWidget.
        s.open(m_ctx.catalogue->hosts().value(QStringLiteral("MgfBalanceWidget")));
        s.keep();
        s.wait(1000);
        // Cleared before the fields are filled and the button clicked, so the WaitForDocument
        // below waits for the submit's page.
        wb.state().DocumentLoaded = false;
        try {
            s.fill(QStringLiteral("document.getElementById(\"login\").value=\"%s\""), s.login());
            s.fill(QStringLiteral("document.getElementById(\"password\").value=\"%s\""), s.password());
            wb.JS(QStringLiteral("document.getElementById(\"submit\").click()"));
        } catch (...) {
            // The widget changed: nothing to hand over; the query ends at its time-out.
            wb.LogWB(QStringLiteral("Ошибка при вводе логина и пароля: ") + currentExceptionMessage());
            return;
        }
        wb.WaitForDocument();
        QString page;
        // Up to 10 rounds with a 5 s wait after each, keeping each state. That is at most 50 s of
        // waiting before the last page is handed to the MgfAll parser, with or without the balance
        // text.
        for (int round = 0; round < 10; ++round) {
            s.keep();
            if (!s.guard())
                return;
            page = wb.Browser().DocumentOuterHtml();
            if (page.contains(QStringLiteral("Ваш баланс")))
                break;
            s.wait(5000);
        }
        s.handoff(QStringLiteral("MgfAll"), page);
    });
}

void TRequestIssa::RequestMgfNewLK(QuerySession &wb)
{
    guarded("TfrmWB.RequestMgfNewLK", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        const QString cabinet = Host("HostMgfLK");
        // Each load clears DocumentLoaded and waits for the document. When plain is set,
        // NavigateNoCache's second argument is left at its default; otherwise false is passed,
        // which only the balance request uses.
        auto fetch = [&](const QString &address, bool plain) {
            wb.state().DocumentLoaded = false;
            if (plain)
                wb.NavigateNoCache(address);
            else
                wb.NavigateNoCache(address, false);
            wb.WaitForDocument();
        };
        auto steps = [&] {
            s.log(QStringLiteral("Авторизируемся в Мегафон: Новый личный кабинет"));
            wb.SetScriptsEnabled(true);
            s.log(QStringLiteral("Загружаем страницу для ввода логина и пароля"));
            // The log-out address is opened first and its document kept as LastHtml; the form
            // filled below is looked for on whatever page this address shows.
            s.open(cabinet + QStringLiteral("/logout/"));
            s.wait(500);
            wb.state().LastHtml = wb.Browser().DocumentOuterHtml();
            s.keep(wb.state().LastHtml);
            if (!s.guard())
                return;
            // A captcha on that page fails the query before any log-in is tried.
            if (wb.state().LastHtml.contains(QStringLiteral("Код с картинки"))) {
                s.log(QStringLiteral("Обнаружена капча. Выходим."));
                wb.FailQuery(QString(), QStringLiteral("Сервер Мегафона просит ввести капчу (код с картинки). "
                                                       "Автоматически это сделать невозможно!"));
                return;
            }
            // At most two attempts: the loop repeats only while the answer still holds j_username
            // and attempt is 1. A first answer with j_username leads to attempt 2, whose answer
            // ends the loop whatever it holds.
            for (int attempt = 1;; ++attempt) {
                wb.state().DocumentLoaded = false;
                s.log(QStringLiteral("Вводим логин и пароль. Попытка: ") + QString::number(attempt));
                s.fill(QStringLiteral("document.forms[0].getElementsByTagName(\"input\")[1].value=\"%s\";"), s.login());
                // The password goes into a script string: escaped, so that quotes in it
                // cannot end the string.
                s.fill(QStringLiteral("document.forms[0].getElementsByTagName(\"input\")[2].value=\"%s\";"),
                       s.password());
                wb.JS(QStringLiteral("document.forms[0].submit();"));
                wb.WaitForDocument();
                s.wait(500);
                wb.state().LastHtml = wb.Browser().DocumentOuterHtml();
                s.keep(wb.state().LastHtml);
                if (!s.guard())
                    return;
                if (!(wb.state().LastHtml.contains(QStringLiteral("j_username")) && attempt <= 1))
                    break;
            }
            s.log(QStringLiteral("Получаем секретный одноразовый ключ и время сервера"));
            QString csrf;
            // The CSRF key and the server time are both needed for the API addresses. Without
            // either, steps returns early, and the pages kept so far are still handed over below.
            if (!FindMgfCsrf(wb.state().LastHtml, &csrf)) {
                s.log(QStringLiteral("Ключ не найден. Выходим."));
                return;
            }
            s.log(QStringLiteral("CSRF: ") + csrf);
            qint64 serverTime = 0;
            if (!FindMgfServerTime(wb.state().LastHtml, &serverTime)) {
                s.log(QStringLiteral("Время сервера не найдено. Выходим."));
                return;
            }
            s.log(QStringLiteral("SERVER_TIME: ") + QString::number(serverTime));
            // The browser is stopped before the API loads start.
            wb.StopBrowser();
            // The key is percent-encoded because it goes into each address's query.
            const QString key = QString::fromLatin1(QUrl::toPercentEncoding(csrf));
            // %1 takes the encoded key and %2 the server time; for example, a time of 12345 ends
            // an address with &_=12345.
            auto api = [&](const char *path) { return cabinet + QString::fromLatin1(path).arg(key).arg(serverTime); };
            s.log(QStringLiteral("Загружаем JSON - баланс"));
            fetch(api("/api/lk/main/atourexpense?CSRF=%1&_=%2"), false);
            s.keep(wb.state().LastHtml);
            s.log(QStringLiteral("Загружаем JSON - имя"));
            fetch(api("/api/profile/name?CSRF=%1&_=%2"), true);
            s.keep(wb.state().LastHtml);
            s.log(QStringLiteral("Загружаем JSON - тарифный план"));
            fetch(api("/api/lk/mini/options?CSRF=%1&_=%2"), true);
            s.keep(wb.state().LastHtml);
            s.log(QStringLiteral("Переходим на страницу с остатками минут, Интернета, СМС"));
            fetch(cabinet + QStringLiteral("/remainders/"), true);
            // For the remainders page, LastHtml is refreshed from the document before it is kept.
            wb.state().LastHtml = wb.Browser().DocumentOuterHtml();
            s.keep(wb.state().LastHtml);
        };
        try {
            // An exception in any step is logged and added to the query's errors, and the hand-off
            // below still runs.
            steps();
        } catch (...) {
            // The pages read so far still go to the parser, which reports what is missing.
            const QString message = QStringLiteral("TfrmWB.RequestMgfNewLK -- > ") + currentExceptionMessage();
            s.log(message);
            wb.AppendError(message);
        }
        // A query the procedure already ended (captcha) keeps its own message.
        if (wb.state().QueryDone)
            return;
        // The pages kept so far go to the MgfLK parser.
        s.log(QStringLiteral("Уходим на парсинг"));
        s.handoff(QStringLiteral("MgfLK"));
    });
}

} // namespace sdm
