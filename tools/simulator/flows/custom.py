"""A small operator site for user-defined operators: no catalogue entry knows it, the user
describes its address, query string and value rules by hand.

/custom/balance takes "login" and "password" from the query string (GET) or from a form body
(POST, cp1251 like every page here) and answers with a plain page of values, or with a page
that has none of them when the password is wrong. The password of the test account holds the
characters that a careless encoding would lose: quotes, "&", "+", blanks and Cyrillic.
"""

from simcore import escape, html, route

# login -> (password, balance, internet MB, minutes, valid until, tariff)
ACCOUNTS = {
    "9161234567": ("p\"a&s s+w'ордЁ", "1 234,56", "2048,5", "125", "31.12.2026", "Свой тариф"),
    "9167654321": ("simple", "-17,00", "0", "0", "01.01.2027", "Должник"),
}

PAGE = """<html>
<head><meta http-equiv="Content-Type" content="text/html; charset=windows-1251">
<title>Личный кабинет</title></head>
<body>
<h1>Личный кабинет</h1>
%s
</body>
</html>
"""


@route("/custom/balance")
def custom_balance(req):
    fields = dict(req.query)
    if req.method == "POST":
        fields.update(req.form())
    login = fields.get("login", "")
    account = ACCOUNTS.get(login)
    if account is None or fields.get("password", "") != account[0]:
        return html(PAGE % "<p class=error>Неверный логин или пароль</p>")
    _, balance, internet, minutes, until, tariff = account
    return html(PAGE % (
        "<p>Абонент: %s</p>\n"
        "<p>Баланс: <b>%s</b> руб.</p>\n"
        "<p>Интернет: <span>%s</span> МБ</p>\n"
        "<p>Минуты: <span>%s</span></p>\n"
        "<p>Действует до: <i>%s</i></p>\n"
        "<p>Тариф: <i>%s</i></p>" % (escape(login), balance, internet, minutes, until, escape(tariff))))
