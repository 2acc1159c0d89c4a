#!/usr/bin/python3
"""A mail server for the tests: accepts every message and writes it to a folder.

Each message becomes N.eml (the bytes as received) and N.json (envelope sender and
recipients, whether the connection was encrypted, the login and mechanism used).
Prints "PORT <n>" once it listens on a free loopback port, then runs until killed.

  smtp_sink.py OUTDIR [--tls CERT KEY] [--implicit-tls] [--port N] [--auth USER PASSWORD]
               [--auth-without-tls] [--delay SECONDS]

--tls offers STARTTLS; with --implicit-tls the connection is TLS from the start instead.
--delay keeps each message that long before accepting it (a slow server).
"""
import argparse
import asyncio
import json
import logging
import os
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Sink:
    def __init__(self, outdir, delay):
        self.outdir = outdir
        self.delay = delay
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        if self.delay:
            await asyncio.sleep(self.delay)
        self.count += 1
        base = os.path.join(self.outdir, str(self.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({
                "from": envelope.mail_from,
                "to": envelope.rcpt_tos,
                "tls": session.ssl is not None or server.transport.get_extra_info("sslcontext") is not None,
                "login": getattr(session, "sink_login", ""),
                "password": getattr(session, "sink_password", ""),
                "mechanism": getattr(session, "sink_mechanism", ""),
            }, f)
        return "250 OK"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("outdir")
    p.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    p.add_argument("--auth", nargs=2, metavar=("USER", "PASSWORD"))
    p.add_argument("--auth-without-tls", action="store_true")
    p.add_argument("--implicit-tls", action="store_true")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--delay", type=float, default=0)
    a = p.parse_args()
    # Refused handshakes and logins are what some tests expect; keep their tracebacks out.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.simplefilter("ignore")

    context = None
    if a.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.tls[0], a.tls[1])

    def authenticate(server, session, envelope, mechanism, data):
        if not isinstance(data, LoginPassword) or not a.auth:
            return AuthResult(success=False, handled=False)
        login, password = data.login.decode(), data.password.decode()
        ok = [login, password] == a.auth
        if ok:
            session.sink_login, session.sink_password, session.sink_mechanism = login, password, mechanism
        return AuthResult(success=ok, handled=False)

    sink = Sink(a.outdir, a.delay)
    # The server counts only STARTTLS as encryption when it decides to offer AUTH.
    require_tls = not (a.auth_without_tls or a.implicit_tls)
    kwargs = dict(tls_context=None if a.implicit_tls else context, auth_require_tls=require_tls,
                  authenticator=authenticate, hostname="localhost")
    if a.auth:
        kwargs["auth_required"] = True

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(lambda: SMTP(sink, loop=loop, **kwargs), "127.0.0.1", a.port,
                                                       ssl=context if a.implicit_tls else None))
    print(f"PORT {server.sockets[0].getsockname()[1]}", flush=True)
    loop.run_forever()


if __name__ == "__main__":
    sys.exit(main())
