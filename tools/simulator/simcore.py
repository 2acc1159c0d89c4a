"""Operator simulator framework: route table, request/response helpers, HTTP handler."""

import base64
import http.server
import json
import os
import ssl
import threading
import time
import urllib.parse

STOP = threading.Event()

# path -> (methods, handler). A path ending in "*" matches every path with that prefix.
ROUTES = {}


def route(path, methods=("GET", "POST", "HEAD")):
    def register(handler):
        ROUTES[path] = (tuple(methods), handler)
        return handler
    return register


class Request:
    def __init__(self, handler, method, path, query, body, via_proxy, scheme):
        self.method = method
        self.path = path
        self.query = query            # dict: name -> first value (cp1251-decoded)
        self.headers = handler.headers
        self.body = body              # raw bytes
        self.via_proxy = via_proxy
        self.scheme = scheme
        self.handler = handler
        self.server_port = handler.server.server_address[1]

    def arg(self, name, default=""):
        return self.query.get(name, default)

    def form(self, encoding="cp1251"):
        """Fields of an urlencoded body; the pages are cp1251, so the browser encodes in it."""
        text = self.body.decode("latin-1")
        pairs = urllib.parse.parse_qsl(text, keep_blank_values=True, encoding=encoding)
        return dict(pairs)

    def cookies(self):
        jar = {}
        for part in self.headers.get("Cookie", "").split(";"):
            if "=" in part:
                k, v = part.split("=", 1)
                jar[k.strip()] = v.strip()
        return jar

    def base_url(self):
        return "%s://127.0.0.1:%d" % (self.scheme, self.server_port)


class Response:
    def __init__(self, body=b"", status=200, content_type="text/html; charset=windows-1251",
                 headers=None):
        self.status = status
        self.body = body if isinstance(body, bytes) else body.encode("cp1251", "replace")
        self.headers = [("Content-Type", content_type)] if content_type else []
        self.headers += list(headers or [])

    def header(self, name, value):
        self.headers.append((name, value))
        return self


def html(text, status=200, headers=None):
    return Response(text, status=status, headers=headers)


def xml(text, status=200, headers=None, content_type="text/xml; charset=windows-1251"):
    return Response(text, status=status, content_type=content_type, headers=headers)


def redirect(location, status=302, headers=None):
    r = Response(b"", status=status, content_type="text/html", headers=headers)
    r.header("Location", location)
    return r


class Stream:
    """A handler result that writes to the socket itself (slow, endless, broken answers).
    write(wfile) is called after nothing has been sent; it may block until STOP is set."""

    def __init__(self, write):
        self.write = write


def sleep_unless_stopped(seconds):
    return not STOP.wait(seconds)


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


class RequestLog:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def add(self, entry):
        if not self.path:
            return
        line = json.dumps(entry, ensure_ascii=True)
        with self.lock, open(self.path, "a", encoding="ascii") as f:
            f.write(line + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "OperatorSim/1.0"

    def log_message(self, fmt, *args):  # quiet: tests read the request log instead
        pass

    def do_GET(self):
        self.dispatch()

    def do_POST(self):
        self.dispatch()

    def do_HEAD(self):
        self.dispatch()

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def dispatch(self):
        body = self.read_body()
        raw = self.path
        via_proxy = raw.startswith("http://") or raw.startswith("https://")
        scheme = "https" if isinstance(self.connection, ssl.SSLSocket) else "http"
        if via_proxy:
            parsed = urllib.parse.urlsplit(raw)
            raw = parsed.path + ("?" + parsed.query if parsed.query else "")
        parts = urllib.parse.urlsplit(raw)
        query = dict(urllib.parse.parse_qsl(parts.query, keep_blank_values=True,
                                            encoding="cp1251"))
        req = Request(self, self.command, parts.path, query, body, via_proxy, scheme)
        self.server.request_log.add({
            "time": time.time(),
            "method": self.command,
            "path": parts.path,
            "target": self.path,
            "query": parts.query,
            "scheme": scheme,
            "via_proxy": via_proxy,
            "headers": {k: v for k, v in self.headers.items()},
            "body_b64": base64.b64encode(body).decode("ascii"),
        })
        if via_proxy and not self.proxy_authorised():
            self.send_result(Response("<html><body>Proxy authentication required</body></html>",
                                      status=407,
                                      headers=[("Proxy-Authenticate", 'Basic realm="sim-proxy"')]))
            return
        result = self.find_handler(req)
        try:
            self.send_result(result(req) if result else
                             html("<html><body>Not found: %s</body></html>" % escape(req.path),
                                  status=404))
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    def proxy_authorised(self):
        expected = "Basic " + base64.b64encode(
            ("%s:%s" % (self.server.proxy_user, self.server.proxy_password)).encode()).decode()
        return self.headers.get("Proxy-Authorization", "") == expected

    def find_handler(self, req):
        entry = ROUTES.get(req.path)
        if entry is None:
            best = ""
            for path, candidate in ROUTES.items():
                if path.endswith("*") and req.path.startswith(path[:-1]) and len(path) > len(best):
                    best, entry = path, candidate
        if entry is None or req.method not in entry[0]:
            return None
        return entry[1]

    def send_result(self, result):
        if isinstance(result, Stream):
            result.write(self)
            return
        self.send_response(result.status)
        for name, value in result.headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(result.body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(result.body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that went away is normal here
