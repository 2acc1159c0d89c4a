// The scripted procedures of the other operators: LANBilling, T-Mobile, Kyivstar, UTEL,
// Velcom, Motiv, Skylink, Skype and Tele2.

#include "accounts/OperatorHosts.h"
#include "engine/RequestIssa.h"
#include "engine/ScriptedSteps.h"
#include "query/ProcedureText.h"
#include "util/SdmError.h"

namespace sdm {

// Posts the credentials to the cabinet address configured for the current phone and keeps the
// answer's body text for the "LanB" parser. With no address configured, it only logs and returns.
void TRequestIssa::RequestLANBilling(QuerySession &wb)
{
    guarded("TfrmWB.RequestLANBilling", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        // addUrl is an optional callback keyed by CurrentPhoneID. An unset callback, or a blank
        // answer after trimming, both give an empty address.
        const QString address = m_ctx.addUrl ? m_ctx.addUrl(wb.state().CurrentPhoneID).trimmed() : QString();
        if (address.isEmpty()) {
            s.log(QStringLiteral("Не задан адрес личного кабинета LANBilling"));
            return;
        }
        // The form-encoded password is computed once and sent under both field names, password and
        // passwd, with the same value.
        const QString password = FormValue(wb.QueryPassword());
        // Cleared before the post, so WaitForDocument waits for this response rather than an
        // earlier load.
        wb.state().DocumentLoaded = false;
        wb.PostWithWebBrowser(QStringLiteral("login=%1&password=%2&passwd=%3&format=1&async_call=1&xmlinfo=1")
                                  .arg(FormValue(s.login()), password, password),
                              address, true);
        wb.WaitForDocument();
        if (!s.guard())
            return;
        // The body text passes through DropTwoCharsPerLine before it is kept, and that result is
        // what the parser sees.
        s.keep(DropTwoCharsPerLine(wb.Browser().BodyInnerText()));
        s.handoff(QStringLiteral("LanB"));
    });
}

// Opens the login page with scripts on, fills number and password, submits, then opens the account
// page and hands over its HTML.
void TRequestIssa::RequestTMobile(QuerySession &wb)
{
    guarded("TfrmWB.RequestTMobile", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        const QString site = Host("HostTMobile");
        wb.SetScriptsEnabled(true);
        s.open(site + QStringLiteral("/login/"));
        if (!s.guard())
            return;
        // Each fill template carries a %s that receives the value given as the second argument.
        s.fill(QStringLiteral("document.all(\"Login1:txtMSISDN\").value=\"%s\""), s.login());
        s.fill(QStringLiteral("document.all(\"Login1:txtPassword\").value=\"%s\""), s.password());
        // __doPostBack submits the page's form as the named login button would.
        s.run(QStringLiteral("__doPostBack(\"Login1$btnLogin\",\"\")"));
        if (!s.guard())
            return;
        s.open(site + QStringLiteral("/Account/"));
        if (!s.guard())
            return;
        const QString body = wb.Browser().BodyOuterHtml();
        s.keep(body);
        // Unlike the other procedures, the handoff is keyed by the entry's LoginURL and carries
        // the account page body directly, not a fixed parser tag.
        s.handoff(wb.state().QueryEntry.LoginURL, body);
    });
}

void TRequestIssa::RequestKyivstar(QuerySession &wb)
{
    guarded("TfrmWB.RequestKyivstar", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        // Log-in starts at the entry's own LoginURL, and every page along the way is kept.
        s.open(wb.state().QueryEntry.LoginURL);
        s.keep();
        if (!s.guard())
            return;
        s.fill(QStringLiteral("document.all.item(\"user\").value=\"%s\""), s.login());
        s.fill(QStringLiteral("document.all.item(\"password\").value=\"%s\""), s.password());
        s.run(QStringLiteral("document.all.item(\"user\").form.submit()"));
        s.keep();
        if (!s.guard())
            return;
        // The logout address is the LoginURL cut by SiteUpToMark at the SiteKyivstar value, plus
        // the logout path. Its result is kept but not guarded, so the handoff follows in any case.
        s.open(
            SiteUpToMark(wb.state().QueryEntry.LoginURL, m_ctx.catalogue->hosts().value(QStringLiteral("SiteKyivstar")))
            + QStringLiteral("/tbmb/logout/perform.do"));
        s.keep();
        s.handoff(QStringLiteral("kyivstar"));
    });
}

void TRequestIssa::RequestUTEL(QuerySession &wb)
{
    guarded("TfrmWB.RequestUTEL", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        s.open(wb.state().QueryEntry.LoginURL);
        s.keep();
        if (!s.guard())
            return;
        s.fill(QStringLiteral("document.all.item(\"LOGIN\").value=\"%s\""), s.login());
        s.fill(QStringLiteral("document.all.item(\"PASSWORD\").value=\"%s\""), s.password());
        s.run(QStringLiteral("document.all.item(\"PASSWORD\").form.submit()"));
        s.keep();
        if (!s.guard())
            return;
        QString page;
        // Up to 15 rounds. The page counts as ready once it shows the tariff label or the exit
        // call, and each miss waits 1 s and rechecks the guard, so the wait is at most about 15 s.
        for (int round = 0; round < 15; ++round) {
            page = wb.Browser().BodyOuterHtml();
            if (page.contains(QStringLiteral("Тарифный план:")) || page.contains(QStringLiteral("jumpTo('_exit')")))
                break;
            s.wait(1000);
            if (!s.guard())
                return;
        }
        s.keep(page);
        // When the page has its own exit call, that is run. Otherwise, including after 15 rounds
        // with neither marker, the SiteUtel logout address is opened.
        if (page.contains(QStringLiteral("jumpTo('_exit')")))
            s.run(QStringLiteral("jumpTo(\"_exit\")"));
        else
            s.open(m_ctx.catalogue->hosts().value(QStringLiteral("SiteUtel")) + QStringLiteral("?a=logout"));
        s.keep();
        s.handoff(QStringLiteral("UTEL"));
    });
}

void TRequestIssa::RequestVelcom(QuerySession &wb)
{
    guarded("TfrmWB.RequestVelcom", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        s.open(wb.state().QueryEntry.LoginURL);
        s.keep();
        if (!s.guard())
            return;
        // The first screen sets its first field to AUTH and moves on. The next screen reuses the
        // user_input names for the credentials.
        s.run(QStringLiteral("document.mainForm.user_input_1.value=\"AUTH\"; jumpTo(\"_next\");"));
        s.keep();
        if (!s.guard())
            return;
        const QString login = s.login();
        // The login is split: the first five characters go to field 1 and the rest to field 2, so
        // "291234567" becomes "29123" and "4567".
        s.fill(QStringLiteral("document.all.item(\"user_input_1\").value=\"%s\""), login.left(5));
        s.fill(QStringLiteral("document.all.item(\"user_input_2\").value=\"%s\""), login.mid(5, 250));
        s.fill(QStringLiteral("document.all.item(\"user_input_3\").value=\"%s\""), s.password());
        s.run(QStringLiteral("jumpTo(\"_next\")"));
        s.keep();
        if (!s.guard())
            return;
        // The USER_INFO screen is opened and kept before the exit step, so it is among the pages
        // handed to the "Velcom" parser.
        s.run(QStringLiteral("jumpTo(\"_root/USER_INFO\")"));
        s.keep();
        if (!s.guard())
            return;
        s.run(QStringLiteral("javascript:jumpTo(\"_exit\")"));
        s.keep();
        s.handoff(QStringLiteral("Velcom"));
    });
}

void TRequestIssa::RequestMotiv(QuerySession &wb)
{
    guarded("TfrmWB.RequestMotiv", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        s.open(wb.state().QueryEntry.LoginURL, TSteps::Open::NoParam);
        s.keep();
        if (!s.guard())
            return;
        s.fill(QStringLiteral("document.all.item(\"abnum\").value=\"%s\""), s.login());
        s.fill(QStringLiteral("document.all.item(\"pass\").value=\"%s\""), s.password());
        // The number field is focused and 200 ms pass before the login button is clicked.
        wb.JS(QStringLiteral("document.all.item(\"abnum\").focus();"));
        s.wait(200);
        // The form by name: a collection cannot be called like a function in this browser.
        s.run(QStringLiteral("document.forms[\"formlogin\"].getElementsByTagName(\"input\")[3].click()"));
        s.keep();
        if (!s.guard())
            return;
        // The handoff takes the URL, HTML and text of the page reached after log-in before the
        // logout below, so the logout page does not replace them.
        s.handoff(wb.state().LastUrl, wb.Browser().BodyOuterHtml(), wb.Browser().BodyInnerText());
        s.open(SiteUpToMark(wb.state().QueryEntry.LoginURL, m_ctx.catalogue->hosts().value(QStringLiteral("SiteMotiv")))
                   + QStringLiteral("/logout/"),
               TSteps::Open::NoParam);
    });
}

void TRequestIssa::SkyPoint2(QuerySession &wb)
{
    guarded("TfrmWB.SkyPoint2", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        const QString site = Host("HostSkylinkService");
        // Logs in through the ASP.NET form on the service host, then opens abandon.aspx to end the
        // session before handing off under "SkyP2".
        s.open(site + QStringLiteral("/login_form.aspx"));
        s.keep();
        if (!s.guard())
            return;
        s.fill(QStringLiteral("document.all.item(\"ctl00$pageContent$TextBox1\").value=\"%s\""), s.login());
        s.fill(QStringLiteral("document.all.item(\"ctl00$pageContent$TextBox2\").value=\"%s\""), s.password());
        s.run(QStringLiteral("document.all.item(\"ctl00$pageContent$ImageButton1\").click()"));
        s.keep();
        if (!s.guard())
            return;
        // The abandon page is kept but not guarded, so the handoff follows whatever it returns.
        s.open(site + QStringLiteral("/abandon.aspx"));
        s.keep();
        s.handoff(QStringLiteral("SkyP2"));
    });
}

void TRequestIssa::SkyPoint3(QuerySession &wb)
{
    guarded("TfrmWB.SkyPoint3", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        s.open(Host("HostSkylinkLK") + QStringLiteral("/"));
        s.keep();
        if (!s.guard())
            return;
        // Fields are found by position among every input on the page. The 5 s wait lets the page
        // build them before indices 8, 9 and 11 are used.
        s.wait(5000);
        s.fill(QStringLiteral("document.getElementsByTagName(\"input\")[8].value=\"%s\""), s.login());
        s.fill(QStringLiteral("document.getElementsByTagName(\"input\")[9].value=\"%s\""), s.password());
        s.run(QStringLiteral("document.getElementsByTagName(\"input\")[11].click();"));
        s.keep();
        if (!s.guard())
            return;
        s.handoff(QStringLiteral("SkyP3"));
    });
}

// The cabinet's newer log-in form in front of the same pages SkyPoint3 reads: the kept
// pages go to that parser (tag "SkyP3"), rather than under the entry's own code, which no
// parser takes.
void TRequestIssa::RequestSkylinkLK(QuerySession &wb)
{
    guarded("TfrmWB.RequestSkylinkLK", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        s.open(Host("HostSkylinkLK") + QStringLiteral("/"));
        // Only the body of each page is kept here.
        s.keepBody();
        if (!s.guard())
            return;
        s.wait(1000);
        s.fill(QStringLiteral("document.getElementById(\"context-help-modal-phone-control\").value=\"%s\""), s.login());
        s.fill(QStringLiteral("document.getElementById(\"context-help-modal-password-control\").value=\"%s\""),
               s.password());
        // The button is found by position: input 21 of the whole page.
        s.run(QStringLiteral("document.getElementsByTagName(\"input\")[21].click()"));
        if (!s.guard())
            return;
        // The click step keeps nothing itself. The result page body is kept only after this 5 s
        // wait.
        s.wait(5000);
        s.keepBody();
        if (!s.guard())
            return;
        s.handoff(QStringLiteral("SkyP3"));
    });
}

void TRequestIssa::RequestSKYPE(QuerySession &wb)
{
    guarded("TfrmWB.RequestSKYPE", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        s.open(wb.state().QueryEntry.LoginURL);
        s.keep();
        if (!s.guard())
            return;
        // Without a username field on the first page, the query is failed as service unavailable
        // and nothing else is tried.
        if (!wb.state().LastHtml.contains(QStringLiteral("username"))) {
            wb.FailQuery(QString(), QStringLiteral("Сервис недоступен"));
            return;
        }
        // Sign-in takes two pages: the name is entered and confirmed first, then the password goes
        // into the passwd field of the next page's first form.
        s.fill(QStringLiteral("document.getElementById(\"username\").value=\"%s\""), s.login());
        s.run(QStringLiteral("document.getElementById(\"signIn\").click();"));
        s.keep();
        if (!s.guard())
            return;
        s.fill(QStringLiteral("document.forms[0].passwd.value=\"%s\""), s.password());
        s.run(QStringLiteral("document.forms[0].password.form.submit()"));
        s.keep();
        if (!s.guard())
            return;
        const QString site = Host("HostSkype");
        // The overview page is kept without a guard check. Only the logout that follows is guarded
        // before the handoff.
        s.open(site + QStringLiteral("/portal/overview"));
        s.keep();
        s.open(site + QStringLiteral("/store/member/logout"));
        s.keep();
        if (!s.guard())
            return;
        s.handoff(QStringLiteral("SKYPE"));
    });
}

void TRequestIssa::RequestTele2(QuerySession &wb)
{
    guarded("TfrmWB.RequestTele2", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        const QString cabinet = Host("HostTele2LK");
        s.log(QStringLiteral("Делаем logout и закрываем все сессии, если они были"));
        // Every run starts with a logout. If that page offers clear-tokens-form, the form is
        // submitted to close all sessions before log-in.
        s.open(cabinet + QStringLiteral("/sso/logout"));
        s.keepDocument();
        if (!s.guard())
            return;
        if (wb.state().LastHtml.contains(QStringLiteral("clear-tokens-form"))) {
            s.log(QStringLiteral("Повторно закрываем все сессии"));
            wb.JS(QStringLiteral("document.getElementById(\"clear-tokens-form\").submit()"));
            wb.WaitForDocument();
            s.keepDocument();
            s.log(QStringLiteral("Закрыли все сессии (повторно)"));
        }
        s.log(QStringLiteral("Загружаем страницу входа в личный кабинет"));
        s.open(Host("HostTele2Login") + QStringLiteral("/ssotele2/wap/auth"));
        s.keepDocument();
        if (!s.guard())
            return;
        // stopped separates a guard stop, which ends the request, from an exception while filling,
        // which is only logged so the pages below still load.
        bool stopped = false;
        try {
            s.log(QStringLiteral("Вводим номер телефона и пароль"));
            s.fill(QStringLiteral("document.getElementById(\"phone-password\").value=\"%s\""), s.login());
            s.fill(QStringLiteral("document.getElementById(\"password-field\").value=\"%s\""), s.password());
            s.run(QStringLiteral("document.getElementById(\"password-field\").form.submit();"));
            s.keepDocument();
            if (!s.guard())
                stopped = true;
            else
                s.wait(2000);
        } catch (...) {
            // The cabinet may already be open without a form; the pages below tell.
            s.log(QStringLiteral("Ошибка при вводе номера и пароля: ") + currentExceptionMessage());
        }
        if (stopped)
            return;
        s.log(QStringLiteral("Грузим баланс"));
        s.open(cabinet + QStringLiteral("/getFreshBalance"));
        s.keepDocument();
        if (!s.guard())
            return;
        s.log(QStringLiteral("Ждем подгрузку динамической информации"));
        // The balance page is kept twice, before and after a 7 s wait, so both its first and its
        // later state reach the "Tele2" parser.
        s.wait(7000);
        s.keepDocument();
        s.log(QStringLiteral("Грузим страницу со сводной информацией"));
        s.open(cabinet + QStringLiteral("/expenses/reports"));
        s.keepDocument();
        if (!s.guard())
            return;
        s.log(QStringLiteral("Забираем название тарифного плана"));
        s.open(cabinet + QStringLiteral("/"));
        s.keepDocument();
        if (!s.guard())
            return;
        s.log(QStringLiteral("Выходим"));
        // The logout page is neither kept nor guarded; the handoff follows directly.
        s.open(cabinet + QStringLiteral("/sso/logout"));
        s.log(QStringLiteral("Уходим на парсинг"));
        s.handoff(QStringLiteral("Tele2"));
    });
}

} // namespace sdm
