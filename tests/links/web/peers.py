#!/usr/bin/python3
"""The servers the web link tests talk to, all on 127.0.0.1, each on a free port that the system
gives it: SMTP (aiosmtpd), POP3 (twisted, one maildir per user), FTP (pyftpdlib), HTTP (http.server),
and misbehaving peers: one that floods 50 MB without a line end, one that cuts an HTTP reply short,
HTTP, POP3, SMTP and FTP servers that answer 2 bytes a second, and a port that refuses connections.
The serving process writes the ports it holds to STATE/ports.json once every one of them listens;
load_ports(STATE) reads them.

    peers.py start STATE   starts them in the background and returns once every port answers
    peers.py stop STATE    stops them
    peers.py serve STATE   runs them in the foreground (what start launches)
"""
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
POP3_PASSWORD = "pop-secret"
POP3_USERS = ["count", "summary", "read", "delete", "empty"]
FTP_USER, FTP_PASSWORD = "modeller", "ftp-secret"
FLOOD_BYTES = 50 * 1024 * 1024
START_TIMEOUT = 30
# The slow peers send a byte every half second, for at most a minute.
TRICKLE_BYTES_PER_SECOND = 2
TRICKLE_SECONDS = 60
TRICKLE_FILE = "slow.bin"
# Peers that a connection must not touch before a test does: the flood starts at once.
UNTOUCHED = {"flood", "refused"}


def ports_file(state):
    return os.path.join(state, "ports.json")


def load_ports(state):
    """The ports of the running peers by name."""
    with open(ports_file(state)) as f:
        return json.load(f)


def smtp_server(state):
    from aiosmtpd.controller import Controller

    class Store:
        async def handle_DATA(self, server, session, envelope):
            name = envelope.mail_from.split("@")[0] or "anonymous"
            with open(os.path.join(state, "smtp", name + ".json"), "w") as out:
                json.dump({"from": envelope.mail_from, "rcpt": envelope.rcpt_tos,
                           "data": envelope.content.decode("utf-8", "replace")}, out)
            return "250 OK"

    class OnSocket(Controller):
        """Serves on a socket bound beforehand, so that the port the system chose is known."""
        def __init__(self, handler, listener):
            super().__init__(handler, hostname=HOST, port=listener.getsockname()[1])
            self.listener = listener

        def _create_server(self):
            return self.loop.create_server(self._factory_invoker, sock=self.listener)

    os.makedirs(os.path.join(state, "smtp"), exist_ok=True)
    listener = socket.socket()
    listener.bind((HOST, 0))
    controller = OnSocket(Store(), listener)
    controller.start()
    return controller, controller.port


def ftp_server(home, dtp_handler=None):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.ioloop import IOLoop
    from pyftpdlib.servers import ThreadedFTPServer

    os.makedirs(home, exist_ok=True)
    authorizer = DummyAuthorizer()
    authorizer.add_user(FTP_USER, FTP_PASSWORD, home, perm="elradfmw")
    # Passive data connections take free ports of the system, as the control connection does.
    members = {"authorizer": authorizer}
    if dtp_handler is not None:
        members["dtp_handler"] = dtp_handler
    handler = type("Handler", (FTPHandler,), members)
    # Each server on an I/O loop of its own: two on pyftpdlib's shared one would close each other.
    server = ThreadedFTPServer((HOST, 0), handler, ioloop=IOLoop())
    port = server.address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return port


def trickle_ftp_server(state):
    """An FTP server whose downloads come 2 bytes a second."""
    from pyftpdlib.handlers import ThrottledDTPHandler

    home = os.path.join(state, "ftp_slow")
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, TRICKLE_FILE), "wb") as out:
        out.write(b"s" * (TRICKLE_BYTES_PER_SECOND * TRICKLE_SECONDS))
    slow = type("SlowData", (ThrottledDTPHandler,), {"write_limit": TRICKLE_BYTES_PER_SECOND})
    return ftp_server(home, slow)


def http_server(state):
    root = os.path.join(state, "www")
    os.makedirs(root, exist_ok=True)
    server = ThreadingHTTPServer((HOST, 0), partial(SimpleHTTPRequestHandler, directory=root))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def trickle(wfile):
    """Sends a byte every half second until the peer goes or a minute has passed."""
    deadline = time.monotonic() + TRICKLE_SECONDS
    try:
        while time.monotonic() < deadline:
            wfile.write(b"t")
            time.sleep(1 / TRICKLE_BYTES_PER_SECOND)
    except OSError:
        pass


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


class TrickleHttp(StreamRequestHandler):
    """Answers every request with a page that comes 2 bytes a second."""
    def handle(self):
        for line in self.rfile:
            if not line.strip():
                break
        self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n")
        trickle(self.wfile)


class TricklePop3(StreamRequestHandler):
    """Lets any user in and sends the message list 2 bytes a second."""
    def handle(self):
        self.wfile.write(b"+OK ready\r\n")
        for line in self.rfile:
            command = (line.split() or [b""])[0].upper()
            if command == b"LIST":
                self.wfile.write(b"+OK\r\n")
                trickle(self.wfile)
                return
            if command == b"CAPA":
                self.wfile.write(b"+OK\r\nUSER\r\n.\r\n")
            elif command in (b"USER", b"PASS", b"QUIT"):
                self.wfile.write(b"+OK\r\n")
            else:
                self.wfile.write(b"-ERR\r\n")


class TrickleSmtp(StreamRequestHandler):
    """Greets, and answers the sender of a mail 2 bytes a second."""
    def handle(self):
        self.wfile.write(b"220 ready\r\n")
        for line in self.rfile:
            command = (line.split() or [b""])[0].upper()
            if command == b"MAIL":
                self.wfile.write(b"250 ")
                trickle(self.wfile)
                return
            self.wfile.write(b"221 bye\r\n" if command == b"QUIT" else b"250 ready\r\n")


def tcp_server(handler):
    ThreadingTCPServer.daemon_threads = True
    server = ThreadingTCPServer((HOST, 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def refusing_port():
    """A port bound and never listened on: connections to it are refused while the peers run."""
    holder = socket.socket()
    holder.bind((HOST, 0))
    return holder, holder.getsockname()[1]


def pop3_server(state):
    """Listens with the POP3 server on twisted's reactor; reactor.run() serves it."""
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

    return reactor.listenTCP(0, Factory(), interface=HOST).getHost().port


def write_ports(state, ports):
    """Written whole or not at all: a reader never sees half of it."""
    partial_file = ports_file(state) + ".part"
    with open(partial_file, "w") as out:
        json.dump(ports, out)
    os.replace(partial_file, ports_file(state))


def serve(state):
    from twisted.internet import reactor

    controller, smtp = smtp_server(state)
    holder, refused = refusing_port()
    ports = {
        "smtp": smtp,
        "pop3": pop3_server(state),
        "ftp": ftp_server(os.path.join(state, "ftp")),
        "http": http_server(state),
        "flood": tcp_server(Flood),
        "cut_http": tcp_server(CutHttp),
        "trickle_http": tcp_server(TrickleHttp),
        "trickle_pop3": tcp_server(TricklePop3),
        "trickle_smtp": tcp_server(TrickleSmtp),
        "trickle_ftp": trickle_ftp_server(state),
        "refused": refused,
    }
    write_ports(state, ports)
    signal.signal(signal.SIGTERM, lambda *_: reactor.callFromThread(reactor.stop))
    reactor.run(installSignalHandlers=False)
    controller.stop()
    holder.close()


def answers(port):
    try:
        with socket.create_connection((HOST, port), timeout=1):
            return True
    except OSError:
        return False


def start(state):
    os.makedirs(state, exist_ok=True)
    stop(state)
    if os.path.exists(ports_file(state)):
        os.remove(ports_file(state))
    log = open(os.path.join(state, "peers.log"), "w")
    process = subprocess.Popen([sys.executable, __file__, "serve", state], stdout=log, stderr=log,
                               start_new_session=True)
    with open(os.path.join(state, "peers.pid"), "w") as out:
        out.write(str(process.pid))
    deadline = time.monotonic() + START_TIMEOUT
    waiting = ["ports.json"]
    while waiting and time.monotonic() < deadline and process.poll() is None:
        if os.path.exists(ports_file(state)):
            waiting = [name for name, port in load_ports(state).items() if name not in UNTOUCHED and not answers(port)]
        time.sleep(0.1)
    if waiting:
        stop(state)
        sys.exit("peers did not answer: %s; see %s/peers.log" % (waiting, state))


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
