"""Regional self-service sites whose account page is read line by line.

/region-login/<site> is an ISSA-type log-in form (outside the marked part of the site, as the sites' own
log-in pages are); it posts to the site's account page, which is the
page of that region's parser fixture as the browser wrote it, with the mark the program tells
the page kind by where the fixture lacks it. Point the host mark the program looks for at
"127.0.0.1:<port>/region/<site>" (the account pages' addresses then carry it).

Sites (site: account path, fixture, mark added to the page):
- mgfsib: WWW/ACCOUNT_INFO, MegafonSib (its own form field "balance" tells it)
- mgfdv, mgsm (Povolzhye), mgfcenter, mgfcentershop (South): MegafonDV, MegafonPV,
  MegafonCentr, MegafonCentrYug
- mgfnorth: mobifon/userdata/personal, MegafonCentrSever
- alania: MtsAlania, with the mobile-billing host in the page
- tatarstan: Tatarstan
- skye: SkyE (its comment marks tell it)
- bee: main.aspx, the old Beeline page, with its "Сотовый номер" label
"""

from flows.demo import ACCOUNTS, PASSWORD, normalise_login
from flows.procedures import FIXTURES, page
from simcore import Response, route

import os

SITES = {
    "mgfsib": ("WWW/ACCOUNT_INFO", "MegafonSib", ""),
    "mgfdv": ("account", "MegafonDV", ""),
    "mgsm": ("account", "MegafonPV", ""),
    "mgfcenter": ("account", "MegafonCentr", ""),
    "mgfcentershop": ("account", "MegafonCentrYug", ""),
    "mgfnorth": ("mobifon/userdata/personal", "MegafonCentrSever", ""),
    "alania": ("account", "MtsAlania", "<!-- mobill.ru -->"),
    "tatarstan": ("account", "Tatarstan", ""),
    "skye": ("account", "SkyE", ""),
    "bee": ("main.aspx", "Bee", "<p>Сотовый номер</p>"),
}


@route("/region-login/*", methods=("GET",))
def region_login(req):
    site = req.path.rsplit("/", 1)[-1]
    if site not in SITES:
        return page("Нет такой страницы", "<p>Нет такой страницы</p>")
    return page("Вход", '<form method="post" action="/region/%s/%s">'
                '<input name="mobnum"><input type="password" name="pass"></form>' % (site, SITES[site][0]))


@route("/region/*", methods=("POST",))
def region(req):
    parts = req.path.split("/", 3)  # "", "region", site, rest
    site = SITES.get(parts[2]) if len(parts) == 4 else None
    if site is None:
        return page("Нет такой страницы", "<p>Нет такой страницы</p>")
    account_path, parser, mark = site
    if parts[3] != account_path:
        return page("Нет такой страницы", "<p>Нет такой страницы</p>")
    form = req.form()
    if normalise_login(form.get("mobnum", "")) not in ACCOUNTS or form.get("pass") != PASSWORD:
        return page("Вход", "<p>Неверный пароль</p>")
    with open(os.path.join(FIXTURES, parser, "page_browser.html"), "rb") as f:
        data = f.read()
    # The fixtures are windows-1251; the mark goes in before the body ends.
    data = data.replace(b"</body>", mark.encode("cp1251") + b"</body>", 1)
    return Response(data, content_type="text/html; charset=windows-1251")
