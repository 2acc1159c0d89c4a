"""Sites of the operators' request procedures, all under /proc/. Point each operator host of
the program at "http://127.0.0.1:<port>/proc/<site>" (OperatorHosts.ini) and the engine's
procedures walk these pages.

Accounts: login 9001112233 with password "demo" logs in everywhere; any other password is
refused. Special logins: 9005550000 gets a captcha page, 9009990000 a site that answers
only after two minutes, 9004440000 a closed session (Megafon Volga pages), 9006660000 a
Beeline contract customer (prepaid balance 0), 9007770000 a Beeline customer without any
balance, 9003330000 logs in to pages that never show the balance (Megafon Volga pages, the
balance widget, UTEL).

Answer pages are the parser fixtures of tests/data/parsers where the parser exists, so a
query of this site ends in the record those fixtures give.

Sites (the <site> part):
- sg-dv.megafon, sg-center.megafon, sg-sib.megafon, sg-nw.megafon, sg-ural.megafon: service
  guide tray answers at /ROBOTS/SC_TRAY_INFO (GET or POST with X_Username, X_Password); the
  Volga and Ural guides' web pages at / (the site marks are part of the path, so the
  default marks find them).
- mgf-volga, mgf-kavkaz (POST /ROBOTS/SC_TRAY_INFO), mgf-nw (POST /WIDGET_INFO/GET_INFO),
  mgf-moscow (POST /MEGAFON_BALANCE/MGFSTF_GET_BALANCE): the guides the procedures address.
- mgflk: the Megafon cabinet (/logout/, /login, JSON answers, /remainders/); mgflk-captcha
  shows "Код с картинки" at once. mgfwidget: the balance widget.
- mtslogin, mtsapi, mtsgadget, mtsip, mtstraffic: the MTS cabinet's services and the
  Internet assistant; mtslogin-down shows no log-in form.
- beeapi: the Beeline cabinet interface (/api/1.0/...).
- tele2, tele2login, utel, velcom, kyivstar/my.kyivstar.ua, motivtelecom.ru, skyservice,
  skylk, skype, skypelogin, tmobile, beecorp, lanb: the other procedures' sites.
"""

import json
import os

from simcore import escape, html, redirect, route, sleep_unless_stopped, xml, Response

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.normpath(os.path.join(HERE, "..", "..", "..", "tests", "data", "parsers"))

LOGIN = "9001112233"
PASSWORD = "demo"
CAPTCHA = "9005550000"
SLOW = "9009990000"
SESSION_CLOSED = "9004440000"
BEE_CONTRACT = "9006660000"
BEE_NOTHING = "9007770000"
NO_BALANCE = "9003330000"

HEAD = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=windows-1251">'
        '<title>%s</title>%s</head><body>')
TAIL = "</body></html>"


def page(title, body, head="", headers=None):
    return html(HEAD % (escape(title), head) + body + TAIL, headers=headers)


def fixture(rel, content_type=None):
    """A parser fixture as the site's answer, with the charset its bytes are in."""
    path = os.path.join(FIXTURES, rel)
    if not os.path.isfile(path):
        return html("<html><body>No fixture %s</body></html>" % escape(rel), status=500)
    with open(path, "rb") as f:
        data = f.read()
    charset = "windows-1251"
    if any(b > 127 for b in data):
        try:
            data.decode("utf-8")
            charset = "utf-8"
        except UnicodeDecodeError:
            pass
    if content_type is None:
        content_type = "text/xml" if rel.endswith(".xml") else "text/html"
    return Response(data, content_type="%s; charset=%s" % (content_type, charset))


def fields(req):
    values = dict(req.query)
    if req.method == "POST":
        values.update(req.form())
    return values


def login_of(value):
    digits = "".join(ch for ch in value if ch.isdigit())
    return digits[-10:] if len(digits) >= 10 else digits


def right(login, password):
    return login_of(login) in (LOGIN, CAPTCHA, SLOW, SESSION_CLOSED, BEE_CONTRACT, BEE_NOTHING, NO_BALANCE) \
        and password == PASSWORD


def slow(login):
    if login_of(login) == SLOW:
        sleep_unless_stopped(120)


def session_of(req, name):
    return req.cookies().get(name, "")


def with_session(response, name, login):
    return response.header("Set-Cookie", "%s=%s; Path=/" % (name, login_of(login)))


# ---- Megafon service guides: tray and widget answers ----

TRAY = {
    "sg-dv.megafon": ("MegafonDV_XML/tray.xml", "MegafonDV_XML/error.xml"),
    "sg-center.megafon": ("MegafonCentr_XML/tray.xml", "MegafonCentr_XML/error_robot_login.xml"),
    "sg-sib.megafon": ("MegafonSib_XML/tray.xml", "MegafonSib_XML/error.xml"),
    "sg-nw.megafon": ("MegafonSZ/tray.xml", "MegafonSZ/error_robot_denied.xml"),
    "sg-ural.megafon": ("MegafonVolga_XML/tray.xml", "MegafonVolga_XML/error_robot_login.xml"),
    "mgf-volga": ("MegafonVolga_XML/tray.xml", "MegafonVolga_XML/error_robot_login.xml"),
    "mgf-kavkaz": ("MegafonKV/answer.xml", "MegafonKV/error_robot_login.xml"),
}


def tray_answer(answer, refused, user_key="X_Username", password_key="X_Password"):
    def handler(req):
        values = fields(req)
        slow(values.get(user_key, ""))
        ok = right(values.get(user_key, ""), values.get(password_key, ""))
        return fixture(answer if ok else refused)
    return handler


for _site, (_answer, _refused) in TRAY.items():
    route("/proc/%s/ROBOTS/SC_TRAY_INFO" % _site, methods=("GET", "POST"))(tray_answer(_answer, _refused))

route("/proc/mgf-nw/WIDGET_INFO/GET_INFO", methods=("POST",))(
    tray_answer("IFon_2/page_utf8.html", "MegafonSZ/error_robot_denied.xml"))
route("/proc/mgf-moscow/MEGAFON_BALANCE/MGFSTF_GET_BALANCE", methods=("POST",))(
    tray_answer("MegafonXml/balance.xml", "MegafonXml/error_robot_login.xml", "MSISDN", "PASSWORD"))


# ---- Megafon Volga and Ural web pages ----

VOLGA_FORM = ('<form id="LOGIN_FORM" method="post" action="/proc/sg-volga.megafon/login">'
              '<input name="LOGIN"><input type="password" name="PASSWD">'
              + "".join('<input type="hidden" name="h%d" value="">' % i for i in range(9))
              + '<input type="submit" name="enter" value="Войти"></form>')
URAL_FORM = ('<form method="post" action="/proc/sg-ural.megafon/login">'
             '<input name="LOGIN"><input type="password" name="PASSWORD"></form>')


@route("/proc/sg-volga.megafon/", methods=("GET",))
def volga_pages(req):
    return page("Сервис-Гид", VOLGA_FORM)


@route("/proc/sg-volga.megafon/login", methods=("POST",))
def volga_login(req):
    form = req.form()
    if login_of(form.get("LOGIN", "")) == SESSION_CLOSED:
        return page("Сервис-Гид", "<p>Сессия закрыта. Войдите снова.</p>")
    if not right(form.get("LOGIN", ""), form.get("PASSWD", "")):
        return page("Сервис-Гид", "<p>Сессия закрыта: неверный пароль</p>")
    if login_of(form.get("LOGIN", "")) == NO_BALANCE:
        return page("Сервис-Гид", "<p>Добро пожаловать</p>")
    return fixture("MegafonVolga/page.html")


@route("/proc/sg-ural.megafon/", methods=("GET",))
def ural_pages(req):
    return page("Сервис-Гид", URAL_FORM)


@route("/proc/sg-ural.megafon/login", methods=("POST",))
def ural_login(req):
    form = req.form()
    if not right(form.get("LOGIN", ""), form.get("PASSWORD", "")):
        return page("Сервис-Гид", "<p>Сессия закрыта</p>")
    return fixture("MegafonUral/page.html")


# ---- Megafon cabinet ----

MGF_KEY = "k3y-42"
MGF_TIME = 1520000000000
MGF_FORM = ('<form method="post" action="%s/login"><input type="hidden" name="CSRF" value="x">'
            '<input name="j_username"><input type="password" name="j_password">'
            '<input type="submit" value="Войти"></form>')


def mgflk_site(req):
    return "/proc/mgflk-captcha" if req.path.startswith("/proc/mgflk-captcha") else "/proc/mgflk"


@route("/proc/mgflk*", methods=("GET", "POST"))
def mgflk(req):
    site = mgflk_site(req)
    rest = req.path[len(site):]
    if rest == "/logout/":
        if site.endswith("captcha"):
            return page("Вход", '<p>Код с картинки:</p><img src="/captcha.png"><input name="captcha">')
        return page("Вход", MGF_FORM % site)
    if rest == "/login":
        form = req.form()
        if not right(form.get("j_username", ""), form.get("j_password", "")):
            return page("Вход", "<p>Неверный пароль</p>" + MGF_FORM % site)
        script = '<script>var SERVER_TIME = %d; var cfg = {"CSRF":"%s"};</script>' % (MGF_TIME, MGF_KEY)
        return with_session(page("Личный кабинет", "<p>Добро пожаловать</p>", head=script), "MGFSESSION",
                            form.get("j_username", ""))
    if not session_of(req, "MGFSESSION"):
        return page("Вход", MGF_FORM % site)
    if rest.startswith("/api/"):
        if req.arg("CSRF") != MGF_KEY or req.arg("_") != str(MGF_TIME):
            return Response(json.dumps({"error": "bad key"}), status=403, content_type="application/json")
        if rest == "/api/lk/main/atourexpense":
            return fixture("MegafonNewLK/cabinet_json/02.json", "application/json")
        if rest == "/api/profile/name":
            return Response(json.dumps({"name": "Петров Пётр"}, ensure_ascii=False).encode("utf-8"),
                            content_type="application/json; charset=utf-8")
        return Response(b'{"options": []}', content_type="application/json")
    if rest == "/remainders/":
        return fixture("MegafonNewLK/cabinet_json/01.html")
    return html("<html><body>Not found</body></html>", status=404)


# ---- Megafon balance widget ----

WIDGET_FORM = ('<form method="post" action="/proc/mgfwidget/login"><input id="login" name="login">'
               '<input id="password" name="password" type="password">'
               '<input id="submit" type="submit" value="Войти"></form>')


@route("/proc/mgfwidget/", methods=("GET",))
def widget(req):
    return page("Виджет", WIDGET_FORM)


@route("/proc/mgfwidget/login", methods=("POST",))
def widget_login(req):
    form = req.form()
    if not right(form.get("login", ""), form.get("password", "")):
        return page("Виджет", "<p>Неверный пароль</p>")
    if login_of(form.get("login", "")) == NO_BALANCE:
        return page("Виджет", "<p>Загрузка...</p>")
    return fixture("MegafonXml2/widget.html")


# ---- MTS cabinet and assistant ----

MTS_FORM = ('<form name="Login" method="post" action="/proc/mtslogin/amserver/UI/Login">'
            '<input name="IDToken1"><input type="password" name="IDToken2"></form>')


@route("/proc/mtslogin/amserver/UI/Logout", methods=("GET",))
def mts_logout(req):
    return page("МТС: вход", MTS_FORM, headers=[("Set-Cookie", "MTSSESSION=; Path=/")])


@route("/proc/mtslogin-down/amserver/UI/Logout", methods=("GET",))
def mts_down(req):
    return page("МТС", "<p>Сервис временно недоступен</p>")


@route("/proc/mtslogin/amserver/UI/Login", methods=("POST",))
def mts_login(req):
    form = req.form()
    if not right(form.get("IDToken1", ""), form.get("IDToken2", "")):
        return page("МТС: вход", "<p>Неверный пароль</p>" + MTS_FORM)
    return with_session(page("Личный кабинет МТС", "<p>Вы вошли</p>"), "MTSSESSION", form["IDToken1"])


@route("/proc/mtsapi/webapi-1.4/api/customers/@me", methods=("GET",))
def mts_customer(req):
    login = session_of(req, "MTSSESSION")
    if login == CAPTCHA:
        return page("МТС", "<p>Мы заметили подозрительную активность. Введите код с картинки.</p>")
    if not login:
        return Response(b'{"error":"unauthorized"}', status=401, content_type="application/json")
    return fixture("Mts/lk_api.json", content_type="application/json")


@route("/proc/mtsgadget/wrs-4.1/gadgets/ifr", methods=("GET",))
def mts_gadget(req):
    return fixture("Mts/lk_info.html")


@route("/proc/mtslogin/profile/header", methods=("GET",))
def mts_header(req):
    return fixture("Mts/lk_header.html")


@route("/proc/mtsip*", methods=("GET",))
def mts_assistant(req):
    if req.path.endswith("/account-status.aspx"):
        return fixture("Mts/ip_table.html")
    if req.path.endswith("/product-2-view.aspx"):
        return fixture("Mts/ip_services.html")
    return html("<html><body>Not found</body></html>", status=404)


@route("/proc/mtstraffic/", methods=("GET",))
def mts_traffic(req):
    return fixture("Mts/lk_traffic.html")


# ---- Beeline cabinet interface ----

@route("/proc/beeapi/api/1.0/auth/auth", methods=("GET",))
def bee_auth(req):
    if not right(req.arg("login"), req.arg("password")):
        return Response(b'{"meta":{"status":"ERROR","code":20002}}', status=401, content_type="application/json")
    return Response(json.dumps({"meta": {"status": "OK"}, "token": "T-" + login_of(req.arg("login"))},
                               separators=(",", ":")).encode(),
                    content_type="application/json")


def bee_balance(req, postpaid):
    if req.arg("token") != "T-" + login_of(req.arg("ctn")):
        return Response(b'{"meta":{"status":"ERROR"}}', status=401, content_type="application/json")
    login = login_of(req.arg("ctn"))
    if login == BEE_NOTHING or (login == BEE_CONTRACT and not postpaid):
        value = "0"
    elif postpaid:
        value = "-50.5"
    else:
        value = "123.45"
    return Response(('{"meta":{"status":"OK"},"balance":%s,"currency":"RUB"}' % value).encode(),
                    content_type="application/json")


@route("/proc/beeapi/api/1.0/info/prepaidBalance", methods=("GET",))
def bee_prepaid(req):
    return bee_balance(req, False)


@route("/proc/beeapi/api/1.0/info/postpaidBalance", methods=("GET",))
def bee_postpaid(req):
    return bee_balance(req, True)


# ---- Tele2 ----

@route("/proc/tele2/sso/logout", methods=("GET",))
def tele2_logout(req):
    return page("Tele2", "<p>Вы вышли</p>", headers=[("Set-Cookie", "T2SESSION=; Path=/")])


@route("/proc/tele2login/ssotele2/wap/auth", methods=("GET",))
def tele2_auth(req):
    return page("Tele2: вход", '<form method="post" action="/proc/tele2login/ssotele2/wap/auth/submit">'
                '<input id="phone-password" name="phone"><input id="password-field" type="password" name="pass">'
                '</form>')


@route("/proc/tele2login/ssotele2/wap/auth/submit", methods=("POST",))
def tele2_submit(req):
    form = req.form()
    if not right(form.get("phone", ""), form.get("pass", "")):
        return page("Tele2: вход", "<p>Неверный пароль</p>")
    return with_session(page("Tele2", "<p>Вы вошли</p>"), "T2SESSION", form["phone"])


@route("/proc/tele2/*", methods=("GET",))
def tele2_cabinet(req):
    if not session_of(req, "T2SESSION"):
        return page("Tele2", "<p>Войдите в личный кабинет</p>")
    if req.path == "/proc/tele2/":
        return fixture("Tele2/utf8_design/01.html")
    return page("Tele2", "<p>%s</p>" % escape(req.path))


# ---- UTEL, Velcom, Kyivstar, Motiv, T-Mobile ----

UTEL_FORM = ('<form method="post" action="/proc/utel/login"><input name="LOGIN">'
             '<input type="password" name="PASSWORD"></form>')


@route("/proc/utel/", methods=("GET",))
def utel(req):
    if req.arg("a") == "logout":
        return page("UTEL", "<p>Вы вышли</p>")
    return page("UTEL", UTEL_FORM)


@route("/proc/utel/login", methods=("POST",))
def utel_login(req):
    form = req.form()
    if not right(form.get("LOGIN", ""), form.get("PASSWORD", "")):
        return page("UTEL", "<p>Неверный пароль</p>" + UTEL_FORM)
    if login_of(form.get("LOGIN", "")) == NO_BALANCE:
        return fixture("UTEL/account/02.html")
    return utel_account_later()


def utel_account_later():
    """The account as the site shows it: "Загрузка..." first, the account itself fetched by
    the page's script a little later, so the procedure keeps the waiting page and then the
    account."""
    script = ("setTimeout(function () { var x = new XMLHttpRequest(); x.open('GET', '/proc/utel/account');"
              " x.onload = function () { document.body.innerHTML = x.responseText; }; x.send(); }, 2500);")
    return page("UTEL", "<p>Загрузка...</p>", head="<script>%s</script>" % script)


@route("/proc/utel/account", methods=("GET",))
def utel_account(req):
    with open(os.path.join(FIXTURES, "UTEL", "account", "03.html"), "rb") as f:
        account = f.read()
    return Response(account.split(b"<body>", 1)[1].split(b"</body>", 1)[0],
                    content_type="text/html; charset=windows-1251")


VELCOM_SCRIPT = ('<script>function jumpTo(s){var f=document.mainForm;f.action="/proc/velcom/"+s;'
                 'f.submit();}</script>')


def velcom_form(inputs):
    return ('<form name="mainForm" method="post" action="/proc/velcom/">%s</form>' % inputs) + VELCOM_SCRIPT


# The subscriber page: one row per line, the value in the row's INFO cell.
VELCOM_USER_INFO = """
<table class="USER_INFO">
<tr><td>ФИО:</td><td class="INFO">Иванов Иван Иванович</td></tr>
<tr><td>Текущий баланс:</td><td class="INFO">12,34 руб.</td></tr>
<tr><td>Тарифный план:</td><td class="INFO">Бизнес 100</td></tr>
<tr><td>Текущий статус абонента:</td><td class="INFO">Активен</td></tr>
<tr><td>Запрет исходящих с:</td><td class="INFO">01.02.2027</td></tr>
<tr><td>Остаток минут, SMS, MMS, GPRS, включенных в абонплату:</td><td class="INFO">Осталось: 120 минут, 50 SMS, 10 MMS, 300 Мб</td></tr>
</table>
"""


@route("/proc/velcom/*", methods=("GET", "POST"))
def velcom(req):
    step = req.path[len("/proc/velcom/"):]
    form = req.form() if req.method == "POST" else {}
    if step in ("", "index.html"):
        return page("Velcom", velcom_form('<input name="user_input_1">'))
    if step == "_next" and form.get("user_input_1") == "AUTH":
        return page("Velcom: вход", velcom_form('<input name="user_input_1"><input name="user_input_2">'
                                                '<input type="password" name="user_input_3">'))
    if step == "_next":
        login = form.get("user_input_1", "") + form.get("user_input_2", "")
        if not right(login, form.get("user_input_3", "")):
            return page("Velcom", "<p>Неверный пароль</p>" + velcom_form(""))
        return with_session(page("Velcom", "<p>Меню</p>" + velcom_form("")), "VELSESSION", login)
    if step == "_root/USER_INFO":
        if not session_of(req, "VELSESSION"):
            return page("Velcom", "<p>Войдите</p>" + velcom_form(""))
        return page("Velcom", VELCOM_USER_INFO + velcom_form(""))
    return page("Velcom", "<p>Выход</p>")


@route("/proc/my.kyivstar.ua/*", methods=("GET", "POST"))
def kyivstar(req):
    rest = req.path[len("/proc/my.kyivstar.ua"):]
    if rest == "/login":
        return page("Київстар", '<form method="post" action="/proc/my.kyivstar.ua/submit"><input name="user">'
                    '<input type="password" name="password"></form>')
    if rest == "/submit":
        form = req.form()
        ok = right(form.get("user", ""), form.get("password", ""))
        return fixture("Kyivstar/account/02.html") if ok else page("Київстар", "<p>Невірний пароль</p>")
    return page("Київстар", "<p>Вихід</p>")


@route("/proc/motivtelecom.ru/*", methods=("GET", "POST"))
def motiv(req):
    rest = req.path[len("/proc/motivtelecom.ru"):]
    if rest == "/login":
        return page("Мотив", '<form name="formlogin" method="post" action="/proc/motivtelecom.ru/submit">'
                    '<input name="abnum"><input type="password" name="pass"><input type="hidden" name="h">'
                    '<input type="submit" value="Войти"></form>')
    if rest == "/submit":
        form = req.form()
        ok = right(form.get("abnum", ""), form.get("pass", ""))
        return fixture("Motiv/account/02.html") if ok else page("Мотив", "<p>Неверный пароль</p>")
    return page("Мотив", "<p>Выход</p>")


@route("/proc/tmobile/*", methods=("GET", "POST"))
def tmobile(req):
    rest = req.path[len("/proc/tmobile"):]
    if rest == "/login/" and req.method == "GET":
        return page("T-Mobile", '<form name="f" method="post" action="/proc/tmobile/login/">'
                    '<input id="Login1:txtMSISDN" name="msisdn"><input id="Login1:txtPassword" name="pwd" type="password">'
                    '</form><script>function __doPostBack(a,b){document.forms.f.submit();}</script>')
    if rest == "/login/":
        form = req.form()
        if not right(form.get("msisdn", ""), form.get("pwd", "")):
            return page("T-Mobile", "<p>Invalid password</p>")
        return with_session(page("T-Mobile", "<p>Welcome</p>"), "TMSESSION", form["msisdn"])
    if rest == "/Account/" and session_of(req, "TMSESSION"):
        return fixture("TMobile/account.html")
    return page("T-Mobile", "<p>Please log in</p>")


# ---- Skylink ----

SKY_ACCOUNT = """
<div id="ctl00_pageContent_TabContainer1_TabPanel1">
<p>Абонент: Сергеев С.С.</p>
<span id="ctl00_pageContent_TabContainer1_TabPanel1_lb_bal">Баланс: <b>77,70 руб.</b></span>
</div>
"""


@route("/proc/skyservice/*", methods=("GET", "POST"))
def skyservice(req):
    rest = req.path[len("/proc/skyservice"):]
    if rest == "/login_form.aspx" and req.method == "GET":
        return page("Скайлинк", '<form method="post" action="/proc/skyservice/login_form.aspx">'
                    '<input name="ctl00$pageContent$TextBox1"><input type="password" name="ctl00$pageContent$TextBox2">'
                    '<input type="submit" name="ctl00$pageContent$ImageButton1" value="Войти"></form>')
    if rest == "/login_form.aspx":
        form = req.form()
        ok = right(form.get("ctl00$pageContent$TextBox1", ""), form.get("ctl00$pageContent$TextBox2", ""))
        if not ok:
            return page("Скайлинк", "<p>Неверный пароль</p>")
        # The account page is UTF-8, the balance on a line of its own.
        text = (HEAD % ("Скайлинк", "")).replace("windows-1251", "utf-8") + SKY_ACCOUNT + TAIL
        return Response(text.encode("utf-8"), content_type="text/html; charset=utf-8")
    return page("Скайлинк", "<p>Сеанс завершен</p>")


def skylk_form(old):
    if old:
        inputs = "".join('<input type="hidden" name="h%d">' % i for i in range(8))
        inputs += '<input name="login"><input type="password" name="password"><input type="hidden" name="x">'
        inputs += '<input type="submit" value="Войти">'
    else:
        inputs = "".join('<input type="hidden" name="h%d">' % i for i in range(19))
        inputs += ('<input id="context-help-modal-phone-control" name="login">'
                   '<input id="context-help-modal-password-control" type="password" name="password">'
                   '<input type="submit" value="Войти">')
    return '<form method="post" action="/proc/skylk/login">%s</form>' % inputs


@route("/proc/skylk/", methods=("GET",))
def skylk(req):
    return page("Скайлинк: личный кабинет", skylk_form(True))


@route("/proc/skylk-new/", methods=("GET",))
def skylk_new(req):
    return page("Скайлинк: личный кабинет", skylk_form(False))


@route("/proc/skylk/login", methods=("POST",))
def skylk_login(req):
    form = req.form()
    if not right(form.get("login", ""), form.get("password", "")):
        return page("Скайлинк", "<p>Неверный пароль</p>")
    return fixture("SkyP3/cabinet/02.html")


# ---- Skype ----

@route("/proc/skypelogin/login", methods=("GET",))
def skype_login(req):
    return page("Skype", '<form method="post" action="/proc/skypelogin/step2"><input id="username" name="username">'
                '<button id="signIn" type="submit">Next</button></form>')


@route("/proc/skypelogin/step2", methods=("POST",))
def skype_step2(req):
    user = req.form().get("username", "")
    return page("Skype", '<form method="post" action="/proc/skypelogin/step3"><input type="hidden" name="user" value="%s">'
                '<input name="passwd" type="password"><input type="hidden" name="password"></form>' % escape(user))


@route("/proc/skypelogin/step3", methods=("POST",))
def skype_step3(req):
    form = req.form()
    if not right(form.get("user", ""), form.get("passwd", "")):
        return page("Skype", "<p>Wrong password</p>")
    return with_session(page("Skype", "<p>Signed in</p>"), "SKYPESESSION", form["user"])


@route("/proc/skype/portal/overview", methods=("GET",))
def skype_overview(req):
    if not session_of(req, "SKYPESESSION"):
        return page("Skype", "<p>Sign in</p>")
    return fixture("SKYPE/account/03.html")


@route("/proc/skype/store/member/logout", methods=("GET",))
def skype_logout(req):
    return page("Skype", "<p>Signed out</p>")


# ---- Beeline corporate (the procedure's own pages) and LANBilling ----

@route("/proc/beecorp/*", methods=("GET", "POST"))
def beecorp(req):
    rest = req.path[len("/proc/beecorp"):]
    script = ('<script>function submitForm(a,b,c,d){document.forms[0].submit();}'
              'function doEcareLinkSubmit(u,p,x){location.href="/proc/beecorp/"+u.replace(/^\\//,"")+"?"+p;}</script>')
    if rest == "/vip/loginPage.jsp":
        return page("Билайн", '<form method="post" action="/proc/beecorp/login.do"><input name="userName">'
                    '<input type="password" name="password"></form>' + script)
    if rest == "/login.do":
        form = req.form()
        ok = right(form.get("userName", ""), form.get("password", ""))
        if not ok:
            return page("Билайн", "<p>Неверный пароль</p>" + script)
        return with_session(page("Билайн", "<p>Меню</p><form></form>" + script), "BEECORPSESSION", form["userName"])
    body = "<p>%s</p>" % escape(rest)
    if session_of(req, "BEECORPSESSION"):
        # The billing menu names the account, the charges page the customer and the sum.
        if rest == "/navigateMenu.do":
            body += "\n<h2>Финансовая информация для&nbsp;%s, ООО Ромашка</h2>\n" % session_of(req, "BEECORPSESSION")
        elif rest == "/filter.do":
            body += ("\n<p>Содержимое дерева:&nbsp;<b>ООО Ромашка</b></p>\n"
                     "<table><tr><td>Общая сумма начислений</td><td>1234,56</td></tr></table>\n")
    return page("Билайн", "%s<form method=\"post\" action=\"/proc/beecorp/filter.do\"></form>%s" % (body, script))


@route("/proc/lanb/", methods=("POST",))
def lanb(req):
    form = req.form()
    if not right(form.get("login", ""), form.get("password", "")):
        return fixture("LanB/denied.xml")
    return fixture("LanB/answer.xml")
