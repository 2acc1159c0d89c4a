// Log-in submission of the query window: the first request of an entry without a procedure
// of its own, the user-defined operator's request, and the filling of the log-in forms the
// page hand-off recognises.

#include "accounts/OperatorHosts.h"
#include "engine/EmbeddedBrowser.h"
#include "engine/QuerySession.h"
#include "query/CustomOperatorRequest.h"
#include "query/ProcedureText.h"
#include "query/QueryText.h"
#include "util/SdmError.h"

namespace sdm {

void QuerySession::LoadFirstPage(const QString &address)
{
    // Runs under guarded with the routine's name, as the other submit routines in this file do.
    guarded("TfrmWB.LoadFirstPage", [&] { NavigateNoCache(FirstPageAddress(address), true); });
}

// The login and the password go into query strings and form bodies as values of their
// pairs: a "&", "+", "%", "#", ";" or blank in them must not end or change the pair.
void QuerySession::TemplateGet()
{
    // The login passes through ScriptLogin and then FormValue, while the password passes through
    // FormValue only. The filled LoginURL is opened as a GET.
    NavigateNoCache(
        FillPlaceholders(m_state.QueryEntry.LoginURL, FormValue(ScriptLogin(QueryLogin())), FormValue(QueryPassword())),
        true);
}

void QuerySession::TemplatePost()
{
    const TIssaUrlInfo &e = m_state.QueryEntry;
    const QString login = FormValue(ScriptLogin(QueryLogin()));
    const QString password = FormValue(QueryPassword());
    // This entry posts a fixed two-field body instead of filling its LoginStr template.
    if (e.ShortName == QStringLiteral("AltPh")) {
        PostWithWebBrowser(QStringLiteral("user=%1&pswd=%2").arg(login, password), e.LoginURL, true);
        return;
    }
    const QString body = FillPlaceholders(e.LoginStr, login, password);
    // An empty body after filling means the log-in is a plain navigation to LoginURL rather than a
    // post. Whether the form header is needed depends on the URL, the entry's short name and the
    // hosts table.
    if (!body.isEmpty())
        PostWithWebBrowser(body, e.LoginURL, TemplatePostNeedsFormHeader(e.LoginURL, e.ShortName, Context().hosts));
    else
        NavigateNoCache(e.LoginURL);
}

void QuerySession::CustomOperatorQuery(const TCustomOperator &op, const QString &number, const QString &password)
{
    guarded("TfrmWB.CustomOperatorQuery", [&] {
        SetScriptsEnabled(true);
        const CustomRequest request = BuildCustomRequest(op, number, password);
        // request.get selects a navigation to request.url; otherwise request.body is posted to it.
        if (request.get)
            NavigateNoCache(request.url, true);
        else
            PostWithWebBrowser(request.body, request.url, true);
    });
}

// A log-in form that comes back after the password went in twice means the site refuses it
// (or answers in a way the program no longer knows): sites lock an account after a few
// failed log-ins, so the query ends rather than post it again.
bool QuerySession::MayPostPassword(const QString &routine)
{
    // The counter is kept per routine name and starts at zero on first use. With a limit of 2, the
    // first two calls pass (0 to 1, then 1 to 2), and the third finds 2 and fails the query.
    int &posts = m_state.PasswordPosts[routine];
    if (posts >= kMaxPasswordPosts) {
        LogWB(QStringLiteral("Форма входа показана снова после %1 отправок пароля: больше не отправляем").arg(posts));
        // Ends the query with an empty text and the kPasswordPostedTwice code; callers return at
        // once without touching the form.
        FailQuery(QString(), kPasswordPostedTwice);
        return false;
    }
    ++posts;
    return true;
}

void QuerySession::SubmitIssa()
{
    guarded("TfrmWB.SubmitIssa", [&] {
        // Checked before the settle wait, so a refused attempt spends no time on it.
        if (!MayPostPassword(QStringLiteral("SubmitIssa")))
            return;
        SettleWait(kFormSettleMs);
        EmbeddedBrowser &doc = Browser();
        const QString login = ScriptLogin(QueryLogin());
        const QString &loginName = m_state.QueryEntry.LoginName;
        const QString &passwName = m_state.QueryEntry.PasswName;
        // Several page layouts share the entry login name phoneNumberEdit. LastHtml decides which
        // field names to fill, and the first matching layout wins.
        const bool phoneNumberEdit = loginName == QStringLiteral("phoneNumberEdit");
        if (phoneNumberEdit && m_state.LastHtml.contains(QStringLiteral("ctl00$placer$phoneNumberEdit"))) {
            doc.SetElementValue(QStringLiteral("ctl00$placer$phoneNumberEdit"), login);
            doc.SetElementValue(QStringLiteral("ctl00$placer$passwordEdit"), QueryPassword());
            doc.ClickElement(QStringLiteral("ctl00$placer$btnEnter"));
        } else if (phoneNumberEdit && m_state.LastHtml.contains(QStringLiteral("ctl00$phContent$tbPhoneNumber"))) {
            // The agreement box is ticked only when the page contains it.
            if (m_state.LastHtml.contains(QStringLiteral("ctl00$phContent$cbAgreement")))
                doc.SetElementChecked(QStringLiteral("ctl00$phContent$cbAgreement"), true);
            doc.SetElementValue(QStringLiteral("ctl00$phContent$tbPhoneNumber"), login);
            doc.SetElementValue(QStringLiteral("ctl00$phContent$tbPassword"), QueryPassword());
            doc.ClickElement(QStringLiteral("ctl00$phContent$btnEnter"));
        } else if (phoneNumberEdit && m_state.LastHtml.contains(QStringLiteral("ctl00$MainContent$tbPhoneNumber"))) {
            doc.SetElementValue(QStringLiteral("ctl00$MainContent$tbPhoneNumber"), login);
            doc.SetElementValue(QStringLiteral("ctl00$MainContent$tbPassword"), QueryPassword());
            doc.ClickElement(QStringLiteral("ctl00$MainContent$btnEnter"));
        } else {
            // In the generic case the entry's own field names are filled.
            doc.SetElementValue(loginName, login);
            doc.SetElementValue(passwName, QueryPassword());
            // Unless the password field is named passwordEdit, the form holding it is submitted
            // directly and no button is clicked.
            if (passwName != QStringLiteral("passwordEdit")) {
                doc.SubmitFormOf(passwName);
                return;
            }
            const QStringList buttons{QStringLiteral("newLoginLinkButton"), QStringLiteral("loginLinkButton"),
                                      QStringLiteral("loginButton"), QStringLiteral("btnEnter")};
            // The buttons are tried in order, and a click that throws moves on to the next. Only
            // the last button's error is rethrown, so the routine fails only when every click
            // throws.
            for (int i = 0; i < buttons.size(); ++i) {
                try {
                    doc.ClickElement(buttons.at(i));
                    return;
                } catch (...) {
                    if (i == buttons.size() - 1)
                        throw;
                }
            }
        }
    });
}

void QuerySession::SubmitSMARTofficeLoginForm()
{
    guarded("TfrmWB.SubmitSMARTofficeLoginForm", [&] {
        if (!MayPostPassword(QStringLiteral("SubmitSMARTofficeLoginForm")))
            return;
        SettleWait(kFormSettleMs);
        // Field names come from the entry, while the submit button has a fixed name.
        Browser().SetElementValue(m_state.QueryEntry.LoginName, ScriptLogin(QueryLogin()));
        Browser().SetElementValue(m_state.QueryEntry.PasswName, QueryPassword());
        Browser().ClickElement(QStringLiteral("btnRegister"));
    });
}

void QuerySession::SubmitBashLoginForm()
{
    guarded("TfrmWB.SubmitBashLoginForm", [&] {
        if (!MayPostPassword(QStringLiteral("SubmitBashLoginForm")))
            return;
        SettleWait(kFormSettleMs);
        const QString login = ScriptLogin(QueryLogin());
        // The login is split after its third character: the first three go into prefix and the
        // rest into login. For example, the login abcdefghij gives abc and defghij.
        Browser().SetElementValue(QStringLiteral("prefix"), login.left(3));
        Browser().SetElementValue(QStringLiteral("login"), login.mid(3));
        Browser().SetElementValue(m_state.QueryEntry.PasswName, QueryPassword());
        Browser().SubmitFormOf(m_state.QueryEntry.PasswName);
    });
}

void QuerySession::BeelineSubmitForm()
{
    guarded("TfrmWB.BeelineSubmitForm", [&] {
        if (!MayPostPassword(QStringLiteral("BeelineSubmitForm")))
            return;
        SettleWait(kFormSettleMs);
        const QString login = ScriptLogin(QueryLogin());
        // The same three-character split as above, this time into the code list and the login box.
        Browser().SetElementValue(QStringLiteral("_ctl0:ddCode"), login.left(3));
        Browser().SetElementValue(QStringLiteral("_ctl0:tbLogin"), login.mid(3));
        Browser().SetElementValue(QStringLiteral("_ctl0:tbPassword"), QueryPassword());
        SettleWait(kScriptSwitchSettleMs);
        Browser().ClickElement(QStringLiteral("_ctl0:ibLogon"));
    });
}

void QuerySession::SubmitEcareLoginForm()
{
    guarded("TfrmWB.SubmitEcareLoginForm", [&] {
        if (!MayPostPassword(QStringLiteral("SubmitEcareLoginForm")))
            return;
        SettleWait(kFormSettleMs);
        // The values are written into script text between double quotes. The login goes through
        // ScriptLogin and the password through ScriptText before they are inserted.
        JSFormat(QStringLiteral("document.all.userName.value=\"%s\""), {ScriptLogin(QueryLogin())});
        JSFormat(QStringLiteral("document.all.password.value=\"%s\""), {ScriptText(QueryPassword())});
        // Submits through the page's own submitForm function rather than through a form element.
        JS(QStringLiteral("submitForm(\"null\", \"null\", \"EcareLoginForm\", \"false\")"));
    });
}

} // namespace sdm
