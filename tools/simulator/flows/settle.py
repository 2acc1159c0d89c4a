"""Pages whose scripts keep working after load: the settle detector's tests and the benchmark.

/settle/busy.html?ms=N changes the page every 50 ms for N ms after load, then writes
"done" into #state and the title (the benchmark's floor waits for that title).
/settle/xhr.html starts a request that answers after ?ms= and writes the answer in.
/settle/timer.html writes after a single ?ms= timer.
/settle/interval.html starts, from its load handler, an interval of ?ms= whose first tick
writes (until then the document does not change).
/bench/busy/login.html is the demo log-in page with the busy script.
"""

from simcore import html, route, sleep_unless_stopped

from flows.demo import LOGIN_PAGE

BUSY_SCRIPT = """<script>
(function () {
  var until = Date.now() + %(ms)d, n = 0;
  var box = document.getElementById('busy');
  var tick = setInterval(function () {
    n++;
    var p = document.createElement('span');
    p.textContent = ' ' + n;
    box.appendChild(p);
    if (Date.now() >= until) {
      clearInterval(tick);
      document.getElementById('state').textContent = 'done';
      document.title = 'settled';
    }
  }, 50);
})();
</script>"""


def busy_body(ms):
    return ('<p id="state">busy</p><div id="busy"></div>' + BUSY_SCRIPT % {"ms": ms})


@route("/settle/static.html", methods=("GET",))
def static_page(req):
    return html("<html><head><title>settled</title></head><body><p id=state>done</p></body></html>")


@route("/settle/busy.html", methods=("GET",))
def busy_page(req):
    return html("<html><head><title>busy</title></head><body>%s</body></html>"
                % busy_body(int(req.arg("ms", "1000"))))


@route("/settle/slow-answer", methods=("GET",))
def slow_answer(req):
    sleep_unless_stopped(int(req.arg("ms", "600")) / 1000.0)
    return html("answer-arrived", )


@route("/settle/xhr.html", methods=("GET",))
def xhr_page(req):
    ms = int(req.arg("ms", "600"))
    return html("""<html><head><title>xhr</title></head><body><p id=state>waiting</p><script>
var x = new XMLHttpRequest();
x.open('GET', '/settle/slow-answer?ms=%d');
x.onload = function () { document.getElementById('state').textContent = x.responseText; };
x.send();
</script></body></html>""" % ms)


@route("/settle/fetch.html", methods=("GET",))
def fetch_page(req):
    ms = int(req.arg("ms", "600"))
    return html("""<html><head><title>fetch</title></head><body><p id=state>waiting</p><script>
fetch('/settle/slow-answer?ms=%d').then(function (r) { return r.text(); })
  .then(function (t) { document.getElementById('state').textContent = t; });
</script></body></html>""" % ms)


@route("/settle/timer.html", methods=("GET",))
def timer_page(req):
    ms = int(req.arg("ms", "600"))
    return html("""<html><head><title>timer</title></head><body><p id=state>waiting</p><script>
setTimeout(function () { document.getElementById('state').textContent = 'timer-fired'; }, %d);
</script></body></html>""" % ms)


@route("/settle/interval.html", methods=("GET",))
def interval_page(req):
    ms = int(req.arg("ms", "600"))
    return html("""<html><head><title>interval</title></head><body><p id=state>waiting</p><script>
window.addEventListener('load', function () {
  var n = 0, id = setInterval(function () {
    if (++n === 1) document.getElementById('state').textContent = 'interval-ticked';
    if (n === 3) clearInterval(id);
  }, %d);
});
</script></body></html>""" % ms)


@route("/bench/busy/login.html", methods=("GET",))
def bench_busy_login(req):
    page = LOGIN_PAGE % {"action": "/demo/ROBOTS/SC_TRAY_INFO"}
    return html(page.replace("</body>", busy_body(int(req.arg("ms", "1000"))) + "</body>"))
