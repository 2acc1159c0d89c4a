"""General browser flows: echo, cookies, redirects, slow and endless pages, downloads,
pop-ups, dialogs, script errors, broken answers and site authentication."""

import base64
import os
import threading
import time

from simcore import Response, Stream, STOP, escape, html, redirect, route, sleep_unless_stopped, xml

SITE_USER = "siteuser"
SITE_PASSWORD = "sitepass"


def page(title, body, head=""):
    return html("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                "charset=windows-1251\"><title>%s</title>%s</head><body>%s</body></html>"
                % (escape(title), head, body))


@route("/page")
def simple_page(req):
    return page(req.arg("title", "page"), escape(req.arg("body", "simple page")))


@route("/empty")
def empty_page(req):
    return html("<html><head></head><body></body></html>")


@route("/echo")
def echo(req):
    rows = "".join("<li>%s: %s</li>" % (escape(k), escape(v)) for k, v in req.headers.items())
    return page("echo", "<p id=method>%s</p><p id=query>%s</p><p id=body>%s</p><ul>%s</ul>"
                % (req.method, escape(req.handler.path), escape(req.body.decode("cp1251", "replace")),
                   rows))


@route("/cookies/set")
def cookies_set(req):
    name, value, path = req.arg("name", "sim"), req.arg("value", "1"), req.arg("path", "/")
    return page("cookie set", "<p>cookie %s set</p>" % escape(name),
                ).header("Set-Cookie", "%s=%s; Path=%s" % (name, value, path))


@route("/cookies/show")
def cookies_show(req):
    return page("cookies", "<p id=cookies>%s</p>" % escape(req.headers.get("Cookie", "")))


@route("/redirect")
def redirect_to(req):
    return redirect(req.arg("to", "/page?title=redirected"))


@route("/redirect/loop")
def redirect_loop(req):
    n = int(req.arg("n", "0") or 0)
    return redirect("/redirect/loop?n=%d" % (n + 1))


@route("/js-redirect.html")
def js_redirect(req):
    return page("js redirect", "<p>leaving</p>",
                head="<script>setTimeout(function(){location.href='/page?title=after-js-redirect';}, %d);"
                     "</script>" % int(req.arg("ms", "300")))


@route("/slow")
def slow(req):
    ms = int(req.arg("ms", "1000"))
    sleep_unless_stopped(ms / 1000.0)
    return page("slow", "<p>slow page after %d ms</p>" % ms)


def hold_open(handler, first_bytes, headers):
    handler.send_response(200)
    for name, value in headers:
        handler.send_header(name, value)
    handler.end_headers()
    handler.wfile.write(first_bytes)
    handler.wfile.flush()
    # Keep the connection open, writing nothing more, until the simulator stops or the
    # client goes away.
    while sleep_unless_stopped(0.2):
        try:
            handler.connection.getpeername()
        except OSError:
            return


@route("/never")
def never(req):
    return Stream(lambda h: hold_open(
        h, "<html><head><title>never</title></head><body><p>Загрузка".encode("cp1251"),
        [("Content-Type", "text/html; charset=windows-1251"), ("Content-Length", "100000")]))


@route("/close")
def close_connection(req):
    def write(h):
        h.close_connection = True
        h.connection.shutdown(2)
    return Stream(write)


@route("/garbage")
def garbage(req):
    size = int(req.arg("kb", "64")) * 1024
    return Response(os.urandom(size), content_type=req.arg("type", "text/html"))


@route("/huge")
def huge(req):
    mb = int(req.arg("mb", "20"))
    line = ("<p>" + "Большая страница. " * 20 + "</p>\n").encode("cp1251")
    count = mb * 1024 * 1024 // len(line) + 1
    return Response(b"<html><body>" + line * count + b"</body></html>")


ANSWER_XML = """<?xml version="1.0" encoding="windows-1251"?>
<ANSWER>
<BALANCE>77.70</BALANCE>
<CLIENT_NAME>Скачанный ответ</CLIENT_NAME>
</ANSWER>
"""


@route("/download/xml")
def download_xml(req):
    return xml(ANSWER_XML, headers=[("Content-Disposition", "attachment; filename=answer.xml")],
               content_type=req.arg("type", "application/octet-stream"))


@route("/download/hang")
def download_hang(req):
    return Stream(lambda h: hold_open(
        h, b"<?xml version=\"1.0\"?><ANSWER><BALANCE>1",
        [("Content-Type", "application/octet-stream"), ("Content-Length", "1000000"),
         ("Content-Disposition", "attachment; filename=answer.xml")]))


@route("/download/huge")
def download_huge(req):
    mb = int(req.arg("mb", "40"))
    chunk = b"<x>" + b"0" * 1020 + b"</x>\n"
    total = mb * 1024 * len(chunk)

    def write(h):
        h.send_response(200)
        h.send_header("Content-Type", "application/octet-stream")
        h.send_header("Content-Disposition", "attachment; filename=huge.xml")
        h.send_header("Content-Length", str(total))
        h.end_headers()
        try:
            for _ in range(mb * 1024):
                if STOP.is_set():
                    return
                h.wfile.write(chunk)
        except OSError:
            pass
    return Stream(write)


@route("/popup.html")
def popup(req):
    return page("popup host", "<p id=host>popup host</p>"
                "<a id=blank href=\"/page?title=blank-target\" target=\"_blank\">new</a>"
                "<script>window.open('/page?title=popup-window');"
                "document.getElementById('blank').click();</script>")


@route("/dialogs.html")
def dialogs(req):
    return page("dialogs", "<p id=out>waiting</p>"
                "<script>alert('Сообщение страницы');"
                "var c = confirm('Продолжить?');"
                "var p = prompt('Введите текст', 'по умолчанию');"
                "document.getElementById('out').textContent = 'confirm=' + c + ';prompt=' + p;"
                "</script>")


@route("/script-error.html")
def script_error(req):
    return page("script error", "<p id=out>before</p>"
                "<script>undefinedFunctionOfThePage();</script>"
                "<script>document.getElementById('out').textContent = 'after error';</script>")


@route("/beforeunload.html")
def before_unload(req):
    return page("beforeunload", "<p>leave me</p>",
                head="<script>window.onbeforeunload = function(e){ e.returnValue = 'stay'; return 'stay'; };"
                     "</script>")


@route("/auth/basic")
def site_auth(req):
    expected = "Basic " + base64.b64encode(("%s:%s" % (SITE_USER, SITE_PASSWORD)).encode()).decode()
    if req.headers.get("Authorization", "") != expected:
        return html("<html><body><p>Error 401: нужен вход</p></body></html>", status=401,
                    headers=[("WWW-Authenticate", 'Basic realm="sim-site"')])
    return page("site auth ok", "<p>site auth ok</p>")


@route("/time")
def server_time(req):
    return page("time", "<p id=t>%f</p>" % time.time())


# A gate: /gate/wait answers once /gate/open of the same name has been asked for, so a test
# can hold one request open until another browser has got somewhere.
GATES = {}
GATES_LOCK = threading.Lock()


def gate(name):
    with GATES_LOCK:
        return GATES.setdefault(name, threading.Event())


@route("/gate/wait")
def gate_wait(req):
    opened = gate(req.arg("name")).wait(int(req.arg("ms", "30000")) / 1000.0)
    return page("gate", "gate %s" % ("opened" if opened else "timed out"))


@route("/gate/open")
def gate_open(req):
    sleep_unless_stopped(int(req.arg("ms", "0")) / 1000.0)
    gate(req.arg("name")).set()
    return page("gate", "gate open")


# Two documents in a row: the first moves on by itself, the second opens the gate once loaded.
@route("/gate/first.html")
def gate_first(req):
    name = escape(req.arg("name"))
    return page("first", "<p>first</p>",
                head="<script>setTimeout(function(){location.href='/gate/second.html?name=%s';}, 1000);"
                     "</script>" % name)


@route("/gate/second.html")
def gate_second(req):
    name = escape(req.arg("name"))
    return page("second", "<p>second</p>",
                head="<script>window.onload = function(){ var x = new XMLHttpRequest();"
                     "x.open('GET', '/gate/open?ms=500&name=%s'); x.send(); };</script>" % name)
