"""A small operator site for the JavaScript plug-in examples (plugins/examples).

/plugin/balance?login=N     GET: the account page of N, no log-in (the GET example).
/plugin/login.html          the log-in form (fields "login" and "password", button "enter"), and
                            outside it a button "hint" and a link to an anchor "rules" that
                            only show a text. ?mode=slow: the
                            form's answer comes after LATE_SECONDS; ?mode=check: the page's
                            script first asks /plugin/api/check and then sends the form itself.
/plugin/login               POST of the form: a wrong password answers with the error page;
                            the right one sets the session cookie and redirects to the account.
/plugin/api/check           answers "ok" after LATE_SECONDS (the check before the form is sent).
/plugin/account             the account page of the session's login (needs the cookie).
/plugin/api/info            the account as JSON (needs the cookie; the XMLHTTP example).
/plugin/slow                answers after SLOW_SECONDS (a wait that a stop or time-out ends).
/plugin/frames.html         a page with one frame (/plugin/frame.html).
"""

import json
import secrets

from simcore import Response, escape, html, redirect, route, sleep_unless_stopped

# login -> (password, balance, name, tariff)
ACCOUNTS = {
    "9001112233": ("pa\"ss'&word", "123.45", "Иванов Иван", "Плагинный"),
    "9004445566": ("demo", "7.50", "Петрова Анна", "Плагинный Плюс"),
}
SLOW_SECONDS = 30
LATE_SECONDS = 1.5
SESSIONS = {}

HEAD = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=windows-1251">'
        '<title>%s</title></head><body>')
TAIL = "</body></html>"


def account_page(login):
    _, balance, name, tariff = ACCOUNTS[login]
    return html(HEAD % "Личный кабинет" +
                '<p>Абонент: <span id="name">%s</span></p>'
                '<p>Номер: <span id="login">%s</span></p>'
                '<p>Баланс: <b id="balance">%s</b> руб.</p>'
                '<p>Тариф: <span id="tariff">%s</span></p>' % (escape(name), login, balance, escape(tariff)) + TAIL)


@route("/plugin/balance", methods=("GET",))
def balance(req):
    login = req.arg("login")
    if login not in ACCOUNTS:
        return html(HEAD % "Ошибка" + '<p id="error">Нет такого абонента</p>' + TAIL)
    return account_page(login)


# Sends the form once the site has checked it; the button's own submission is held back.
CHECK_SCRIPT = ('<script>function check(f) {'
                ' var x = new XMLHttpRequest(); x.open("GET", "/plugin/api/check");'
                ' x.onload = function () { f.submit(); }; x.send(); return false; }</script>')


@route("/plugin/login.html", methods=("GET",))
def login_form(req):
    mode = req.arg("mode")
    action = "/plugin/login?slow=1" if mode == "slow" else "/plugin/login"
    onsubmit = ' onsubmit="return check(this)"' if mode == "check" else ""
    return html(HEAD % "Вход" + (CHECK_SCRIPT if mode == "check" else "") +
                '<form name="LoginForm" method="post" action="%s"%s>'
                '<input type="text" id="login" name="login">'
                '<input type="password" id="password" name="password">'
                '<input type="submit" id="enter" name="enter" value="Войти"></form>'
                '<button type="button" id="hint" onclick="document.getElementById(\'hinttext\').innerText ='
                ' \'Пароль из СМС\'">?</button><p id="hinttext"></p>'
                '<a id="rules" href="#rules" onclick="document.getElementById(\'hinttext\').innerText ='
                ' \'Правила\'">Правила</a>' % (action, onsubmit) + TAIL)


@route("/plugin/login", methods=("POST",))
def login_submit(req):
    if req.arg("slow"):
        sleep_unless_stopped(LATE_SECONDS)
    fields = req.form()
    login = fields.get("login", "")
    account = ACCOUNTS.get(login)
    if account is None or fields.get("password") != account[0]:
        return html(HEAD % "Ошибка" + '<p id="error">Неверный логин или пароль</p>' + TAIL)
    token = secrets.token_hex(8)
    SESSIONS[token] = login
    return redirect("/plugin/account", headers=[("Set-Cookie", "plugsess=%s; Path=/" % token)])


@route("/plugin/api/check", methods=("GET",))
def api_check(req):
    sleep_unless_stopped(LATE_SECONDS)
    return Response("ok", content_type="text/plain")


def session_login(req):
    return SESSIONS.get(req.cookies().get("plugsess", ""))


@route("/plugin/account", methods=("GET",))
def account(req):
    login = session_login(req)
    if login is None:
        return redirect("/plugin/login.html")
    return account_page(login)


@route("/plugin/api/info", methods=("GET", "POST"))
def api_info(req):
    login = session_login(req)
    if login is None:
        return Response(json.dumps({"error": "no session"}), status=403, content_type="application/json")
    _, balance, name, tariff = ACCOUNTS[login]
    return Response(json.dumps({"login": login, "balance": float(balance), "name": name, "tariff": tariff,
                                "method": req.method, "body": req.body.decode("latin-1")}, ensure_ascii=False)
                    .encode("utf-8"), content_type="application/json; charset=utf-8")


@route("/plugin/slow", methods=("GET",))
def slow(req):
    sleep_unless_stopped(SLOW_SECONDS)
    return html(HEAD % "Медленно" + "<p>Дождались</p>" + TAIL)


@route("/plugin/frames.html", methods=("GET",))
def frames(req):
    return html(HEAD % "Рамки" + '<iframe id="f" src="/plugin/frame.html"></iframe>' + TAIL)


@route("/plugin/frame.html", methods=("GET",))
def frame(req):
    return html(HEAD % "Рамка" + "<p>Внутри рамки</p>" + TAIL)
