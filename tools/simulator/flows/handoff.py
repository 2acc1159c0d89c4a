"""Page-driven sequences of the page hand-off: the sites whose next page the engine chooses
from the page it just received.

- /issa/login.html: an ISSA-type log-in form ("mobnum", kind 26) posting to a Volga-style
  tray answer under /volga/ (point the SiteMgfVolga mark at "127.0.0.1:<port>/volga").
  /issa/wait.html first answers "идет проверка пароля" (kind 69) and gives the form when
  asked again.
- /mts/selfcare/welcome.aspx -> account-status.aspx -> product-view.aspx: the MTS assistant.
  /mtsdyn/selfcare/account-status.aspx draws its balance seconds after the page completed.
  /mtsby/account-status.aspx and /mtsby/tariffs-and-services.aspx: the MTS Belarus assistant
  (point SiteMtsBy at "http://127.0.0.1:<port>/mtsby").
- /light/...: the light self-service dialogue (entry, input, menu, tariff, log-out); point
  the light entry's log-in address at "http://127.0.0.1:<port>/light/".
- /beecorp/...: the Beeline corporate service site (point SiteBeeRu at
  "127.0.0.1:<port>/beecorp"): contract customers go log-in, menu, filter, financial
  information, balance, unbilled calls; logins starting with 380 (Ukrainian site), 770
  (Kazakh) or 906 (Russian) have the older design and go from the filter to the profile
  page; logins starting with 903 are prepaid customers and go balance, refreshed balance,
  financial information, services.
- /pstn/login.html: an ISSA-type form posting to /pstn/MGTS/account.html, the MGTS account page.
- /skykr/login: the Skylink Kuban statistics site (point SiteSkyKuban at "127.0.0.1:<port>");
  the log-in leads to /skykr/index.php?Action=Default, from where the engine asks the site's
  root for /?Action=GetBalance.
- /handoff/page/<name>: single pages that end a query (error kinds and the like).

The answers carry the values the tests read: balance 321.45 (ISSA), 150.25 (MTS), 42.10
(light), 777.70 / minutes 95 / messages 40 (Beeline contract), 1234.56 UAH, -2500 KZT and
15.20 USD (Beeline older design), 88.80 with the services "(0/3.5) [1/2]" (Beeline prepaid),
1234.56 (MGTS), 345.67 (Skylink Kuban).
"""

from flows.demo import ACCOUNTS, ERROR_ANSWER, PASSWORD, normalise_login, tray_info
from simcore import escape, html, redirect, route, xml

HEAD = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=windows-1251">'
        '<title>%s</title>%s</head><body>')
TAIL = "</body></html>"


def page(title, body, head=""):
    return html(HEAD % (escape(title), head) + body + TAIL)


# ---- ISSA-type site ----

ISSA_ACCOUNT = "9161234567"
ISSA_FORM = ('<form name="f" method="post" action="/volga/ROBOTS/SC_TRAY_INFO">'
             '<p>Номер: <input type="text" name="mobnum"></p>'
             '<p>Пароль: <input type="password" name="pass"></p>'
             '<input type="submit" value="Вход"></form>')
WAITED = set()


@route("/issa/login.html", methods=("GET",))
def issa_login(req):
    return page("Система самообслуживания", ISSA_FORM)


@route("/volga/ROBOTS/SC_TRAY_INFO", methods=("POST",))
def volga_answer(req):
    form = req.form()
    login = normalise_login(form.get("mobnum", ""))
    if login != ISSA_ACCOUNT or form.get("pass") != PASSWORD:
        return xml(ERROR_ANSWER % "Неверный пароль")
    body = tray_info("9001112233").replace("<BALANCE>250.75</BALANCE>", "<BALANCE>321.45</BALANCE>")
    return xml(body.replace("<MSISDN>9001112233</MSISDN>", "<MSISDN>%s</MSISDN>" % login))


@route("/issa/wait.html", methods=("GET",))
def issa_wait(req):
    # The first visit of a client asks to wait; the repeated request gets the form.
    client = req.handler.client_address[0] + req.headers.get("User-Agent", "")
    if req.arg("r") and client in WAITED:
        WAITED.discard(client)
        return page("Система самообслуживания", ISSA_FORM)
    WAITED.add(client)
    return page("Подождите", "<p>Подождите, идет проверка пароля...</p>")


# ---- MTS assistant ----
# The assistant's table design: the balance in the cell below its caption (the text design's
# "Актуальный баланс" would make the welcome page a balance page at once), the services table
# with the names in info-icon spans, date and cost on the lines below.

MTS_HEAD = '<div id="menu"><a href="account-status.aspx">Счёт</a> <a href="product-view.aspx">Услуги</a></div>\n'
MTS_BALANCE = '<table class="balance">\n<tr><td>Ваш текущий баланс (руб.)</td>\n<td>150,25</td></tr>\n</table>\n'
MTS_SERVICES = ('<table class="services">\n'
                '<tr><td><span class="info-icon">Мобильный интернет</span></td>\n<td>01.02.2025</td>\n<td>0</td></tr>\n'
                '<tr><td><span class="info-icon">Кто звонил</span></td>\n<td>15.03.2025</td>\n<td>1,5</td></tr>\n'
                '</table>\n')


@route("/mts/selfcare/welcome.aspx", methods=("GET",))
def mts_welcome(req):
    return page("Интернет-помощник", MTS_HEAD + "<p>Добро пожаловать!</p>\n" + MTS_BALANCE)


@route("/mts/selfcare/account-status.aspx", methods=("GET",))
def mts_account_status(req):
    return page("Состояние счёта", MTS_HEAD + MTS_BALANCE)


@route("/mtsdyn/selfcare/account-status.aspx", methods=("GET",))
def mts_account_status_dynamic(req):
    # The balance is drawn by the page's script well after the page completed; the script
    # spells its caption in escapes so that the page does not show it before.
    return page("Состояние счёта", MTS_HEAD +
                '<input type="submit" id="ctl00_placer_btnBillingStatus" value="Обновить">\n'
                '<p id="state">Загрузка...</p>\n'
                '<script>setTimeout(function () { document.getElementById("state").innerHTML = '
                '"\\u0410\\u043a\\u0442\\u0443\\u0430\\u043b\\u044c\\u043d\\u044b\\u0439 '
                '\\u0431\\u0430\\u043b\\u0430\\u043d\\u0441:\\n<b>150,25</b> руб.\\n"; }, 4000);</script>\n')


@route("/mts/selfcare/product-view.aspx", methods=("GET",))
def mts_services(req):
    return page("Услуги", MTS_HEAD + MTS_BALANCE + MTS_SERVICES)


@route("/mts/selfcare/product-2-view.aspx", methods=("GET",))
def mts_services2(req):
    return mts_services(req)


@route("/mtsby/account-status.aspx", methods=("GET",))
def mts_by_status(req):
    return page("Состояние счёта", '<p>Актуальный баланс:</p>\n<p><b>12,34</b> руб.</p>\n')


@route("/mtsby/tariffs-and-services.aspx", methods=("GET",))
def mts_by_tariffs(req):
    return page("Тарифы и услуги", '<p>Статус номера:</p>\n<div class="account-status-lock">заблокирован</div>\n')


# ---- Light self-service dialogue ----

LIGHT_SCRIPT = ("<script>function jumpTo(to) {"
                " if (to == '_next') { document.forms[0].submit(); return; }"
                " location.href = '/light/' + (to == '_exit' ? 'logout.html' : 'tarif.html'); }</script>")


@route("/light/", methods=("GET",))
def light_enter(req):
    return page("Сервис-гид", "<!--[LIGHT_ENTER]--><p>Вход</p>"
                '<a id="menu_AUTH" name="menu_AUTH" href="/light/input.html">Авторизация</a>', LIGHT_SCRIPT)


@route("/light/input.html", methods=("GET",))
def light_input(req):
    return page("Сервис-гид", "<!--[LIGHT_INPUT]-->"
                '<form method="post" action="/light/menu.html">'
                '<input name="user_input_1"><input type="password" name="user_input_2"></form>', LIGHT_SCRIPT)


@route("/light/menu.html", methods=("POST",))
def light_menu(req):
    form = req.form()
    if normalise_login(form.get("user_input_1", "")) not in ACCOUNTS or form.get("user_input_2") != PASSWORD:
        return page("Сервис-гид", "<!--[LIGHT_ERROR]--><b>Неверный пароль</b><!--[/LIGHT_ERROR]-->")
    return page("Сервис-гид", "<p>Меню</p><a href=\"javascript:jumpTo('_root/BAL')\">Баланс</a>", LIGHT_SCRIPT)


@route("/light/tarif.html", methods=("GET",))
def light_tarif(req):
    return page("Сервис-гид", "\n<p>Тариф: <!--[Tarif]-->Лайт<!--[/Tarif]--></p>\n"
                "<p>Баланс: <b><!--[Balance]-->42,10 руб<!--[/Balance]--></b></p>\n"
                "<p>Действует до <!--[Valid]-->2027-01-31<!--[/Valid]--></p>\n", LIGHT_SCRIPT)


@route("/light/logout.html", methods=("GET",))
def light_logout(req):
    return page("Сервис-гид", "<p>До свидания</p>")


# ---- Beeline corporate service site ----

BEE_SCRIPT = """<script>
function doEcareLinkSubmit(action, params, flag) {
  var url = action.charAt(0) == '/' ? '/beecorp' + action : action;
  location.href = url + (params ? '?' + params : '');
}
function resetHiddenFields(form) { window.resetDone = true; }
var CCUtility = { crtCtrla: function (a, params, formName) {
  if (!window.resetDone) return;
  location.href = '/beecorp/navigateMenu.do?view=finance&ctrl=' + encodeURIComponent(params);
} };
function submitForm(form, action, formName, flag) {
  if (typeof form == 'string') form = document.forms[formName];
  if (action && action != 'null' && action != 'false') form.action = '/beecorp/' + action + '.do';
  form.submit();
}
</script>"""

BEE_SESSIONS = {}


def bee_page(title, body):
    return page(title, body, BEE_SCRIPT)


@route("/beecorp/login.html", methods=("GET",))
def bee_login(req):
    return bee_page("Корпоративные клиенты",
                    '<form name="EcareLoginForm" method="post" action="/beecorp/login.do">'
                    '<input name="userName"><input type="password" name="password"></form>')


@route("/beecorp/login.do", methods=("POST",))
def bee_login_submit(req):
    form = req.form()
    login = form.get("userName", "")
    if form.get("password") != PASSWORD:
        return bee_page("Ошибка", "<p>Ошибка аутентификации</p>")
    target = "/beecorp/vip/prepaid/main.jsp" if login.startswith("903") else "/beecorp/navigateMenu.do"
    return redirect(target, headers=[("Set-Cookie", "BEESESSION=%s; Path=/beecorp" % login)])


# The self-service pages are written as the older browser control showed them (upper-case
# tags, unquoted attributes), one cell a line: the parsers read them line by line. The
# account's contract is on the menu page, the second page of a query.
BEE_CONTRACT = """<TABLE>
<TR>
<TD>Название Договора</TD>
<TD>ООО Ромашка</TD>
</TR>
<TR>
<TD>Номер Договора</TD>
<TD>248123456</TD>
</TR>
</TABLE>
"""

# The older design's profile page by site: logins starting with 380 are on the Ukrainian
# site, 770 on the Kazakh one, 906 on the Russian one; 9069 has no records yet.
BEE_PROFILE_UA = """<TABLE>
<TR>
<TD>Назва тарифного плану</TD>
<TD>380501234567 - Бізнес Оптимальний</TD>
</TR>
<TR>
<TD>Статус номера телефону</TD>
<TD>Активний</TD>
</TR>
</TABLE>
<TABLE>
<TR>
<TD>гривня</TD>
<TD>1 234,56</TD>
<TD>31.12.2026</TD>
</TR>
<TR>
<TD>Бонусний інтернет</TD>
<TD>Мегабайти</TD>
<TD>150,5</TD>
</TR>
</TABLE>
"""

BEE_PROFILE_KZ = """<TABLE>
<TR>
<TD>Название тарифного плана</TD>
<TD>77011234567 - Корпоративный Казахстан</TD>
</TR>
<TR>
<TD>Статус номера телефона</TD>
<TD>Активен</TD>
</TR>
</TABLE>
<TABLE>
<TR>
<TD>тенге</TD>
<TD>-2&nbsp;500</TD>
<TD>31.12.26</TD>
</TR>
</TABLE>
"""

BEE_PROFILE_RU = """<TABLE>
<TR>
<TD>Название тарифного плана</TD>
<TD>9061234567 - Бизнес Безлимит</TD>
</TR>
<TR>
<TD>Статус:</TD>
<TD>Заблокирован</TD>
</TR>
</TABLE>
<TABLE>
<TR>
<TD>Рубли</TD>
<TD>0</TD>
<TD></TD>
</TR>
<TR>
<TD>Доллары</TD>
<TD>15,20</TD>
<TD>01.01.2027</TD>
</TR>
<TR>
<TD>Internet</TD>
<TD>Килобайты</TD>
<TD>2 048</TD>
</TR>
</TABLE>
"""

BEE_PROFILE_EMPTY = "<P>Нет записей</P>\n"


def bee_login_of(req):
    return req.cookies().get("BEESESSION", "")


def bee_profile_of(login):
    if login.startswith("380"):
        return BEE_PROFILE_UA
    if login.startswith("770"):
        return BEE_PROFILE_KZ
    if login.startswith("9069"):
        return BEE_PROFILE_EMPTY
    if login.startswith("906"):
        return BEE_PROFILE_RU
    return None


BEE_BALANCE = """<H2>Финансовая информация</H2>
<TABLE>
<TR>
<TD>Текущий баланс</TD>
<TD>777,70</TD>
<TD>руб.</TD>
</TR>
</TABLE>
"""

BEE_UNUSED = """<TABLE>
<TR>
<TD colspan=4>Включенные минуты</TD>
</TR>
<TR>
<TD>Корпоративный 500</TD>
<TD>Исходящие</TD>
<TD>500</TD>
<TD>95</TD>
</TR>
<TR>
<TD colspan=4>СМС-пакет</TD>
</TR>
<TR>
<TD>40</TD>
</TR>
</TABLE>
"""


@route("/beecorp/navigateMenu.do", methods=("GET",))
def bee_menu(req):
    if req.arg("_navigation_secondaryMenu") == "billing.payment":
        return bee_page("Финансовая информация", BEE_BALANCE)
    if req.arg("view") == "finance":
        if bee_profile_of(bee_login_of(req)) is not None:
            return redirect("/beecorp/SubscriberProfileFilterSwitchingAction.do")
        return bee_page("Финансовая информация",
                        "<h2>Финансовая информация</h2><a href=\"#\">Платежи</a>")
    return bee_page("Меню", "<p>Главное меню</p><a href=\"#\">Абоненты</a>\n" + BEE_CONTRACT)


@route("/beecorp/OnLoadSubscriberProfileFilterAction.do", methods=("GET",))
def bee_filter(req):
    return bee_page("Абоненты", '<form name="VIPSubscriberFilterForm"><input type="hidden" name="x"></form>'
                    "<p>Список абонентов</p>")


@route("/beecorp/SubscriberProfileFilterSwitchingAction.do", methods=("GET",))
def bee_profile(req):
    return bee_page("Профиль абонента", "\n" + (bee_profile_of(bee_login_of(req)) or ""))


@route("/beecorp/loadUnbilledAction.do", methods=("GET",))
def bee_unbilled(req):
    return bee_page("Неоплаченные звонки", '<form name="SubscriberFilterForm" method="post" '
                    'action="/beecorp/loadUnbilledAction.do"><input type="hidden" name="f" value="1"></form>')


@route("/beecorp/unusedInclusive.do", methods=("POST",))
def bee_unused(req):
    return bee_page("Остатки", "\n" + BEE_UNUSED)


@route("/beecorp/logout.do", methods=("GET",))
def bee_logout(req):
    return bee_page("Выход", "<p>Сеанс завершён</p>")


@route("/beecorp/vip/prepaid/main.jsp", methods=("GET",))
def bee_prepaid_main(req):
    return bee_page("Предоплаченный счёт", "<p>Сумма на балансе: 80.00 руб.</p>")


BEE_PREPAID_ACCOUNT = """<TABLE>
<TR>
<TD>Владелец договора:</TD>
<TD><B>Петров Пётр</B></TD>
</TR>
<TR>
<TD>Номер договора:</TD>
<TD><B>310012345</B></TD>
</TR>
<TR>
<TD>Тарифный план:</TD>
<TD><A href="/beecorp/tariff.jsp" target=_blank>Мой Билайн</A></TD>
</TR>
<TR>
<TD>Состояние номера:</TD>
<TD><B>Активен</B></TD>
</TR>
<TR>
<TD>Баланс:</TD>
<TD class=tabred>88,80&nbsp;руб.</TD>
</TR>
<TR>
<TD>Интернет</TD>
<TD>Килобайты</TD>
<TD><B>1 024,5</B></TD>
</TR>
<TR>
<TD>SMS-баланс</TD>
<TD>Сообщения</TD>
<TD><B>25</B></TD>
</TR>
</TABLE>
"""

BEE_PREPAID_SERVICES = """<TABLE id=services>
<TR>
<TD><A title="Описание услуги в новом окне" href="/beecorp/service.jsp?id=1" target=_blank>Определитель номера (0/3,5)</A></TD>
</TR>
<TR>
<TD><A title="Описание услуги в новом окне" href="/beecorp/service.jsp?id=2" target=_blank>Мобильный интернет</A></TD>
</TR>
</TABLE>
<H3>Список доступных для подключения услуг</H3>
<TABLE>
<TR>
<TD><A title="Описание услуги в новом окне" href="/beecorp/service.jsp?id=3" target=_blank>Хамелеон (10/0)</A></TD>
</TR>
</TABLE>
"""


@route("/beecorp/vip/prepaid/refreshedPrepaidBalance.jsp", methods=("GET",))
def bee_prepaid_refreshed(req):
    return bee_page("Баланс", "\n" + BEE_PREPAID_ACCOUNT)


@route("/beecorp/VIPLoadPrepaidCtnFinancialInfoAction.do", methods=("GET",))
def bee_prepaid_finance(req):
    return bee_page("Финансы", "\n" + BEE_PREPAID_ACCOUNT)


@route("/beecorp/VIPLoadPrepaidCtnServiceManagementAction.do", methods=("GET",))
def bee_prepaid_services(req):
    return bee_page("Услуги", "\n" + BEE_PREPAID_SERVICES)


# ---- MGTS ----

MGTS_FORM = ('<form name="f" method="post" action="/pstn/MGTS/account.html">'
             '<p>Номер: <input type="text" name="mobnum"></p>'
             '<p>Пароль: <input type="password" name="pass"></p>'
             '<input type="submit" value="Вход"></form>')


@route("/pstn/login.html", methods=("GET",))
def mgts_login(req):
    return page("МГТС", MGTS_FORM)


@route("/pstn/MGTS/account.html", methods=("POST",))
def mgts_account(req):
    form = req.form()
    if normalise_login(form.get("mobnum", "")) not in ACCOUNTS or form.get("pass") != PASSWORD:
        return page("МГТС", "<p>Неверный номер</p>")
    # One value per line, its label before the line's first tag; the balance groups
    # thousands with a non-breaking space.
    return page("МГТС", "\nАбонент: <span class=\"UserName\">Иванов Иван</span><br>\n"
                "Лицевой счёт: <span id=\"lblUniqueNumber\" class=\"linkText\">0512345678</span><br>\n"
                "Баланс: <span id=\"lblBalance\" class=\"money\">1&nbsp;234,56</span><br>\n"
                "<div>руб.</div>\n")


# ---- Skylink Kuban statistics ----

@route("/skykr/login", methods=("POST",))
def skykr_login(req):
    form = req.form()
    if normalise_login(form.get("login", "")) not in ACCOUNTS or form.get("password") != PASSWORD:
        return page("Статистика", "<p>Неверный логин</p>")
    return redirect("/skykr/index.php?Action=Default",
                    headers=[("Set-Cookie", "SKYKRSESSION=%s; Path=/" % normalise_login(form["login"]))])


@route("/skykr/index.php", methods=("GET",))
def skykr_index(req):
    return page("Статистика", "<p>Добро пожаловать</p>")


# The engine asks for the balance at the root of the statistics site.
@route("/", methods=("GET",))
def skykr_balance(req):
    if req.arg("Action") != "GetBalance" or not req.cookies().get("SKYKRSESSION"):
        return html("<html><body>Not found</body></html>", status=404)
    return page("Статистика", "\n<p>Ваш баланс составляет <b><!--VALUE-->345,67<!--ENDVALUE--></b> руб.</p>\n"
                "<p>За месяц израсходовано <b><!--VALUE-->1024,5<!--ENDVALUE--></b> Мб</p>\n")


# ---- Single pages ----

PAGES = {
    "server-error": "<h1>Internal Server Error</h1><form><input name=mobnum></form>",
    "unavailable": "<p>Информация недоступна</p>",
    "auth-error": "<p>Ошибка аутентификации</p>",
    "own-error": "<p><!--[error]--><b>Лицевой счёт закрыт</b><!--[/error]--></p>",
    "session": "<p>Время сеанса истекло</p>",
    "wrong-password": "<p>Пароль неверен</p>",
    "blocked": "<p>Пользователь заблокирован</p>",
    "no-balance": "<p>Баланс не доступен</p>",
    "unknown": "<p>Ничего знакомого</p>",
    "session-ended": "<p>Сеанс работы с системой завершен</p>",
}


@route("/handoff/page/*", methods=("GET", "POST"))
def single_page(req):
    name = req.path[len("/handoff/page/"):]
    if name not in PAGES:
        return page("Нет страницы", "<p>Нет такой страницы</p>")
    return page(name, PAGES[name])


@route("/handoff/xml-broken", methods=("GET",))
def broken_xml(req):
    return xml('<?xml version="1.0" encoding="windows-1251"?><TRAY_INFO><BALANCE>1</TRAY_INFO>')
