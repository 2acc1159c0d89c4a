"""Sites that misbehave in the page loop: what a query must survive without flooding the
log, nesting its page handlers or locking the account.

- /loop/reload.html reloads itself at once (<meta http-equiv=refresh content=0>) for ever.
- /loop/dialogs.html?kind=alert|confirm|prompt|all&count=N opens N dialogs of the kind (all:
  N of each) from its script before the page completes; count=0 opens them for ever, a burst
  on every tick of a timer after the page completed.
- /relogin/issa.html (an ISSA-type form, "mobnum"/"pass", kind 26) and /relogin/program.html
  (the page prepared for the program, "login"/"password", kind 59): the form posts to
  /relogin/post, which answers with the same form again, as a site does that refuses the
  password without saying so (or whose answer page the program no longer recognises).
"""

from simcore import escape, html, route

HEAD = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=windows-1251">'
        '<title>%s</title>%s</head><body>')
TAIL = "</body></html>"


def page(title, body, head=""):
    return html(HEAD % (escape(title), head) + body + TAIL)


# ---- A page that reloads itself ----

RELOADS = {"count": 0}


@route("/loop/reload.html", methods=("GET",))
def reload_loop(req):
    RELOADS["count"] += 1
    return page("Обновление", "<p>Загрузка страницы %d...</p>" % RELOADS["count"],
                '<meta http-equiv="refresh" content="0">')


# ---- Dialogs in a loop ----

DIALOG_CALLS = {
    "alert": "alert('Сообщение ' + i);",
    "confirm": "confirm('Продолжить? ' + i);",
    "prompt": "prompt('Введите код ' + i, '');",
}


@route("/loop/dialogs.html", methods=("GET",))
def dialog_loop(req):
    kind = req.arg("kind", "alert")
    calls = "".join(DIALOG_CALLS.values()) if kind == "all" else DIALOG_CALLS.get(kind, DIALOG_CALLS["alert"])
    count = int(req.arg("count", "0") or 0)
    if count > 0:
        script = "for (var i = 0; i < %d; i++) { %s }" % (count, calls)
    else:
        script = ("var i = 0; window.onload = function () { setInterval(function () {"
                  " for (var k = 0; k < 100; k++, i++) { %s } }, 10); };" % calls)
    return page("Диалоги", "<p id=state>Страница с диалогами</p><script>%s</script>" % script)


# ---- A log-in form that comes back ----

RELOGIN_FORMS = {
    "issa": ("Система самообслуживания", "",
             '<p>Номер: <input type="text" name="mobnum"></p>'
             '<p>Пароль: <input type="password" name="pass"></p>'),
    "program": ("Вход в систему самообслуживания", "<!-- Submit Form For Saldomir -->\n",
                '<p>Номер телефона: <input type="text" name="login" value=""></p>'
                '<p>Пароль: <input type="password" name="password" value=""></p>'),
}


def relogin_form(name):
    title, mark, fields = RELOGIN_FORMS[name]
    return page(title, '%s<form name="LoginForm" method="post" action="/relogin/post?form=%s">%s'
                '<p><input type="submit" value="Войти"></p></form>' % (mark, name, fields))


@route("/relogin/issa.html", methods=("GET",))
def relogin_issa(req):
    return relogin_form("issa")


@route("/relogin/program.html", methods=("GET",))
def relogin_program(req):
    return relogin_form("program")


@route("/relogin/post", methods=("POST",))
def relogin_post(req):
    name = req.arg("form")
    return relogin_form(name if name in RELOGIN_FORMS else "issa")
