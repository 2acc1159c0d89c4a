"""Log-in forms of each shape the engine fills, and one result page that shows what arrived.

GET /login/<shape> serves the form; every form posts to /login/submit?shape=<shape>, which
answers with the received fields (and the request log keeps the raw body).
"""

from simcore import escape, html, route

HEAD = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=windows-1251">'
        '<title>Вход: %s</title></head><body>')
TAIL = "</body></html>"

FORMS = {
    # ISSA-type page: "mobnum" and a password field, submitted through its form.
    "issa": '<form name="f" method="post" action="%(action)s">'
            '<input type="text" name="mobnum"><input type="password" name="pass">'
            '<input type="submit" value="Вход"></form>',
    "placer": '<form name="aspnetForm" method="post" action="%(action)s">'
              '<input name="ctl00$placer$phoneNumberEdit"><input type="password" name="ctl00$placer$passwordEdit">'
              '<input type="submit" name="ctl00$placer$btnEnter" value="Войти"></form>',
    "phcontent": '<form name="aspnetForm" method="post" action="%(action)s">'
                 '<input name="ctl00$phContent$tbPhoneNumber"><input type="password" name="ctl00$phContent$tbPassword">'
                 '<input type="checkbox" name="ctl00$phContent$cbAgreement" value="on">'
                 '<input type="submit" name="ctl00$phContent$btnEnter" value="Войти"></form>',
    "maincontent": '<form name="aspnetForm" method="post" action="%(action)s">'
                   '<input name="ctl00$MainContent$tbPhoneNumber"><input type="password" name="ctl00$MainContent$tbPassword">'
                   '<input type="submit" name="ctl00$MainContent$btnEnter" value="Войти"></form>',
    # A password field called passwordEdit and, of the four buttons tried, only btnEnter.
    "passwordedit": '<form name="f" method="post" action="%(action)s">'
                    '<input name="phoneNumberEdit"><input type="password" name="passwordEdit">'
                    '<input type="submit" name="btnEnter" value="Войти"></form>',
    "smartoffice": '<form name="f" method="post" action="%(action)s">'
                   '<input name="login"><input type="password" name="passw">'
                   '<input type="submit" name="btnRegister" value="Войти"></form>',
    "bash": '<p>login.php</p><form name="f" method="post" action="%(action)s">'
            '<input name="prefix" size="3"><input name="login"><input type="password" name="password">'
            '<input type="submit" value="Войти"></form>',
    "beeline": '<form name="f" method="post" action="%(action)s">'
               '<input name="_ctl0:ddCode"><input name=_ctl0:tbLogin><input type="password" name="_ctl0:tbPassword">'
               '<input type="submit" name="_ctl0:ibLogon" value="Вход"></form>',
    "ecare": '<form name="EcareLoginForm" method="post" action="%(action)s">'
             '<input name="userName"><input type="password" name="password"></form>'
             '<script>function submitForm(a, b, formName, d) { document.forms[formName].submit(); }</script>',
}


@route("/login/*", methods=("GET",))
def login_form(req):
    shape = req.path[len("/login/"):]
    if shape not in FORMS:
        return html("<html><body>Нет такой формы</body></html>", status=404)
    action = "/login/submit?shape=" + shape
    return html(HEAD % shape + FORMS[shape] % {"action": action} + TAIL)


@route("/login/submit", methods=("POST",))
def login_submit(req):
    fields = req.form()
    rows = "".join('<li data-name="%s">%s=%s</li>' % (escape(k), escape(k), escape(v))
                   for k, v in sorted(fields.items()))
    return html(HEAD % "результат" + "<p id=shape>%s</p><ul id=fields>%s</ul>" % (
        escape(req.arg("shape")), rows) + TAIL)
