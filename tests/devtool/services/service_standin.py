#!/usr/bin/python3
"""Loopback stand-in for the flight-log service and the IGC validation service, over HTTPS.

Usage: service_standin.py DIR CERT KEY. Listens on 127.0.0.1 (a free port, printed as the first
line of standard output), reads the scenario from DIR/scenario before each request and appends
one JSON line per request to DIR/requests.log (method, path, cookie, body as Latin-1 text).
"""
import http.server
import json
import os
import ssl
import sys

DIR, CERT, KEY = sys.argv[1], sys.argv[2], sys.argv[3]


def scenario():
    try:
        with open(os.path.join(DIR, "scenario")) as f:
            return f.read().strip()
    except OSError:
        return ""


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def page(self):
        return "https://127.0.0.1:%d/avx.html" % self.server.server_address[1]

    def record(self, body):
        entry = {"method": self.command, "path": self.path,
                 "cookie": self.headers.get("Cookie", ""),
                 "agent": self.headers.get("User-Agent", ""),
                 "referer": self.headers.get("Referer", ""),
                 "type": self.headers.get("Content-Type", ""),
                 "body": body.decode("latin-1")}
        with open(os.path.join(DIR, "requests.log"), "a") as f:
            f.write(json.dumps(entry) + "\n")

    def answer(self, status, body=b"", location=None, cookie=None):
        self.send_response(status)
        if location is not None:
            self.send_header("Location", location)
        if cookie is not None:
            self.send_header("Set-Cookie", cookie)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def drop(self):
        self.close_connection = True  # no answer at all: the connection just closes

    def do_GET(self):
        self.record(b"")
        self.route("")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        self.record(body)
        self.route(body)

    def route(self, body):
        s = scenario()
        p = self.page()
        path = self.path
        if path.startswith("/api/vali/json"):
            return self.validation(s)
        query = path.split("?", 1)[1] if "?" in path else ""
        if query.startswith("l=2&a=37&form=login"):
            if s == "noredirect":
                return self.answer(200, b"<html>login</html>")
            if s == "badredirect":
                return self.answer(302, location=p + "?l=2&a=28&user_id=-5")
            if s == "bareredirect":
                return self.answer(302, location=p + "?l=2")
            return self.answer(302, location=p + "?l=2&a=28&user_id=77",
                               cookie="avx_session=s3cr3t; Path=/")
        if query == "l=2&a=28&user_id=77":
            if s == "nologinpage":
                return self.answer(200, b"<html>Welcome back</html>")
            text = ("<html><a href='%s?l=2&a=38'>Logout</a>"
                    "<a href='%s?l=2&user_id=77&a=30'>Upload</a></html>" % (p, p)).encode()
            if s == "oversized":
                text += b" " * (5 * 1024 * 1024)
            return self.answer(200, text)
        if query == "l=2&user_id=77&a=30&no_start=y":
            if s == "drop":
                return self.drop()
            if s == "badtrip":
                return self.answer(302, location=p + "?l=2&user_id=78&a=30&trip_id=555")
            if s == "saved":
                return self.answer(302, location=p + "?l=2&user_id=77&a=31&trip_id=555")
            return self.answer(302, location=p + "?l=2&user_id=77&a=30&trip_id=555&enter_comps=1")
        if query == "l=2&user_id=77&a=30&trip_id=555&enter_comps=1":
            if s == "badform":
                return self.answer(200, b"<form method='post' action='x'><input type='submit' "
                                        b"name='go' value='Enter'/></form>")
            form = ("<form method='post' action='%s'>"
                    "<input type='checkbox' name='comp_12' value='Alps Open & Cup'/>"
                    "<input type='checkbox' name='comp_13' value='Club League 2026'/>"
                    "<input type='checkbox' name='comp_14' value='Third one'/>"
                    "<input type='submit' name='enter' value='Enter comps'/></form>" % p)
            return self.answer(200, form.encode())
        if query == "l=2&user_id=77&a=30&no_start=y&trip_id=555&enter_comps=1":
            return self.answer(200, b"<html>entered</html>")
        if query == "l=2&a=38":
            return self.answer(200, b"<html>bye</html>")
        return self.answer(404, b"not here")

    def validation(self, s):
        if s == "failed":
            body = b'{"result":"FAILED","status":"IGC_FAILED_SIGNATURE","msg":"G record bad"}'
        elif s == "malformed":
            body = b'{"result": PASSED}'
        elif s == "empty":
            body = b"{}"
        elif s == "big":
            head = b'{"result":"PASSED","status":"IGC_PASSED","pad":"'
            body = head + b"x" * (16384 - len(head) - 2) + b'"}'
        else:
            body = (b'{"ref":1,"extra":[1,{"a":"]"}],"result":"PASSED",'
                    b'"status":"IGC_PASSED","msg":"Valid \\"G\\" record","n":-1.5e+3}')
        return self.answer(200, body)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERT, KEY)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
