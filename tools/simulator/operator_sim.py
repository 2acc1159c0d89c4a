#!/usr/bin/env python3
"""Operator simulator: a small HTTP/HTTPS server that plays the operator self-service sites.

It serves the demo operator site and the page flows the engine tests need (log-in forms,
redirects, cookies, slow and never-ending pages, downloads, pop-ups, dialogs, a bad
certificate). Flows live in flows/*.py; each module registers its routes with @route, so a
new flow is one function in a new or existing module.

Start:  operator_sim.py [--port N] [--https-port N] [--request-log FILE]
Port 0 picks a free loopback port. When ready it prints one line:
    SIM_READY http=<port> https=<port>
and serves until killed, or until its standard input closes when --watch-stdin is given
(so a test that dies does not leave it behind).

The HTTP port also acts as a plain HTTP proxy: a request with an absolute URI needs
Proxy-Authorization (Basic, --proxy-user/--proxy-password) and is then answered from the
same route table.
"""

import argparse
import importlib
import os
import pkgutil
import ssl
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from simcore import STOP, Handler, RequestLog, Server  # noqa: E402


def load_flows():
    flows_dir = os.path.join(HERE, "flows")
    for info in sorted(pkgutil.iter_modules([flows_dir]), key=lambda m: m.name):
        importlib.import_module("flows." + info.name)


def make_server(port, args, request_log, tls=False):
    server = Server(("127.0.0.1", port), Handler)
    server.request_log = request_log
    server.proxy_user = args.proxy_user
    server.proxy_password = args.proxy_password
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    return server


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=19780, help="HTTP port (0: a free one)")
    parser.add_argument("--https-port", type=int, default=0, help="HTTPS port (0: a free one, -1: none)")
    parser.add_argument("--request-log", default="", help="append every request as a JSON line")
    parser.add_argument("--proxy-user", default="simuser")
    parser.add_argument("--proxy-password", default="simpass")
    parser.add_argument("--cert", default=os.path.join(HERE, "certs", "test-cert.pem"))
    parser.add_argument("--key", default=os.path.join(HERE, "certs", "test-key.pem"))
    parser.add_argument("--watch-stdin", action="store_true",
                        help="stop when standard input closes")
    args = parser.parse_args(argv)

    load_flows()
    request_log = RequestLog(args.request_log)
    servers = [make_server(args.port, args, request_log)]
    if args.https_port >= 0:
        servers.append(make_server(args.https_port, args, request_log, tls=True))
    for s in servers:
        threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.1},
                         daemon=True).start()
    https = servers[1].server_address[1] if len(servers) > 1 else 0
    print("SIM_READY http=%d https=%d" % (servers[0].server_address[1], https), flush=True)

    try:
        if args.watch_stdin:
            while sys.stdin.buffer.read(1024):
                pass
        else:
            while not STOP.wait(3600):
                pass
    except KeyboardInterrupt:
        pass
    finally:
        STOP.set()
        for s in servers:
            s.shutdown()
            s.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
