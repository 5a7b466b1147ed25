#!/usr/bin/python3
"""The servers the web link tests talk to, all on 127.0.0.1 in the port range 20000-20999:
SMTP (aiosmtpd), POP3 (twisted, one maildir per user), FTP (pyftpdlib), HTTP (http.server), and
misbehaving peers: one that floods 50 MB without a line end, one that cuts an HTTP reply short.

    peers.py start STATE   starts them in the background and returns once every port answers
    peers.py stop STATE    stops them
    peers.py serve STATE   runs them in the foreground (what start launches)
"""
import email.parser
import json
import os
import signal
import socket
import subprocess
import sys
import threading
import time
from functools import partial
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from socketserver import StreamRequestHandler, ThreadingTCPServer

HOST = "127.0.0.1"
PORTS = {"smtp": 20025, "pop3": 20110, "ftp": 20021, "http": 20080, "flood": 20090, "cut_http": 20091}
FTP_PASSIVE = range(20100, 20200)
POP3_PASSWORD = "pop-secret"
POP3_USERS = ["count", "summary", "read", "delete", "empty"]
FTP_USER, FTP_PASSWORD = "modeller", "ftp-secret"
FLOOD_BYTES = 50 * 1024 * 1024
START_TIMEOUT = 30


def smtp_server(state):
    from aiosmtpd.controller import Controller

    class Store:
        async def handle_DATA(self, server, session, envelope):
            name = envelope.mail_from.split("@")[0] or "anonymous"
            with open(os.path.join(state, "smtp", name + ".json"), "w") as out:
                json.dump({"from": envelope.mail_from, "rcpt": envelope.rcpt_tos,
                           "data": envelope.content.decode("utf-8", "replace")}, out)
            return "250 OK"

    os.makedirs(os.path.join(state, "smtp"), exist_ok=True)
    controller = Controller(Store(), hostname=HOST, port=PORTS["smtp"])
    controller.start()
    return controller


def ftp_server(state):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import ThreadedFTPServer

    home = os.path.join(state, "ftp")
    os.makedirs(home, exist_ok=True)
    authorizer = DummyAuthorizer()
    authorizer.add_user(FTP_USER, FTP_PASSWORD, home, perm="elradfmw")
    handler = type("Handler", (FTPHandler,), {"authorizer": authorizer, "passive_ports": FTP_PASSIVE})
    server = ThreadedFTPServer((HOST, PORTS["ftp"]), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()


def http_server(state):
    root = os.path.join(state, "www")
    os.makedirs(root, exist_ok=True)
    server = ThreadingHTTPServer((HOST, PORTS["http"]), partial(SimpleHTTPRequestHandler, directory=root))
    threading.Thread(target=server.serve_forever, daemon=True).start()


class Flood(StreamRequestHandler):
    """Sends 50 MB without a line end, then closes."""
    def handle(self):
        chunk = b"x" * 65536
        try:
            for _ in range(FLOOD_BYTES // len(chunk)):
                self.wfile.write(chunk)
        except OSError:
            pass


class CutHttp(StreamRequestHandler):
    """Promises 100000 bytes, sends 1000 and closes."""
    def handle(self):
        self.rfile.readline()
        self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + b"y" * 1000)


def tcp_server(port, handler):
    ThreadingTCPServer.allow_reuse_address = True
    ThreadingTCPServer.daemon_threads = True
    server = ThreadingTCPServer((HOST, port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()


def run_pop3(state):
    """Runs the POP3 server on twisted's reactor (this thread) until stopped."""
    from twisted.cred import checkers, portal
    from twisted.internet import protocol, reactor
    from twisted.mail import maildir, pop3
    from zope.interface import implementer

    class Mailbox(maildir.MaildirMailbox):
        # Messages are bytes on the wire: the stored file is read as such.
        def getMessage(self, i):
            return open(self.list[i], "rb")

    @implementer(portal.IRealm)
    class Realm:
        def requestAvatar(self, avatarId, mind, *interfaces):
            user = avatarId.decode() if isinstance(avatarId, bytes) else avatarId
            folder = os.path.join(state, "pop3", user)
            mailbox = Mailbox(folder)
            return pop3.IMailbox, mailbox, lambda: None

    checker = checkers.InMemoryUsernamePasswordDatabaseDontUse()
    for user in POP3_USERS:
        checker.addUser(user.encode(), POP3_PASSWORD.encode())
        os.makedirs(os.path.join(state, "pop3"), exist_ok=True)
        if not os.path.isdir(os.path.join(state, "pop3", user)):
            maildir.initializeMaildir(os.path.join(state, "pop3", user))
    gate = portal.Portal(Realm(), [checker])

    class Factory(protocol.ServerFactory):
        def buildProtocol(self, addr):
            p = pop3.POP3()
            # A greeting without a time stamp: clients log in with USER and PASS.
            p.magic = b"POP3 server ready"
            p.portal = gate
            p.factory = self
            return p

    reactor.listenTCP(PORTS["pop3"], Factory(), interface=HOST)
    signal.signal(signal.SIGTERM, lambda *_: reactor.callFromThread(reactor.stop))
    reactor.run(installSignalHandlers=False)


def serve(state):
    controller = smtp_server(state)
    ftp_server(state)
    http_server(state)
    tcp_server(PORTS["flood"], Flood)
    tcp_server(PORTS["cut_http"], CutHttp)
    run_pop3(state)
    controller.stop()


def answers(port):
    try:
        with socket.create_connection((HOST, port), timeout=1):
            return True
    except OSError:
        return False


def start(state):
    os.makedirs(state, exist_ok=True)
    stop(state)
    log = open(os.path.join(state, "peers.log"), "w")
    process = subprocess.Popen([sys.executable, __file__, "serve", state], stdout=log, stderr=log,
                               start_new_session=True)
    with open(os.path.join(state, "peers.pid"), "w") as out:
        out.write(str(process.pid))
    deadline = time.monotonic() + START_TIMEOUT
    waiting = [p for name, p in PORTS.items() if name != "flood"]
    while waiting and time.monotonic() < deadline and process.poll() is None:
        waiting = [p for p in waiting if not answers(p)]
        time.sleep(0.1)
    if waiting:
        stop(state)
        sys.exit("peers did not answer on ports %s; see %s/peers.log" % (waiting, state))


def stop(state):
    pid_file = os.path.join(state, "peers.pid")
    if not os.path.exists(pid_file):
        return
    with open(pid_file) as f:
        pid = int(f.read())
    os.remove(pid_file)
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)
    os.kill(pid, signal.SIGKILL)


if __name__ == "__main__":
    {"start": start, "stop": stop, "serve": serve}[sys.argv[1]](sys.argv[2])
