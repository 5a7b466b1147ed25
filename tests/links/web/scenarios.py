#!/usr/bin/python3
"""Runs kq on a script against the peers of peers.py and checks what the script and the peers saw.

    scenarios.py KQ STATE WORK NAME

KQ is the program, STATE the peers' folder, WORK a folder of this scenario's own (settings, files).
"""
import email
import json
import os
import random
import shutil
import socket
import subprocess
import sys
import threading
import time
from functools import partial

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402

KQ_TIMEOUT = 120
# How often a scenario asks the system for new free ports when something else took one first.
PORT_TRIES = 5


class Run:
    """One kq process; its output is read as it comes, so that a scenario can wait for a line."""
    def __init__(self, process):
        self.process = process
        self.output = b""
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for chunk in iter(lambda: self.process.stdout.read1(65536), b""):
            with self.changed:
                self.output += chunk
                self.changed.notify_all()

    def text(self):
        # Bytes as they came: the mail texts end lines with a line feed and a carriage return.
        with self.changed:
            return self.output.decode("utf-8", "replace")

    def wait_for(self, text, timeout=60):
        """The output once it holds Text (or once kq ended or the time ran out)."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while text.encode() not in self.output and self.process.poll() is None:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self.changed.wait(min(left, 0.1))
        return self.text()


class Scenario:
    def __init__(self, kq, state, work):
        self.kq, self.state, self.work = kq, state, work
        self.ports = peers.load_ports(state)
        self.env = {}  # more of kq's environment
        self.runs = []
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        self.settings({})

    def settings(self, internet):
        """The user's settings file, with the internet values that become the link defaults. Never
        while a kq runs on it: kq saves the file too, and a save can put back what it read before."""
        expect(all(run.process.poll() is not None for run in self.runs), "settings written while kq runs on them")
        folder = os.path.join(self.work, "config", "Brelmont Korvantile Velastro")
        os.makedirs(folder, exist_ok=True)
        values = {"Link Timeout": "10"}
        values.update(internet)
        with open(os.path.join(folder, "Korvantile Velastro 6.0.ini"), "w") as out:
            # QSettings writes a blank inside a key as %20.
            out.write("[Internet]\n" + "".join("%s=%s\n" % (key.replace(" ", "%20"), value)
                                                for key, value in values.items()))

    def path(self, name):
        return os.path.join(self.work, name)

    def start(self, script):
        """Starts kq on Script (its lines)."""
        app = self.path("scenario%d.app" % random.randrange(1 << 30))
        with open(app, "w") as out:
            out.write(script)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                   ASAN_OPTIONS="intercept_tls_get_addr=0", ALSOFT_DRIVERS="null")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(self.env)
        process = subprocess.Popen([self.kq, app, self.work], env=env, cwd=self.work, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        run = Run(process)
        self.runs.append(run)
        return run

    def stop_all(self):
        """No kq of this scenario outlives it, whatever failed."""
        for run in self.runs:
            if run.process.poll() is None:
                run.process.kill()
                run.process.wait()

    def finish(self, run, status=0):
        """Status: what kq ends with; 1 for a script that reports errors on purpose."""
        try:
            run.process.wait(timeout=KQ_TIMEOUT)
        except subprocess.TimeoutExpired:
            run.process.kill()
            run.process.wait()
            run.reader.join()
            fail("kq did not end within %d s:\n%s" % (KQ_TIMEOUT, run.text()))
        run.reader.join()
        output = run.text()
        print(output)
        if run.process.returncode != status:
            fail("kq ended with %d" % run.process.returncode)
        return output

    def run(self, script, status=0):
        return self.finish(self.start(script), status)


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def expect_lines(output, lines):
    for line in lines:
        if line not in output:
            fail("missing from the output: %r" % line)


def expect(condition, message):
    if not condition:
        fail(message)


def free_ports(count, kind=socket.SOCK_STREAM):
    """Count distinct ports of 127.0.0.1 that the system has free now."""
    holders = [socket.socket(socket.AF_INET, kind) for _ in range(count)]
    try:
        for holder in holders:
            holder.bind((peers.HOST, 0))
        return [holder.getsockname()[1] for holder in holders]
    finally:
        for holder in holders:
            holder.close()


def on_free_ports(count, attempt, kind=socket.SOCK_STREAM):
    """Runs Attempt with free ports for kq to take. Between choosing a port and kq taking it another
    program may take it: the attempt then answers False and runs again with new ports."""
    for _ in range(PORT_TRIES):
        if attempt(*free_ports(count, kind)):
            return
    fail("kq found no free port in %d tries" % PORT_TRIES)


def took(output, label):
    """The milliseconds that the trace line "<label> took <n>" gives."""
    return int(output.split(label + " took ")[1].split()[0])


# --- scripts ---------------------------------------------------------------------------------------

ATOM = """Dim([lib], vbAtom, CreateLibrary);
Dim([model], vbAtom, CreateModel);
Dim([%s], vbAtom, CreateAtomCopy(lib, model, [%s], 1));
"""


def traced(label, expression):
    return "Trace(Concat([%s ], %s));\n" % (label, expression)


def number(expression):
    return "String(%s, 0, 0)" % expression


# --- mail ------------------------------------------------------------------------------------------

def mail_send(s):
    """Two recipients in To, Cc, Bcc and two attachments (a third one missing); host, port and sender
    address from the settings."""
    s.settings({"Mail Out Host": "127.0.0.1", "Mail Out Port": str(s.ports["smtp"]),
                "Email": "send-test@example.invalid"})
    binary = bytes(range(256)) * 40
    with open(s.path("parts.bin"), "wb") as out:
        out.write(binary)
    with open(s.path("notes.txt"), "w") as out:
        out.write("second attachment\n")
    output = s.run(traced("sent", number(
        "MailSend([Model Runner], [one@example.invalid;two@example.invalid], [Daily figures], "
        "[Line one], [%s;%s;%s], [hidden@example.invalid], [copy@example.invalid])"
        % (s.path("parts.bin"), s.path("notes.txt"), s.path("missing.txt"))))
        + "Exit;\n")
    expect_lines(output, ["sent 1"])
    with open(os.path.join(s.state, "smtp", "send-test.json")) as f:
        got = json.load(f)
    expect(sorted(got["rcpt"]) == sorted(["one@example.invalid", "two@example.invalid", "copy@example.invalid",
                                          "hidden@example.invalid"]), "recipients: %s" % got["rcpt"])
    message = email.message_from_string(got["data"])
    expect(message["Subject"] == "Daily figures", "subject: %s" % message["Subject"])
    expect("Model Runner" in message["From"] and "send-test@example.invalid" in message["From"], message["From"])
    expect("copy@example.invalid" in message["Cc"], "Cc: %s" % message["Cc"])
    expect(message["Bcc"] is None and "hidden@" not in got["data"], "Bcc stands in the message")
    names = [part.get_filename() for part in message.walk() if part.get_filename()]
    expect(names == ["parts.bin", "notes.txt"], "attachments: %s" % names)
    bodies = {part.get_filename(): part.get_payload(decode=True) for part in message.walk()}
    expect(bodies["parts.bin"] == binary, "the binary attachment changed on the way")
    texts = [part.get_payload(decode=True) for part in message.walk() if part.get_content_type() == "text/plain"
             and not part.get_filename()]
    expect(texts and texts[0].strip() == b"Line one", "body: %s" % texts)


def mail_refused(s):
    """A server that refuses the connection: both status lines, and 0. An address that holds a line
    break is refused before anything is sent: a recipient, a copy recipient and the sender."""
    injected = os.path.join(s.state, "smtp", "inject.json")
    if os.path.exists(injected):
        os.remove(injected)
    output = s.run(traced("sent", number(
        "MailSend([Runner], [one@example.invalid], [S], [B], [], [], [], [127.0.0.1], [%d], [], "
        "[refused@example.invalid])" % s.ports["refused"])) + traced("badport", number(
        "MailSend([Runner], [one@example.invalid], [S], [B], [], [], [], [127.0.0.1], [abc])"))
        + "Dim([crlf], vbString, Concat(Char(13), Char(10)));\n"
        + "".join(traced(label, number(
            "MailSend([Runner], %s, [S], [B], [], [], %s, [127.0.0.1], [%d], [], %s)"
            % (to, cc, s.ports["smtp"], sender)))
            for label, to, cc, sender in [
                ("to", "Concat([ops@example.invalid], crlf, [RCPT TO:<evil@example.invalid>])", "[]",
                 "[inject@example.invalid]"),
                ("cc", "[ops@example.invalid]", "Concat([a@example.invalid], Char(10))", "[inject@example.invalid]"),
                ("from", "[ops@example.invalid]", "[]", "Concat([inject@example.invalid], crlf, [DATA])")])
        + "Exit;\n")
    expect_lines(output, ["Mail: Error connecting to smtp server", "Mail: Error sending message", "sent 0",
                          "Mail: Error", "badport 0", "to 0", "cc 0", "from 0",
                          'Mail: The address "ops@example.invalid??RCPT TO:<evil@example.invalid>" holds a control '
                          'character and is refused'])
    expect(not os.path.exists(injected), "a refused address was sent")


MESSAGE_PLAIN = """From: Alice Example <alice@example.invalid>
To: modeller@example.invalid
Subject: Plain news
Message-ID: <plain-1@example.invalid>

First line
Second line
"""

MESSAGE_ATTACHED = """From: "Bob Builder" <bob@example.invalid>
To: modeller@example.invalid
Subject: Two files
Message-ID: <attached-2@example.invalid>
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="cut-here"

--cut-here
Content-Type: text/plain; charset=utf-8

See the files.
--cut-here
Content-Type: application/octet-stream
Content-Disposition: attachment; filename="plan.dxf"
Content-Transfer-Encoding: base64

AAECAw==
--cut-here
Content-Type: text/csv; name="table.csv"
Content-Disposition: attachment; filename="table.csv"

a;b
--cut-here--
"""


def fill_mailbox(s, user, messages):
    box = os.path.join(s.state, "pop3", user)
    for sub in ("cur", "new", "tmp"):
        shutil.rmtree(os.path.join(box, sub), ignore_errors=True)
        os.makedirs(os.path.join(box, sub))
    for k, text in enumerate(messages):
        # The server sends each line end as CR LF itself.
        with open(os.path.join(box, "new", "%d.message" % (k + 1)), "w") as out:
            out.write(text)


def pop3_call(builtin, *params):
    return "%s(%s)" % (builtin, ", ".join(params))


def mailbox(s, user):
    return ["[127.0.0.1]", "[%d]" % s.ports["pop3"], "[%s]" % user, "[%s]" % peers.POP3_PASSWORD]


def mail_read(s):
    """Count, overview, read with and without the id, delete and count again."""
    fill_mailbox(s, "read", [MESSAGE_PLAIN, MESSAGE_ATTACHED])
    script = (traced("count", number(pop3_call("MailCount", *mailbox(s, "read"))))
              + traced("overview", pop3_call("MailSummary", "0", *mailbox(s, "read")))
              + traced("second", pop3_call("MailSummary", "2", *mailbox(s, "read")))
              + traced("read1", pop3_call("MailRead", "1", "0", *mailbox(s, "read")))
              + traced("read2", pop3_call("MailRead", "2", "1", *mailbox(s, "read")))
              + traced("delete", pop3_call("MailDelete", "1", *mailbox(s, "read")))
              + traced("after", number(pop3_call("MailCount", *mailbox(s, "read"))))
              + traced("delete7", pop3_call("MailDelete", "7", *mailbox(s, "read")))
              + "Exit;\n")
    output = s.run(script)
    expect_lines(output, ["count 2", "Mail: connecting", "Mail: Retrieval done",
                          "overview Mail Message Overview",
                          "Message 1 Subject: Plain news From: Alice Example Size: ",
                          "Message 2 Subject: Two files From: Bob Builder Size: ",
                          "second Message 2 Subject: Two files From: Bob Builder Size: ",
                          "read1 From       :Alice Example", "Subject    :Plain news", "First line", "Second line",
                          "read2 From       :Bob Builder", "See the files.", "Attachments:plan.dxf", "table.csv",
                          "ID         :<attached-2@example.invalid>",
                          "delete Message 1 deleted", "after 1",
                          "Mail: Error deleting mail", "delete7 Message 7 deleted"])
    expect("Message 1 Subject" not in output.split("second ")[1].split("\n")[0], "overview of 2 shows 1")


def mail_empty(s):
    """The overview of an empty mailbox is its header alone; a wrong password gives Error."""
    fill_mailbox(s, "empty", [])
    wrong = ["[127.0.0.1]", "[%d]" % s.ports["pop3"], "[empty]", "[not-the-password]"]
    output = s.run(traced("overview", "Concat([<], " + pop3_call("MailSummary", "0", *mailbox(s, "empty")) + ", [>])")
                   + traced("wrong", pop3_call("MailSummary", "0", *wrong))
                   + traced("flood", pop3_call("MailSummary", "0", "[127.0.0.1]", "[%d]" % s.ports["flood"],
                                               "[a]", "[b]"))
                   + traced("nohost", pop3_call("MailSummary", "0", "[mail.nohost.invalid]", "[110]", "[a]", "[b]"))
                   + "Exit;\n")
    expect_lines(output, ["overview <Mail Message Overview\n\r>", "wrong Error", "flood Error", "nohost Error",
                          "Mail: Error"])
    expect("not-the-password" not in output, "a password reached the trace")


def mail_password_on_demand(s):
    """kq asks the desktop's secret store for the mail password only when a mail link needs it: a run
    that reads no mail starts no secret service on the session bus; reading a mailbox with the
    password left out does."""
    bus = os.environ["KQ_WEB_SECRET_BUS"]
    asked = os.path.join(bus, "secret-service-started")
    if os.path.exists(asked):
        os.remove(asked)
    s.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=%s/bus.sock" % bus
    s.settings({"Mail In Host": "127.0.0.1", "Mail In Port": str(s.ports["pop3"]), "User ID": "count"})
    output = s.run(traced("mail", "[none]") + "Exit;\n")
    expect_lines(output, ["mail none"])
    expect(not os.path.exists(asked), "the start of kq asked the secret store")
    output = s.run(traced("summary", pop3_call("MailSummary", "0")) + "Exit;\n")
    expect_lines(output, ["Mail: connecting", "summary "])
    expect(os.path.exists(asked), "the mail link did not ask the secret store")


# --- FTP -------------------------------------------------------------------------------------------

def ftp_transfer(s):
    """A binary file goes up and comes back byte for byte; an unreachable host fails with its lines."""
    data = bytes(random.Random(7).randrange(256) for _ in range(300000))
    with open(s.path("local.bin"), "wb") as out:
        out.write(data)
    host = "[127.0.0.1:%d]" % s.ports["ftp"]
    login = "%s, [%s], [%s]" % (host, peers.FTP_USER, peers.FTP_PASSWORD)
    local, back = s.path("local.bin"), s.path("back.bin")
    output = s.run(traced("up", number("Upload(%s, [%s], [remote.bin])" % (login, local)))
                   + traced("down", number("Download(%s, [remote.bin], [%s])" % (login, back)))
                   + traced("missing", number("Download(%s, [no such file.bin], [%s])" % (login, back)))
                   + traced("nohost", number("Upload([ftp.nohost.invalid], [a], [b], [%s], [x.bin])" % local))
                   + traced("badlogin", number("Download(%s, [%s], [not-the-password], [remote.bin], [%s])"
                                               % (host, peers.FTP_USER, s.path("never.bin"))))
                   + "Exit;\n")
    expect_lines(output, ["FTP : Uploaded %s to remote.bin" % local, "up 1",
                          "FTP : Downloaded remote.bin to %s" % back, "down 1",
                          "missing 0", "FTP : Unable to connect to ftp.nohost.invalid (", "FTP : Error", "nohost 0",
                          "FTP : 127.0.0.1:%d refused the login (" % s.ports["ftp"], "badlogin 0"])
    expect("Unable to connect to 127.0.0.1" not in output, "a refused login reads as a failed connect")
    expect("not-the-password" not in output, "a password reached the trace")
    with open(os.path.join(s.state, "ftp", "remote.bin"), "rb") as f:
        expect(f.read() == data, "the uploaded file differs")
    with open(s.path("back.bin"), "rb") as f:
        expect(f.read() == data, "the downloaded file differs (or a failed download touched it)")
    expect(peers.FTP_PASSWORD not in output, "a password reached the trace")


# --- HTTP ------------------------------------------------------------------------------------------

def http_get(s):
    """A page to a file with its done script, a page run as script, and the failures with their error
    scripts: a missing page, an unresolvable host, a reply cut short."""
    www = os.path.join(s.state, "www")
    with open(os.path.join(www, "figures.txt"), "w") as out:
        out.write("12;34\n")
    with open(os.path.join(www, "hello.q7"), "w") as out:
        out.write("Trace([said by the page]);\n")
    base = "127.0.0.1:%d" % s.ports["http"]
    output = s.run(
        "GetHttp([%s/figures.txt], [%s], [Trace([done figures])], [Trace([error figures])]);\n"
        % (base, s.path("figures.txt"))
        + "GetHttp([http://%s/hello.q7], [], [Trace([done page])]);\n" % base
        + "GetHttp([%s/missing.txt], [%s], [Trace([done missing])], [Trace([error missing])]);\n"
        % (base, s.path("missing.txt"))
        + "GetHttp([www.nohost.invalid/x], [%s], [], [Trace([error nohost])]);\n" % s.path("nohost.txt")
        + "GetHttp([127.0.0.1:%d/cut], [%s], [], [Trace([error cut])]);\n" % (s.ports["cut_http"], s.path("cut.txt"))
        + "Exit;\n")
    expect_lines(output, ["done figures", "said by the page", "done page", "error missing", "error nohost",
                          "error cut", "HTTP : Unable to get the requested page http://%s/missing.txt (" % base])
    expect("404" in output.split("/missing.txt (")[1].split("\n")[0], "the status of a missing page is not said")
    expect("error figures" not in output and "done missing" not in output, "wrong script ran")
    with open(s.path("figures.txt")) as f:
        expect(f.read() == "12;34\n", "figures.txt differs")
    expect(os.path.getsize(s.path("missing.txt")) == 0, "a missing page left text in the file")


# --- time-out --------------------------------------------------------------------------------------

def timed(label, statement):
    """Statement, then the trace line "<label> took <milliseconds>"."""
    return "t0 := GetTickCount;\n" + statement + traced(label + " took", number("GetTickCount - t0"))


def link_timeout(s):
    """Peers that answer 2 bytes a second hold no exchange beyond the link time-out (2 s here): an
    HTTP download, an FTP download, a mailbox overview and a mail sent each end within 3 s with the
    link's error, and a line says that the time-out ended them."""
    s.settings({"Link Timeout": "2"})
    login = "[127.0.0.1:%d], [%s], [%s]" % (s.ports["trickle_ftp"], peers.FTP_USER, peers.FTP_PASSWORD)
    output = s.run(
        "Dim([t0], vbValue, 0);\n"
        + timed("http", "GetHttp([127.0.0.1:%d/page.txt], [%s], [Trace([done slow])], [Trace([error slow])]);\n"
                % (s.ports["trickle_http"], s.path("page.txt")))
        + timed("ftp", traced("down", number("Download(%s, [%s], [%s])" % (login, peers.TRICKLE_FILE,
                                                                              s.path("slow.bin")))))
        + timed("pop3", traced("summary", pop3_call("MailSummary", "0", "[127.0.0.1]",
                                                    "[%d]" % s.ports["trickle_pop3"], "[a]", "[b]")))
        + timed("smtp", traced("sent", number(
            "MailSend([Runner], [one@example.invalid], [S], [B], [], [], [], [127.0.0.1], [%d], [], "
            "[slow@example.invalid])" % s.ports["trickle_smtp"])))
        + "Exit;\n")
    expect_lines(output, ["error slow", "HTTP : Unable to get the requested page", "FTP : Error", "down 0",
                          "summary Error", "Mail: Error", "Mail: Error sending message", "sent 0"])
    expect("done slow" not in output, "a page cut by the time-out counted as done")
    for label in ("http", "ftp", "pop3", "smtp"):
        expect(took(output, label) <= 3000, "%s took %d ms" % (label, took(output, label)))
    expect(output.count("ended by the link time-out of 2 s") == 4, "not every exchange said why it ended")
    expect(os.path.getsize(s.path("page.txt")) == 0, "part of a page was kept")
    expect(not os.path.exists(s.path("slow.bin")), "part of a download was kept")


# --- sockets ---------------------------------------------------------------------------------------

def script_sockets(s):
    """TCP and UDP script sockets: send, receive, a closed peer, a refused port, an unresolvable host
    and a peer that floods without a line end. The two UDP sockets take ports of their own."""
    with open(os.path.join(s.state, "www", "sockets.txt"), "w") as out:
        out.write("served to the script sockets\n")
    on_free_ports(2, partial(script_sockets_on, s), socket.SOCK_DGRAM)


def script_sockets_on(s, port1, port2):
    http = s.ports["http"]
    output = s.run(
        "Dim([t], vbValue, CreateSocket);\n"
        + traced("connect", number("ConnectSocket(t, [127.0.0.1], %d)" % http))
        + traced("send", number("SocketSend(t, Concat([GET /sockets.txt HTTP/1.0], Char(13), Char(10), Char(13), "
                                "Char(10)))"))
        + traced("recv", "SocketRecv(t)")
        + "SocketRecv(t);\nSocketRecv(t);\n"  # the body, when it came apart from the head, and the close
        + traced("alive", number("SocketIsConnected(t, 2)"))
        + "DisconnectSocket(t);\n"
        + traced("again", number("ConnectSocket(t, [127.0.0.1], [%d])" % http))
        + "Dim([u1], vbValue, CreateSocket(1, 2));\nDim([u2], vbValue, CreateSocket(1, 2));\n"
        + traced("bind1", number("ConnectSocket(u1, [127.0.0.1], %d, %d)" % (port2, port1)))
        + traced("bind2", number("ConnectSocket(u2, [127.0.0.1], %d, %d)" % (port1, port2)))
        + traced("udpsend", number("SocketSend(u1, [ping])"))
        + traced("udprecv", "SocketRecv(u2)")
        + traced("from", "SocketRecvFrom(u2)")
        + traced("sendto", number("SocketSend(u2, [pong], [127.0.0.1], %d)" % port1))
        + traced("udprecv2", "SocketRecv(u1)")
        + traced("tcpsendto", number("SocketSend(t, [x], [127.0.0.1], %d)" % port1) + ", [ ], " + number("SocketError"))
        + "Dim([r], vbValue, CreateSocket);\n"
        + traced("refused", number("ConnectSocket(r, [127.0.0.1], %d)" % s.ports["refused"]) + ", [ ], "
                 + number("SocketError"))
        + traced("text", "TranslateSocketError")
        + traced("nohost", number("ConnectSocket(r, [sock.nohost.invalid], 80)") + ", [ ], " + number("SocketError"))
        + traced("badport", number("ConnectSocket(r, [127.0.0.1], [abc])"))
        + "Dim([f], vbValue, CreateSocket);\n"
        + traced("flood", number("ConnectSocket(f, [127.0.0.1], %d)" % s.ports["flood"]))
        + traced("floodrecv", number("StringLength(SocketRecv(f, 100000))"))
        + traced("badproto", number("CreateSocket(1, 4)") + ", [ ], " + number("SocketError"))
        + traced("udpnodelay", number("SetSocketOpt(u1, 1, 1)") + ", [ ], " + number("SocketError"))
        + "FreeSocket(t);\n"
        + traced("reuse", number("CreateSocket"))
        + "Dim([v], vbValue, CreateSocket(0));\n"
        + traced("server", number("SocketSend(v, [x])"))
        + traced("invalid", number("SocketRecv(99)"))
        + "Exit;\n", status=1)  # the errors it reports on purpose
    if "bind1 -1" in output or "bind2 -1" in output:
        return False  # another program took a port first
    expect_lines(output, ["connect 0", "send 0", "recv HTTP/1.0 200 OK", "alive 0", "again 0",
                          "bind1 0", "bind2 0", "udpsend 0", "udprecv ping", "from 127.0.0.1:%d" % port1, "sendto 0",
                          "udprecv2 pong", "tcpsendto -1 11033",
                          "refused -1 10061", "text WSAGetLastError(): [10061] Connection refused",
                          "nohost -1 11001", "ConnectSocket: Specified invalid in port number.", "badport -1",
                          "flood 0", "floodrecv ", "badproto -1 11032", "udpnodelay -1 11034", "reuse 0",
                          "SocketSend: The selected index (5) is no client side socket.", "server -1",
                          "Socket index not valid!", "invalid -1"])
    received = int(output.split("floodrecv ")[1].split()[0])
    expect(0 < received <= 100000, "flood receive gave %d bytes" % received)
    return True


def socket_after_refusal(s):
    """A script socket refused by a port connects to it on the next try, once an atom listens there."""
    on_free_ports(1, partial(socket_after_refusal_on, s))


def socket_after_refusal_on(s, port):
    output = s.run(
        ATOM % ("ear", "Ear")
        + "Dim([r], vbValue, CreateSocket);\n"
        + traced("refused", number("ConnectSocket(r, [127.0.0.1], %d)" % port) + ", [ ], " + number("SocketError"))
        + traced("listen", number("SocketStartListen(ear, %d)" % port))
        + traced("second", number("ConnectSocket(r, [127.0.0.1], %d)" % port) + ", [ ], " + number("SocketError"))
        + traced("alive", number("SocketIsConnected(r, 2)"))
        + "Exit;\n")
    if "listen 0" in output or "refused -1 10061" not in output:
        return False  # another program took the port first
    expect_lines(output, ["listen 1", "second 0 0", "alive 1"])
    return True


def start_listening(s, script, port):
    """Starts kq on Script, whose trace "listen" says whether its atom listens on Port; None when
    another program took the port first."""
    listener = s.start(script)
    heard = listener.wait_for("listen ")
    if "listen 0" in heard:
        listener.process.kill()
        listener.process.wait()
        return None
    expect("listen 1" in heard, "kq did not say whether it listens:\n" + heard)
    return listener


def listen_and_post(s, where=None):
    """Two kq processes: one atom listens, the other posts and gets the answer of SendToLastSender."""
    on_free_ports(1, partial(listen_and_post_on, s, where))


def listen_and_post_on(s, where, port):
    if where is None:
        where = "[127.0.0.1], [%d]" % port
    else:
        # Before any kq starts: a kq saves the settings file it runs on soon after its first script
        # (it adds the default appearance scheme), under QSettings' lock, which this write does not
        # take. A save that read the file just before this write put the old file back, and the
        # poster then posted to the default host and port.
        s.settings({"Socket Out Host": "127.0.0.1", "Socket Out Port": str(port)})
    listener = start_listening(s, ATOM % ("ear", "Ear")
                               + "Set(OnMessage(ear), [Do(Trace(Concat([got ], Int031)), "
                               "SendToLastSender(c, Concat([echo ], Int031)), Exit)]);\n"
                               + traced("listen", number("SocketStartListen(ear, %d)" % port)), port)
    if listener is None:
        return False
    poster = s.run(ATOM % ("mouth", "Mouth")
                   + "Set(OnMessage(mouth), [Do(Trace(Concat([reply ], Int031)), Exit)]);\n"
                   + "SocketLinkAtom(mouth);\n"
                   + traced("post", number("SocketPost([hello], %s)" % where)))
    heard = s.finish(listener)
    expect_lines(heard, ["listen 1", "Socket server listening", "got hello"])
    expect_lines(poster, ["post 1", "reply echo hello"])
    return True


def listen_while_script_runs(s):
    """A start script that waits for a message by handling the pending messages in a loop (bounded by
    its own clock) hears it then, and its Exit ends the run after that."""
    on_free_ports(1, partial(listen_while_script_runs_on, s))


def listen_while_script_runs_on(s, port):
    listener = start_listening(s, ATOM % ("ear", "Ear")
                               + "Dim([heard], vbValue, 0);\n"
                               + "Set(OnMessage(ear), [Do(Trace(Concat([got ], Int031)), heard := 1)]);\n"
                               + traced("listen", number("SocketStartListen(ear, %d)" % port))
                               + "Dim([since], vbValue, GetTickCount);\n"
                               + "LoopUntil(Or(heard, GetTickCount - since > 30000), Do(ProcessMessages, Sleep(10)));\n"
                               + traced("heard", number("heard"))
                               + "Exit;\n", port)
    if listener is None:
        return False
    with socket.create_connection(("127.0.0.1", port), timeout=60) as peer:
        peer.sendall(b"hello")
        heard = s.finish(listener)
    expect_lines(heard, ["listen 1", "got hello", "heard 1"])
    expect(heard.index("got hello") < heard.index("heard 1"), "the message came after the script's loop")
    return True


def listen_settings(s):
    """The post host and port come from the settings (SetLinkDefaults at start-up)."""
    listen_and_post(s, "[], []")


def listen_flood(s):
    """A peer sends 50 MB without a line end to a listening atom: it all arrives as messages, the
    program stays responsive and ends when told."""
    on_free_ports(1, partial(listen_flood_on, s))


def listen_flood_on(s, port):
    listener = start_listening(s, ATOM % ("ear", "Ear")
                               + "Dim([total], vbValue, 0);\n"
                               + "Set(OnMessage(ear), [Do(total := total + StringLength(Int031), "
                               "If(total >= %d, Do(Trace(Concat([total ], String(total, 0, 0))), Exit)))]);\n"
                               % peers.FLOOD_BYTES
                               + traced("listen", number("SocketStartListen(ear, %d)" % port)), port)
    if listener is None:
        return False
    with socket.create_connection(("127.0.0.1", port), timeout=60) as peer:
        chunk = b"z" * 65536
        try:
            for _ in range(peers.FLOOD_BYTES // len(chunk)):
                peer.sendall(chunk)
        except OSError:
            pass
    heard = s.finish(listener)
    expect_lines(heard, ["listen 1", "total %d" % peers.FLOOD_BYTES])
    return True


def listen_records(s):
    """Two atoms on one port both hear a message in the order they started; stopping one keeps the
    server, stopping both closes it; a message nobody listens to is reported."""
    on_free_ports(1, partial(listen_records_on, s))


def listen_records_on(s, port):
    listener = start_listening(s, ATOM % ("one", "One")
                               + "Dim([two], vbAtom, CreateAtomCopy(lib, model, [Two], 1));\n"
                               + "Dim([heard], vbValue, 0);\n"
                               + "Set(OnMessage(one), [Do(Trace(Concat([one got ], Int031)), heard := heard + 1)]);\n"
                               + "Set(OnMessage(two), [Do(Trace(Concat([two got ], Int031)), heard := heard + 1, "
                               "If(heard = 2, Do(SocketStopListen(one), SendToLastSender(two, [both]))), "
                               "If(heard = 3, Do(SocketStopListen(two), Trace([stopped]), Exit)))]);\n"
                               + traced("listen", number("SocketStartListen(one, %d)" % port))
                               + traced("listen2", number("SocketStartListen(two, [%d])" % port)), port)
    if listener is None:
        return False
    with socket.create_connection(("127.0.0.1", port), timeout=60) as peer:
        peer.sendall(b"abc")
        expect(peer.recv(10) == b"both", "no answer after two messages")
        peer.sendall(b"def")
        try:
            closed = peer.recv(10) == b""
        except ConnectionResetError:
            closed = True
        expect(closed, "the server stayed open after the last atom stopped")
    heard = s.finish(listener)
    expect_lines(heard, ["listen 1", "listen2 1", "one got abc\n", "two got abc", "two got def", "stopped"])
    expect(heard.index("one got abc") < heard.index("two got abc"), "order of delivery")
    expect("one got def" not in heard, "a stopped atom still heard")
    return True


def listen_after_destroy(s):
    """An atom that listens is destroyed: a message to its port is reported as heard by no atom, and
    the port closes."""
    on_free_ports(1, partial(listen_after_destroy_on, s))


def listen_after_destroy_on(s, port):
    listener = start_listening(s, ATOM % ("ear", "Ear")
                               + traced("listen", number("SocketStartListen(ear, %d)" % port))
                               + "DestroyAtom(ear);\n"
                               + traced("destroyed", "[yes]")
                               + "Dim([since], vbValue, GetTickCount);\n"
                               + "LoopUntil(GetTickCount - since > 8000, Do(ProcessMessages, Sleep(10)));\n"
                               + "Exit;\n", port)
    if listener is None:
        return False
    listener.wait_for("destroyed yes")
    with socket.create_connection(("127.0.0.1", port), timeout=60) as peer:
        peer.sendall(b"anyone?")
        heard = listener.wait_for("no atom listened to", timeout=30)
    expect("A socketmessage arrived that no atom listened to" in heard, "the message was not reported:\n" + heard)
    time.sleep(0.5)
    try:
        socket.create_connection(("127.0.0.1", port), timeout=5).close()
        still_open = True
    except OSError:
        still_open = False
    s.finish(listener)
    expect(not still_open, "the port of the destroyed atom stayed open")
    return True


class Collector:
    """A peer on a port of 127.0.0.1 that keeps what each connection sent, in the order it accepted them."""
    def __init__(self, listener):
        self.listener = listener
        self.texts = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.texts.append(b"")
            index = len(self.texts) - 1
            threading.Thread(target=self.collect, args=(connection, index), daemon=True).start()

    def collect(self, connection, index):
        with connection:
            connection.settimeout(60)
            for chunk in iter(lambda: connection.recv(4096), b""):
                self.texts[index] += chunk

    def received(self, count, timeout=30):
        """The texts of the first Count connections once each has closed (or the time ran out)."""
        deadline = time.monotonic() + timeout
        while len(self.texts) < count and time.monotonic() < deadline:
            time.sleep(0.05)
        self.listener.close()
        time.sleep(0.5)
        return [text.decode() for text in self.texts]


def posts_to_two_peers(s):
    """Posts to two peers in turn: the connection to one is reused while it stays the post's target and
    closes only once what was posted on it has reached that peer, also when kq ends right after."""
    listeners = []
    for _ in range(2):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind((peers.HOST, 0))
        listener.listen(8)
        listeners.append(listener)
    a, b = (Collector(listener) for listener in listeners)
    port_a, port_b = (listener.getsockname()[1] for listener in listeners)
    output = s.run("".join(traced("post%d" % n, number("SocketPost([%s], [127.0.0.1], %d)" % (text, port)))
                           for n, (text, port) in enumerate([("one", port_a), ("two", port_a), ("three", port_b),
                                                             ("four", port_a)], 1))
                   + "Exit;\n")
    expect_lines(output, ["post1 1", "post2 1", "post3 1", "post4 1"])
    expect("error" not in output, "a post reported an error:\n" + output)
    got_a, got_b = a.received(2), b.received(1)
    expect(got_a == ["onetwo", "four"], "the first peer got %r" % got_a)
    expect(got_b == ["three"], "the second peer got %r" % got_b)



def write_then_close(s):
    """The posting client opened, written at once (while its connection is still being made) and
    closed: the peer gets the texts before the close, each write answers its length. A text for a
    port that refuses the connection answers -1, and a post there 0."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind((peers.HOST, 0))
    listener.listen(8)
    peer = Collector(listener)
    port = listener.getsockname()[1]
    refused = s.ports["refused"]
    output = s.run("SocketOpenClient([127.0.0.1], %d);\n" % port
                   + traced("first", number("SocketWriteClient([hello])"))
                   + traced("second", number("SocketWriteClient([ world])"))
                   + "SocketCloseClient;\n"
                   + traced("closed", "[yes]")
                   + traced("refused", number("SocketWriteClient([lost], [127.0.0.1], %d)" % refused))
                   + "SocketCloseClient;\n"
                   + traced("post", number("SocketPost([lost], [127.0.0.1], %d)" % refused))
                   + "Exit;\n")
    expect_lines(output, ["first 5", "second 6", "closed yes", "Socket: connect error", "Socket: write error",
                          "refused -1", "post 0"])
    expect(peer.received(1) == ["hello world"], "the peer got %r" % peer.texts)

if __name__ == "__main__":
    kq, state, work, name = sys.argv[1:5]
    scenario = Scenario(kq, state, work)
    try:
        globals()[name](scenario)
    finally:
        scenario.stop_all()
    print("PASSED " + name)
