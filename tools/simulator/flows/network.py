"""Pages that reach another server: the same simulator's HTTPS port, whose test certificate
the browser does not trust.

/net/subresources?https=PORT is a plain page whose script, frame and request come from
https://127.0.0.1:PORT; #balance shows a balance whatever happens to them.
/net/script.js and /net/data answer the page's script and request when they get through.
"""

from simcore import Response, html, route


@route("/net/subresources", methods=("GET",))
def subresources(req):
    other = "https://127.0.0.1:%d" % int(req.arg("https", "0") or 0)
    return html(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
        "<title>subresources</title>"
        "<script src=\"%(o)s/net/script.js\"></script></head><body>"
        "<p id=balance>Баланс: 42.50 руб.</p>"
        "<iframe id=frame src=\"%(o)s/page?title=frame\"></iframe>"
        "<p id=fetched>waiting</p>"
        "<script>fetch('%(o)s/net/data').then(function (r) { return r.text(); })"
        ".then(function (t) { document.getElementById('fetched').textContent = t; },"
        " function () { document.getElementById('fetched').textContent = 'refused'; });</script>"
        "</body></html>" % {"o": other})


@route("/net/script.js", methods=("GET",))
def subresource_script(req):
    return Response("document.title = 'script ran';", content_type="application/javascript",
                    headers=[("Access-Control-Allow-Origin", "*")])


@route("/net/data", methods=("GET",))
def subresource_data(req):
    return Response("data arrived", content_type="text/plain",
                    headers=[("Access-Control-Allow-Origin", "*")])
