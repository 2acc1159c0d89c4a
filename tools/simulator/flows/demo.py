"""The demo operator site behind the catalogue entries "ТЕСТ" and "ТЕСТ2".

The log-in page is prepared for the program ("Submit Form For Saldomir"); the submit answers
with a self-service tray-information XML (windows-1251), the answer the Volga robot interface
gives. The form posts to the simulator under a host name the engine knows as the Volga
service guide ("sg-volga.megafon.localhost": the browser resolves every *.localhost name to
the loopback address), so the answer is classified and read like the real one. /demo posts straight to the answer; /demo2 posts to a log-in step that sets a session
cookie and redirects to the answer, which needs the cookie.

The slow account answers after SLOW_SECONDS, so that a round is still running when a test
(or a curious user) sends the program its next command.
"""

import secrets

from simcore import escape, html, redirect, route, sleep_unless_stopped, xml

PASSWORD = "demo"

# login -> (account, name, balance, tariff, active, sms, minutes, internet GB)
ACCOUNTS = {
    "9001112233": ("100200300", "Иванов Иван Иванович", "250.75", "Демо Старт", True, 50, 120, "3.5"),
    "9004445566": ("100200301", "Петрова Анна Сергеевна", "12.30", "Демо Плюс", True, 0, 15, "0.2"),
    "9007778899": ("100200302", "ООО Ромашка", "-45.60", "Демо Бизнес", False, 0, 0, "0"),
    "9005550000": ("100200303", "Медленный Абонент", "77.00", "Демо Старт", True, 0, 30, "1"),
}
SLOW_LOGIN = "9005550000"
SLOW_SECONDS = 4
# Always refused, whatever the password: the wrong-password demo account.
WRONG_PASSWORD_LOGIN = "9000000000"
DEMO2_BALANCE_SHIFT = 1000

SESSIONS = {}

LOGIN_PAGE = """<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=windows-1251">
<title>Демо-оператор: вход в систему самообслуживания</title>
</head>
<body>
<!-- Submit Form For Saldomir -->
<h1>Демо-оператор</h1>
<p>Страница входа, подготовленная для Saldomir.</p>
<form name="LoginForm" method="post" action="%(action)s">
<p>Номер телефона: <input type="text" name="login" value=""></p>
<p>Пароль: <input type="password" name="password" value=""></p>
<p><input type="submit" name="enter" value="Войти"></p>
</form>
</body>
</html>
"""

ERROR_ANSWER = """<?xml version="1.0" encoding="windows-1251"?>
<TRAY_INFO>
<ERROR>%s</ERROR>
</TRAY_INFO>
"""


def normalise_login(login):
    digits = "".join(ch for ch in login if ch.isdigit())
    return digits[-10:] if len(digits) >= 10 else digits


def tray_info(login, shift=0):
    account, name, balance, tariff, active, sms, minutes, gb = ACCOUNTS[login]
    balance = "%.2f" % (float(balance) + shift)
    return """<?xml version="1.0" encoding="windows-1251"?>
<TRAY_INFO>
<CLIENT_ACCOUNT>%s</CLIENT_ACCOUNT>
<CLIENT_NAME>%s</CLIENT_NAME>
<MSISDN>%s</MSISDN>
<BALANCE>%s</BALANCE>
<RATE_PLAN>%s</RATE_PLAN>
<SCA>118.40</SCA>
<IS_ACTIVE_OR_LOCKED>
<STATUS>%d</STATUS>
</IS_ACTIVE_OR_LOCKED>
<DISCOUNTS>
<DISCOUNT><PLAN_NAME>Пакет SMS</PLAN_NAME><PLAN_SI>шт</PLAN_SI><VOLUME_AVAILABLE>%d</VOLUME_AVAILABLE></DISCOUNT>
<DISCOUNT><PLAN_NAME>Минуты по России</PLAN_NAME><PLAN_SI>мин</PLAN_SI><VOLUME_AVAILABLE>%d</VOLUME_AVAILABLE></DISCOUNT>
<DISCOUNT><PLAN_NAME>Интернет</PLAN_NAME><PLAN_SI>Гб</PLAN_SI><VOLUME_AVAILABLE>%s</VOLUME_AVAILABLE></DISCOUNT>
</DISCOUNTS>
</TRAY_INFO>
""" % (account, escape(name), login, balance, escape(tariff), 1 if active else 0, sms, minutes, gb)


def check(form):
    login = normalise_login(form.get("login", ""))
    if login == WRONG_PASSWORD_LOGIN or login not in ACCOUNTS or form.get("password") != PASSWORD:
        return None
    return login


# The Volga service guide's host as the engine recognises it (the SiteMgfVolga mark).
VOLGA_GUIDE_HOST = "sg-volga.megafon.localhost"


def answer_site(req):
    return "%s://%s:%d" % (req.scheme, VOLGA_GUIDE_HOST, req.server_port)


@route("/demo/login.html", methods=("GET",))
def demo_login(req):
    return html(LOGIN_PAGE % {"action": answer_site(req) + "/demo/ROBOTS/SC_TRAY_INFO"})


@route("/demo/ROBOTS/SC_TRAY_INFO", methods=("POST",))
def demo_answer(req):
    login = check(req.form())
    if login is None:
        return xml(ERROR_ANSWER % "Неверный логин или пароль")
    if login == SLOW_LOGIN:
        sleep_unless_stopped(SLOW_SECONDS)
    return xml(tray_info(login))


@route("/demo2/login.html", methods=("GET",))
def demo2_login(req):
    return html(LOGIN_PAGE % {"action": answer_site(req) + "/demo2/auth"})


@route("/demo2/auth", methods=("POST",))
def demo2_auth(req):
    login = check(req.form())
    if login is None:
        return xml(ERROR_ANSWER % "Неверный логин или пароль")
    session = secrets.token_hex(8)
    SESSIONS[session] = login
    return redirect("/demo2/ROBOTS/SC_TRAY_INFO",
                    headers=[("Set-Cookie", "DEMOSESSION=%s; Path=/demo2; HttpOnly" % session)])


@route("/demo2/ROBOTS/SC_TRAY_INFO", methods=("GET",))
def demo2_answer(req):
    login = SESSIONS.get(req.cookies().get("DEMOSESSION", ""))
    if login is None:
        return xml(ERROR_ANSWER % "Сеанс не найден, войдите заново")
    return xml(tray_info(login, DEMO2_BALANCE_SHIFT))
