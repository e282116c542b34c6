#!/usr/bin/python3
"""HTTPS servers for the tests, on 127.0.0.1 only, in one process.

Each --escucha NAME:CERT:KEY[:tls11] opens one listener with that certificate (tls11: only TLS 1.1 is
offered); the ports are written as NAME=PORT lines to --puertos once every listener is up. Every listener
answers:
  /eco            the request as JSON (method, path, headers, body as Latin-1 text)
  /galleta?v=X    sets the cookie sesion=X
  /lento?s=N      answers after N seconds
  /estado?c=N     answers with status N (and the body given as cuerpo=, if any)
  /grande?n=N     an XML reply of N bytes, sent in pieces; with largo=1 its length is announced first,
                  otherwise the connection's end marks the body's end
  /profundo?n=N   an XML reply of N nested elements
  /protegido      basic authentication as --usuario-http / --clave-http, else 401
  /ws/wsdata.exe  the remote data service over the SQLite files of --datos (alias = file name without
                  .db), for the user --usuario-datos with the password --clave-datos
"""
import argparse
import base64
import http.server
import json
import os
import re
import socket
import sqlite3
import ssl
import sys
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

args = None


def field_type(decl, values):
    d = (decl or "").upper()
    size = 0
    m = re.search(r"\((\d+)", d)
    if m:
        size = int(m.group(1))
    if "INT" in d:
        return "ftInteger", 4
    if "CHAR" in d or "TEXT" in d or "CLOB" in d:
        return "ftString", size or 255
    if "REAL" in d or "FLOA" in d or "DOUB" in d or "NUMERIC" in d or "DECIMAL" in d:
        return "ftFloat", 8
    if "TIMESTAMP" in d or "DATETIME" in d:
        return "ftDateTime", 8
    if "DATE" in d:
        return "ftDate", 4
    present = [v for v in values if v is not None]
    if present and all(isinstance(v, int) for v in present):
        return "ftInteger", 4
    if present and all(isinstance(v, (int, float)) for v in present):
        return "ftFloat", 8
    return "ftString", max([len(str(v)) for v in present] + [1])


def value_text(kind, v):
    if kind in ("ftDate", "ftDateTime"):
        s = str(v)
        m = re.match(r"(\d{4})-(\d{2})-(\d{2})", s)
        return m.group(1) + m.group(2) + m.group(3) if m else s
    if isinstance(v, float):
        return repr(v)
    return str(v)


def reply(root, parts):
    body = '<?xml version="1.0" encoding="windows-1252"?>\r\n<' + root + ">" + "".join(parts) + "</" + root + ">"
    return body.encode("cp1252", "xmlcharrefreplace")


def element(name, text):
    return "<%s>%s</%s>" % (name, escape(str(text)), name)


def error_reply(code, message, state="HY000"):
    return reply("xml", [element("Error", code), element("Message", message), element("SqlState", state)])


def decode_query(q):
    text = urllib.parse.unquote_plus(q, encoding="utf-8", errors="strict")
    return re.sub(r"&#(\d+);", lambda m: chr(int(m.group(1))), text)


def data_service(body):
    doc = ET.fromstring(body.decode("cp1252"))
    get = lambda n: (doc.findtext(n) or "")
    alias, user, password, action = get("Alias"), get("Username"), get("Password"), get("Action")
    if user != args.usuario_datos or password != args.clave_datos:
        return error_reply(1, "Usuario o contraseña incorrectos", "28000")
    if not re.fullmatch(r"[A-Za-z0-9_-]+", alias):
        return error_reply(2, "Alias desconocido")
    path = os.path.join(args.datos, alias + ".db")
    if not os.path.exists(path):
        return error_reply(2, "Alias desconocido")
    db = sqlite3.connect(path, timeout=10, isolation_level=None)
    try:
        sql = decode_query(get("Query")).strip().rstrip(";")
        if action == "CONNECT":
            return reply("xml", [element("Error", 0)])
        if action == "EXECSQL":
            try:
                cur = db.execute(sql)
                return reply("xml", [element("Error", 0), element("RowsAffected", cur.rowcount)])
            except sqlite3.IntegrityError as e:
                # The standard's SQLSTATE: 23505 for a unique key already taken, 23000 for the others.
                taken = "UNIQUE" in str(e) or "PRIMARY KEY" in str(e)
                return error_reply(3, str(e), "23505" if taken else "23000")
            except sqlite3.Error as e:
                return error_reply(3, str(e))
        if action == "ACTIVE":
            try:
                cur = db.execute(sql)
                names = [d[0] for d in cur.description or []]
                rows = cur.fetchall()
                decls = {}
                try:
                    db.execute("create temp view kalma_tipos as " + sql)
                    decls = {r[1]: r[2] for r in db.execute("pragma table_info(kalma_tipos)")}
                    db.execute("drop view kalma_tipos")
                except sqlite3.Error:
                    pass
            except sqlite3.Error as e:
                return error_reply(3, str(e))
            kinds = [field_type(decls.get(n), [r[i] for r in rows]) for i, n in enumerate(names)]
            fields = "".join("<Field>%s%s%s</Field>" % (element("FieldName", n), element("FieldType", k[0]),
                                                        element("FieldSize", k[1])) for n, k in zip(names, kinds))
            data = []
            for r in rows:
                values = "".join("<Value>%s%s</Value>" % (element("FieldName", n),
                                                          element("FieldValue", value_text(k[0], v)))
                                 for n, k, v in zip(names, kinds, r) if v is not None)
                data.append("<Row>" + values + "</Row>")
            return reply("Result", [element("Error", 0), "<Fields>" + fields + "</Fields>",
                                    "<Data>" + "".join(data) + "</Data>"])
        return error_reply(4, "Acción desconocida")
    finally:
        db.close()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def answer(self, status, body, ctype="text/plain; charset=utf-8", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n) if n else b""
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        if url.path == "/eco":
            doc = {"method": self.command, "path": self.path,
                   "headers": [[k, v] for k, v in self.headers.items()],
                   "body": body.decode("latin-1")}
            return self.answer(200, json.dumps(doc).encode(), "application/json")
        if url.path == "/galleta":
            return self.answer(200, b"ok", extra=[("Set-Cookie", "sesion=%s; Path=/" % q.get("v", ""))])
        if url.path == "/lento":
            time.sleep(float(q.get("s", "5")))
            return self.answer(200, b"tarde")
        if url.path == "/estado":
            return self.answer(int(q.get("c", "200")), q.get("cuerpo", "estado " + q.get("c", "")).encode())
        if url.path == "/grande":
            n = int(q.get("n", "0"))
            head, tail = b"<xml><Error>0</Error><Relleno>", b"</Relleno></xml>"
            fill = max(n - len(head) - len(tail), 0)
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            if q.get("largo") == "1":
                self.send_header("Content-Length", str(len(head) + fill + len(tail)))
            else:
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            try:
                self.wfile.write(head)
                piece = b"x" * 65536
                while fill > 0:
                    self.wfile.write(piece[:fill])
                    fill -= min(fill, len(piece))
                self.wfile.write(tail)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True
            return None
        if url.path == "/profundo":
            n = int(q.get("n", "1"))
            return self.answer(200, b"<a>" * n + b"</a>" * n, "text/xml")
        if url.path == "/protegido":
            expected = "Basic " + base64.b64encode(
                (args.usuario_http + ":" + args.clave_http).encode()).decode()
            if self.headers.get("Authorization") != expected:
                return self.answer(401, b"no", extra=[("WWW-Authenticate", 'Basic realm="kalma"')])
            return self.answer(200, b"adentro")
        if url.path == "/ws/wsdata.exe" and self.command == "POST":
            try:
                out = data_service(body)
            except Exception as e:  # a request the service cannot read
                out = error_reply(9, "Solicitud ilegible: %s" % e)
            return self.answer(200, out, "text/xml; charset=windows-1252")
        return self.answer(404, b"no existe")

    do_GET = do_POST = do_PUT = handle_any


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def listener(definicion):
    name, cert, key, *rest = definicion.split(":")
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if rest and rest[0] == "tls11":
        ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
        ctx.minimum_version = ssl.TLSVersion.TLSv1_1
        ctx.maximum_version = ssl.TLSVersion.TLSv1_1
    else:
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(cert, key)
    srv = Server(("127.0.0.1", 0), Handler)
    # The handshake runs in the request's thread, so a client that never finishes one blocks nobody.
    srv.socket = ctx.wrap_socket(srv.socket, server_side=True, do_handshake_on_connect=False)
    return name, srv


def main():
    global args
    p = argparse.ArgumentParser()
    p.add_argument("--escucha", action="append", required=True)
    p.add_argument("--puertos", required=True)
    p.add_argument("--datos", required=True)
    p.add_argument("--usuario-datos", required=True)
    p.add_argument("--clave-datos", required=True)
    p.add_argument("--usuario-http", required=True)
    p.add_argument("--clave-http", required=True)
    args = p.parse_args()
    servers = [listener(s) for s in args.escucha]
    for _, srv in servers:
        threading.Thread(target=srv.serve_forever, daemon=True).start()
    tmp = args.puertos + ".tmp"
    with open(tmp, "w") as f:
        for name, srv in servers:
            f.write("%s=%d\n" % (name, srv.server_address[1]))
    os.rename(tmp, args.puertos)
    threading.Event().wait()


if __name__ == "__main__":
    main()
