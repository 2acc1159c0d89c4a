"""Sites that are down: an error status instead of the operator's page, and a site that
takes the connection and never answers.

/outage?code=503            the operator's "service unavailable" page sent with that status
/outage?code=500&empty=1    the status with an empty body
/dead                       reads the request and never answers (until the client goes away)
"""

from simcore import Response, Stream, html, route, sleep_unless_stopped


@route("/outage")
def outage(req):
    code = int(req.arg("code", "503") or 503)
    if req.arg("empty"):
        return Response(b"", status=code)
    return html("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                "charset=windows-1251\"><title>Сервис недоступен</title></head><body>"
                "<h1>Сервис временно недоступен</h1><p>Попробуйте зайти позже.</p>"
                "</body></html>", status=code)


def never_answer(handler):
    handler.close_connection = True
    while sleep_unless_stopped(0.2):
        try:
            handler.connection.getpeername()
            # A client that went away shows as readable end of stream.
            handler.connection.setblocking(False)
            try:
                if handler.connection.recv(1) == b"":
                    return
            except BlockingIOError:
                pass
            finally:
                handler.connection.setblocking(True)
        except OSError:
            return


@route("/dead")
def dead(req):
    return Stream(never_answer)
