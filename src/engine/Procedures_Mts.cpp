// MTS: the personal cabinet's log-in and log-out, the cabinet pages, the Internet assistant
// and the traffic site.

#include "accounts/OperatorCatalogue.h"
#include "accounts/OperatorHosts.h"
#include "engine/RequestIssa.h"
#include "engine/ScriptedSteps.h"
#include "query/ProcedureText.h"
#include "util/SdmError.h"

namespace sdm {

namespace {

// MtsLKLogin and MtsLKLogout both navigate to this same address on the HostMtsLogin host, so the
// log-in form is always reached through a logout.
const QString kMtsLogoutPath = QStringLiteral("/amserver/UI/Logout?ForceAuth=true");

} // namespace

// Returns false when the first page fails the step guard, when the IDToken1 field never appears,
// or when the API answer carries the suspicious-activity notice. RequestMtsLK and RequestMtsIP
// answer false by calling MtsLKLogout, while RequestMtsLkAndIp ignores the result.
bool TRequestIssa::MtsLKLogin(QuerySession &wb)
{
    return guarded("TfrmWB.MtsLKLogin", [&]() -> bool {
        TSteps s(wb);
        s.log(QStringLiteral("Авторизируемся в МТС: Личный кабинет"));
        s.log(QStringLiteral("Включаем JavaScript"));
        // Scripts are on while the log-in page builds its form, and the Store handler keeps
        // LastHtml current for the polling loop below.
        wb.SetScriptsEnabled(true);
        wb.SetDocumentCompleteHandler(QuerySession::CompleteHandler::Store);

        s.log(QStringLiteral("Загружаем страницу авторизации"));
        // This address ends any earlier session and shows the log-in form.
        s.open(Host("HostMtsLogin") + kMtsLogoutPath);
        s.wait(500);
        // The DOM is read directly after the half-second wait, so the first IDToken1 check has a
        // page to look at even if no completion event has fired yet.
        wb.state().LastHtml = wb.Browser().DocumentOuterHtml();
        s.keep(wb.state().LastHtml);
        if (!s.guard())
            return false;

        s.log(QStringLiteral("Ждем появления окон для ввода логина и пароля"));
        // Five checks, with a one-second wait after each miss, including the fifth. If the field
        // is still missing, that adds up to about 5 s of waiting plus the 500 ms below.
        for (int attempt = 1; attempt <= 5; ++attempt) {
            s.log(QStringLiteral("Проверка № ") + QString::number(attempt));
            // The storing handler refreshes LastHtml when the page completes again.
            if (wb.state().LastHtml.contains(QStringLiteral("IDToken1")))
                break;
            s.wait(1000);
        }
        s.wait(500);
        s.log(QStringLiteral("Вводим логин и пароль"));
        // The flag is cleared here and again before the submit, so it reflects only loads that
        // happen after each point.
        wb.state().DocumentLoaded = false;
        // Checked again because the loop also ends by running out of attempts, and in that case
        // the form never appeared.
        if (!wb.state().LastHtml.contains(QStringLiteral("IDToken1"))) {
            wb.FailQuery(QString(), QStringLiteral("Сервис недоступен"));
            s.log(QStringLiteral("Сервис недоступен. Выходим"));
            return false;
        }

        s.wait(100);
        s.log(QStringLiteral("Отключаем JavaScript"));
        // JavaScript stays off through the submit and the API request. RequestMtsLK's abandon step
        // and RequestMtsLkAndIp switch it back on afterwards.
        wb.SetScriptsEnabled(false);
        wb.state().DocumentLoaded = false;
        // Direct assignments to the form's fields: the password goes in as configured.
        wb.Browser().Evaluate(QStringLiteral("var f = document.forms.Login;"
                                             "if (!f) throw new Error('нет формы Login');"
                                             "f.IDToken1.value = %1; f.IDToken2.value = %2;"
                                             "HTMLFormElement.prototype.submit.call(f); return true;")
                                  .arg(JsStringLiteral(s.login()), JsStringLiteral(wb.QueryPassword())));
        // The submit starts a navigation. After it completes and a further second passes, the
        // LastHtml refreshed by the Store handler is kept.
        wb.WaitForDocument();
        s.wait(1000);
        s.keep(wb.state().LastHtml);
        s.wait(300);

        s.log(QStringLiteral("Грузим JSON с информацией: баланс, бонусные баллы, ФИО, название тарифа "));
        s.open(Host("HostMtsApi") + QStringLiteral("/webapi-1.4/api/customers/@me"), TSteps::Open::NoParam);
        s.keep(wb.state().LastHtml);

        // When the server answers with this notice instead of the account data, the query is
        // failed with a message saying a captcha cannot be entered automatically.
        if (wb.state().LastHtml.contains(QStringLiteral("Мы заметили подозрительную активность"))) {
            s.log(QStringLiteral("Обнаружена капча. Выходим."));
            wb.FailQuery(QString(),
                         QStringLiteral("Сервер МТС просит ввести капчу. Автоматически это сделать невозможно!"));
            return false;
        }
        s.log(QStringLiteral("Закончили авторизацию в ЛК"));
        return true;
    });
}

// Besides ending the session, this switches the completion handler back from Store to Process,
// undoing what MtsLKLogin set, so later page completions are processed again.
void TRequestIssa::MtsLKLogout(QuerySession &wb)
{
    guarded("TfrmWB.MtsLKLogout", [&] {
        wb.LogWB(QStringLiteral("Выходим из ЛК МТС"));
        wb.NavigateNoCache(Host("HostMtsLogin") + kMtsLogoutPath, true);
        wb.SetDocumentCompleteHandler(QuerySession::CompleteHandler::Process);
    });
}

// After a successful log-in, the gadget iframe page and the profile header are both kept for the
// "MtsLK" parser.
void TRequestIssa::RequestMtsLK(QuerySession &wb)
{
    guarded("TfrmWB.RequestMtsLK", [&] {
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        s.log(QStringLiteral("Начинаем запрос по МТС: Личный кабинет"));
        // abandon runs on every normal exit, success included, so the session is closed and
        // JavaScript is left on for the next query.
        auto abandon = [&] {
            MtsLKLogout(wb);
            wb.SetScriptsEnabled(true);
        };
        if (!MtsLKLogin(wb)) {
            abandon();
            return;
        }
        s.log(QStringLiteral("Загружаем страницу гаджета с балансом и другой информацией"));
        const QString gadgets = Host("HostMtsGadget");
        // The gadget host appears twice: once as the address of the ifr renderer, and once inside
        // the url parameter naming the gadget's XML on that same host.
        s.open(gadgets + QStringLiteral("/wrs-4.1/gadgets/ifr?url=") + gadgets
               + QStringLiteral("/os/mts-my-account/mts-my-account.xml"));
        s.keep(wb.state().LastHtml);
        if (!s.guard()) {
            abandon();
            return;
        }
        s.log(QStringLiteral("Загружаем HEADER с балансом и другой информацией"));
        s.open(Host("HostMtsLogin") + QStringLiteral("/profile/header"));
        s.keep(wb.state().LastHtml);
        if (!s.guard()) {
            abandon();
            return;
        }
        // Logging out comes before the handoff, so the parser runs on pages already kept while the
        // session is closed.
        abandon();
        s.log(QStringLiteral("Закончили запрос. Уходим на парсинг"));
        s.handoff(QStringLiteral("MtsLK"));
    });
}

// With logIn false, the session opened by RequestMtsLkAndIp is reused; with it true, this method
// logs in itself.
void TRequestIssa::RequestMtsIP(QuerySession &wb, bool logIn)
{
    guarded("TfrmWB.RequestMtsIP", [&] {
        wb.SetScriptsEnabled(true);
        TStoreOnlyScope scope(wb);
        TSteps s(wb);
        // handoff records whether the kept pages should go to the "MtsIP" parser. finish runs both
        // at the end and in the catch block, so pages kept before an error still reach the parser
        // once the flag is set.
        bool handoff = false;
        auto finish = [&] {
            if (handoff)
                s.handoff(QStringLiteral("MtsIP"));
        };
        try {
            if (logIn && !MtsLKLogin(wb)) {
                MtsLKLogout(wb);
                return;
            }
            if (!s.guard()) {
                MtsLKLogout(wb);
                return;
            }
            // With this setting the balance is taken from what log-in already kept, so the
            // assistant pages are skipped entirely.
            if (m_ctx.mtsGetBalanceFromFirstPage) {
                handoff = true;
                MtsLKLogout(wb);
                finish();
                return;
            }
            s.log(QStringLiteral("Переходим на \"Состояние счета\""));
            // defaultBase ends with a slash. account-status.aspx is appended directly, while
            // product-2-view.aspx below brings its own leading slash.
            const QString defaultBase = Host("HostMtsIP") + QStringLiteral("/selfcare/");
            s.open(defaultBase + QStringLiteral("account-status.aspx"));
            s.keepDocument();
            if (!s.guard()) {
                MtsLKLogout(wb);
                return;
            }
            s.log(QStringLiteral("Определяем реальный адрес Интернет-помощника"));
            s.log(QStringLiteral("URL текущей страницы: ") + wb.state().LastUrl);
            bool found = false;
            // The regional base is derived from the URL the account page finally landed on, using
            // the catalogue's region pattern. found reports a match; without one, the default is
            // used, as the log line shows.
            const QString base = MtsAssistantBase(
                wb.state().LastUrl, m_ctx.catalogue->hosts().mtsAssistantRegionPattern(), defaultBase, &found);
            if (found) {
                s.log(QStringLiteral("Адрес ИП: ") + base);
                // The account page is reloaded only for a different region, since the page just
                // loaded already came from defaultBase.
                if (base != defaultBase) {
                    s.log(QStringLiteral("Переходим на \"Состояние счета в нужном регионе\""));
                    s.open(base + QStringLiteral("account-status.aspx"));
                    s.keepDocument();
                    if (!s.guard()) {
                        MtsLKLogout(wb);
                        return;
                    }
                }
            } else {
                s.log(QStringLiteral("Адрес ИП не найден. Применяем дефолтовый: ") + base + QStringLiteral("."));
            }
            // needServicesRefresh is optional. When it is unset or answers false, the services
            // page is not loaded and the handoff is set straight away.
            const bool servicesDue
                = m_ctx.needServicesRefresh && m_ctx.needServicesRefresh(wb, ScriptLogin(wb.QueryLogin()));
            if (servicesDue) {
                s.log(QStringLiteral("Переходим на \"Подключенные услуги\""));
                s.open(base + QStringLiteral("/product-2-view.aspx"));
                s.keepDocument();
                // If the services page fails the guard, handoff stays false, so finish below
                // passes nothing on.
                if (s.guard()) {
                    handoff = true;
                    MtsLKLogout(wb);
                }
            } else {
                handoff = true;
                MtsLKLogout(wb);
            }
        } catch (...) {
            // The message is captured before cleanup. Any error from the logout or the handoff is
            // appended to the query, and the first message is rethrown as SdmError.
            const QString message = currentExceptionMessage();
            try {
                MtsLKLogout(wb);
                finish();
            } catch (...) {
                wb.AppendError(currentExceptionMessage());
            }
            throw SdmError(message);
        }
        finish();
    });
}

// Logs in, loads the traffic page with scripts on, then continues into RequestMtsIP without a
// second log-in.
void TRequestIssa::RequestMtsLkAndIp(QuerySession &wb)
{
    guarded("TfrmWB.RequestMtsLkAndIp", [&] {
        TSteps s(wb);
        s.log(QStringLiteral("Начинаем запрос по МТС: Личный кабинет и Интернет-помощник"));
        wb.SetScriptsEnabled(true);
        {
            // This scope ends before RequestMtsIP, which opens its own.
            TStoreOnlyScope scope(wb);
            MtsLKLogin(wb); // the assistant may still answer when the cabinet does not
            s.log(QStringLiteral("Временно включаем JavaScript, инчае не подгрузится информация"));
            // Scripts are switched on again because MtsLKLogin leaves them off.
            wb.SetScriptsEnabled(true);
            s.log(QStringLiteral("Переходим на страницу с доступным Интернет-трафиком"));
            s.open(Host("HostMtsTraffic") + QStringLiteral("/"), TSteps::Open::NoParam);
            s.log(QStringLiteral("Долго ждем динамику"));
            // A fixed 3 s wait lets the page's scripts fill in the traffic figures before the
            // document is kept.
            s.wait(3000);
            s.keepDocument();
        }
        wb.SetScriptsEnabled(true);
        s.log(QStringLiteral("Закончили запрос. Уходим в Интернет-помощник"));
        RequestMtsIP(wb, false);
    });
}

} // namespace sdm
