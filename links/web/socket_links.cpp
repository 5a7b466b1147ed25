#include "links/web/socket_links.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/trace.h"
#include "links/link_timeout.h"

namespace kq::links {

namespace {

constexpr int kTextServerNotOpened = 2702;

void Trace(const std::string& text) {
    AddTraceLine(text, false);
}

// The port a text names, rounded; a text that is not a number gives 0.
int PortOfText(const std::string& text) {
    return static_cast<int>(std::lround(StrToFloatOrZero(text)));
}

struct TQtSocketError {
    QAbstractSocket::SocketError Error;
    int Winsock;
};

// The Winsock numbers that server socket errors are reported with.
constexpr TQtSocketError kQtSocketErrors[] = {
    {QAbstractSocket::ConnectionRefusedError, 10061}, {QAbstractSocket::RemoteHostClosedError, 10054},
    {QAbstractSocket::HostNotFoundError, 11001},      {QAbstractSocket::SocketAccessError, 10013},
    {QAbstractSocket::SocketResourceError, 10055},    {QAbstractSocket::SocketTimeoutError, 10060},
    {QAbstractSocket::DatagramTooLargeError, 10040},  {QAbstractSocket::NetworkError, 10050},
    {QAbstractSocket::AddressInUseError, 10048},      {QAbstractSocket::SocketAddressNotAvailableError, 10049},
    {QAbstractSocket::UnsupportedSocketOperationError, 10045},
};

int WinsockOfQtError(QAbstractSocket::SocketError error) {
    for (const TQtSocketError& row : kQtSocketErrors)
        if (row.Error == error) return row.Winsock;
    return 10022;
}

std::string ReadAllText(QTcpSocket& connection) {
    return connection.readAll().toStdString();
}

} // namespace

TSocketLinks::TSocketLinks(LinkServices& links) : Links_(links), Client_(NewClient()) {}

// What was posted reaches its peer also when the program ends right after the post: each client
// connection gets a bounded time to connect and write before it closes.
TSocketLinks::~TSocketLinks() {
    constexpr int kShutdownWaitMs = 3000;
    Client_->disconnect(this);
    for (QTcpSocket* socket : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
        socket->disconnect();
        CloseDelivering(*socket, kShutdownWaitMs);
    }
}

// A connection still being made is waited for; then what was written on it goes out before it
// closes, each within WaitMs. False when something written could not be delivered (the connection
// failed, or the peer took too long): the connection is then dropped.
bool TSocketLinks::CloseDelivering(QTcpSocket& socket, int waitMs) {
    if (socket.state() == QAbstractSocket::HostLookupState || socket.state() == QAbstractSocket::ConnectingState)
        socket.waitForConnected(waitMs);
    // A retired connection is closing already: it is still writing what was posted on it.
    if (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::ClosingState) {
        const bool nothingLost = socket.bytesToWrite() == 0;
        socket.abort();
        return nothingLost;
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(waitMs);
    const bool delivered = socket.state() == QAbstractSocket::UnconnectedState;
    if (!delivered) socket.abort();
    return delivered;
}

std::unique_ptr<QTcpSocket> TSocketLinks::NewClient() {
    auto client = std::make_unique<QTcpSocket>();
    QTcpSocket* socket = client.get();
    socket->setParent(this);
    auto connecting = std::make_shared<bool>(false);
    connect(socket, &QTcpSocket::stateChanged, socket, [connecting](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState) *connecting = true;
        if (state == QAbstractSocket::ConnectedState) *connecting = false;
    });
    connect(socket, &QTcpSocket::errorOccurred, socket, [connecting](QAbstractSocket::SocketError) {
        if (*connecting) Trace("Socket: connect error");
        *connecting = false;
    });
    connect(socket, &QTcpSocket::readyRead, this, &TSocketLinks::ClientSocketRead);
    return client;
}

// The connection is closed once what was posted on it has been written (Qt closes a connection still
// being opened once it stands and its data is out); aborting it would drop posts reported as sent.
void TSocketLinks::RetireClient() {
    QTcpSocket* retired = Client_.release();
    disconnect(retired, &QTcpSocket::readyRead, this, &TSocketLinks::ClientSocketRead);
    connect(retired, &QTcpSocket::disconnected, retired, &QObject::deleteLater);
    connect(retired, &QTcpSocket::errorOccurred, retired, &QObject::deleteLater);
    retired->disconnectFromHost();
    if (retired->state() == QAbstractSocket::UnconnectedState) retired->deleteLater();
    Client_ = NewClient();
}

QTcpServer* TSocketLinks::ServerOfPort(int port) const {
    for (const TListenRecord& record : Records_)
        if (record.Port == port) return record.Server;
    return nullptr;
}

QTcpServer* TSocketLinks::OpenServer(int port) {
    auto server = std::make_unique<QTcpServer>();
    // IPv4, as the script sockets.
    if (!server->listen(QHostAddress::AnyIPv4, static_cast<quint16>(port))) return nullptr;
    Trace("Socket server listening");
    AcceptClients(server.get());
    Servers_.push_back(std::move(server));
    return Servers_.back().get();
}

void TSocketLinks::AcceptClients(QTcpServer* server) {
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (QTcpSocket* connection = server->nextPendingConnection()) {
            connect(connection, &QTcpSocket::readyRead, this,
                    [this, server, connection] { ServerClientRead(server, connection); });
            connect(connection, &QTcpSocket::errorOccurred, this, &TSocketLinks::ServerClientError);
            connect(connection, &QTcpSocket::disconnected, connection, &QObject::deleteLater);
        }
    });
}

bool TSocketLinks::StartListen(TAtom* atom, const std::string& portText) {
    ForgetDestroyedAtoms();
    const int port = PortOfText(portText.empty() ? Links_.LinkDefaults().ListenPort : portText);
    QTcpServer* server = ServerOfPort(port);
    if (server == nullptr) server = OpenServer(port);
    if (server == nullptr) {
        Trace(GetLangText(kTextServerNotOpened));
        return false;
    }
    Records_.push_back({atom, server, nullptr, port});
    return true;
}

bool TSocketLinks::StopListen(TAtom* atom) {
    RemoveRecords([atom](const TListenRecord& record) { return record.Atom.Get() == atom; });
    ForgetDestroyedAtoms();
    return true;
}

// The records of atoms that have gone (destroyed, or gone with their model) go with them, and so does
// every server that no record uses any more: otherwise their messages would be counted as heard and
// their ports would stay open with no atom left to stop them.
void TSocketLinks::ForgetDestroyedAtoms() {
    RemoveRecords([](const TListenRecord& record) { return record.Atom.Get() == nullptr; });
}

// Removes the records that Doomed picks, from the last to the first, and closes each server of theirs
// that no remaining record uses.
void TSocketLinks::RemoveRecords(const std::function<bool(const TListenRecord&)>& doomed) {
    std::vector<QTcpServer*> noted;
    for (auto record = Records_.end(); record != Records_.begin();) {
        --record;
        if (!doomed(*record)) continue;
        noted.push_back(record->Server);
        record = Records_.erase(record);
    }
    for (QTcpServer* server : noted) {
        const bool used = std::any_of(Records_.begin(), Records_.end(),
                                      [server](const TListenRecord& r) { return r.Server == server; });
        if (used) continue;
        // Deleted later: a message script of one of its connections may be what stops listening.
        auto owned = std::find_if(Servers_.begin(), Servers_.end(),
                                  [server](const std::unique_ptr<QTcpServer>& s) { return s.get() == server; });
        if (owned == Servers_.end()) continue;
        server->close();
        owned->release()->deleteLater();
        Servers_.erase(owned);
    }
}

void TSocketLinks::DeliverMessage(TAtom* atom, const std::string& text) {
    Links_.SocketMessageText() = text;
    if (gInterpreter == nullptr || atom == nullptr) return;
    const std::string n = std::to_string(AtomHandle(atom));
    std::string result;
    gInterpreter->ExecuteText("sendmessagedirect(vtp(" + n + "), int031, vtp(" + n + "))", result);
}

void TSocketLinks::ServerClientRead(QTcpServer* server, QTcpSocket* connection) {
    const std::string text = ReadAllText(*connection);
    ForgetDestroyedAtoms();
    // A message script may stop listening: the atoms are noted before any script runs.
    std::vector<TAtomRef> atoms;
    for (TListenRecord& record : Records_) {
        if (record.Server != server) continue;
        record.LastClient = connection;
        atoms.push_back(record.Atom);
    }
    if (atoms.empty()) Trace("A socketmessage arrived that no atom listened to");
    for (const TAtomRef& atom : atoms)
        if (TAtom* live = atom.Get()) DeliverMessage(live, text);
}

void TSocketLinks::ServerClientError(QAbstractSocket::SocketError error) {
    const int code = WinsockOfQtError(error);
    if (code == 10053 || code == 10054) return;
    if (gInterpreter != nullptr) gInterpreter->ReportError("Error occurred on server socket, code: " + std::to_string(code));
}

void TSocketLinks::SendToLastSender(TAtom* atom, const std::string& text) {
    for (auto record = Records_.rbegin(); record != Records_.rend(); ++record) {
        if (record->Atom.Get() != atom || record->LastClient.isNull()) continue;
        QTcpSocket& client = *record->LastClient;
        if (client.state() != QAbstractSocket::ConnectedState ||
            client.write(text.data(), static_cast<qint64>(text.size())) < 0)
            Trace("Unable to send to last sender");
        else
            client.flush();
        return;
    }
}

void TSocketLinks::Reconnect(const std::string& host, int port) {
    if (Client_->state() != QAbstractSocket::UnconnectedState) RetireClient();
    PostHost_ = host;
    PostPort_ = port;
    Client_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
}

// A connection still being made is waited for (within the link time-out), so that a text written on
// it is delivered or known to fail; false when the client is not connected.
bool TSocketLinks::ClientConnected() {
    const QAbstractSocket::SocketState state = Client_->state();
    if (state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState) {
        if (!Client_->waitForConnected(LinkTimeoutSeconds() * 1000) &&
            Client_->state() != QAbstractSocket::UnconnectedState) {
            Trace("Socket: connect error");
            Client_->abort();
        }
    }
    return Client_->state() == QAbstractSocket::ConnectedState;
}

// Hands Text to the posting client's connection; false, with the status line, when it cannot be
// delivered.
bool TSocketLinks::WriteToClient(const std::string& text) {
    if (!ClientConnected() || Client_->write(text.data(), static_cast<qint64>(text.size())) < 0) {
        Trace("Socket: write error");
        return false;
    }
    Client_->flush();
    return true;
}

// A post that cannot be delivered (the connection is refused or cannot be made) answers false: the
// script would otherwise count as sent a text that reached no one.
bool TSocketLinks::Post(const std::string& text, const std::string& host, const std::string& portText) {
    const TLinkDefaults& defaults = Links_.LinkDefaults();
    const int port = PortOfText(portText.empty() ? defaults.PostPort : portText);
    const std::string& postHost = host.empty() ? defaults.PostHost : host;
    if (Client_->state() == QAbstractSocket::UnconnectedState || postHost != PostHost_ || port != PostPort_)
        Reconnect(postHost, port);
    return WriteToClient(text);
}

void TSocketLinks::ClientSocketRead() {
    const std::string text = ReadAllText(*Client_);
    if (TAtom* atom = ClientAtom_.Get()) DeliverMessage(atom, text);
}

void TSocketLinks::OpenClient(const std::string& host, int port) {
    Reconnect(host, port);
}

bool TSocketLinks::WriteClient(const std::string& text, const std::string* host, const int* port) {
    if (host != nullptr && (*host != PostHost_ || (port != nullptr && *port != PostPort_)))
        Reconnect(*host, port != nullptr ? *port : PostPort_);
    return WriteToClient(text);
}

// What was written goes out before the connection closes; a text that could not be delivered is
// reported.
void TSocketLinks::CloseClient() {
    if (!CloseDelivering(*Client_, LinkTimeoutSeconds() * 1000)) Trace("Socket: write error");
}

} // namespace kq::links
