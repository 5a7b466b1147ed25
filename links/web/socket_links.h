#pragma once
// Socket servers that deliver what clients send to listening atoms, and the one posting client, on
// Qt's event loop. Everything runs on the main thread; received text reaches scripts only through
// Int031 (the socket message text), never spliced into script text.

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/services/link_services.h"
#include "kernel/atoms/atom_handles.h"

namespace kq::links {

class TSocketLinks : public QObject {
public:
    // Messages read the link defaults and write the socket message text of Links.
    explicit TSocketLinks(LinkServices& links);
    ~TSocketLinks() override;

    bool StartListen(TAtom* atom, const std::string& portText);
    bool StopListen(TAtom* atom);
    void SendToLastSender(TAtom* atom, const std::string& text);
    bool Post(const std::string& text, const std::string& host, const std::string& portText);
    void SetClientAtom(TAtom* atom) { ClientAtom_ = atom; }
    void OpenClient(const std::string& host, int port);
    // False when the text cannot be delivered.
    bool WriteClient(const std::string& text, const std::string* host, const int* port);
    void CloseClient();

private:
    struct TListenRecord {
        TAtomRef Atom;
        QTcpServer* Server = nullptr;
        QPointer<QTcpSocket> LastClient; // null once that connection closed
        int Port = 0;
    };

    QTcpServer* ServerOfPort(int port) const;
    void ForgetDestroyedAtoms();
    void RemoveRecords(const std::function<bool(const TListenRecord&)>& doomed);
    QTcpServer* OpenServer(int port);
    void AcceptClients(QTcpServer* server);
    void ServerClientRead(QTcpServer* server, QTcpSocket* connection);
    void ServerClientError(QAbstractSocket::SocketError error);
    void ClientSocketRead();
    std::unique_ptr<QTcpSocket> NewClient();
    void RetireClient();
    bool ClientConnected();
    bool WriteToClient(const std::string& text);
    static bool CloseDelivering(QTcpSocket& socket, int waitMs);
    void Reconnect(const std::string& host, int port);
    void DeliverMessage(TAtom* atom, const std::string& text);

    LinkServices& Links_;
    std::vector<TListenRecord> Records_;
    std::vector<std::unique_ptr<QTcpServer>> Servers_;
    // The posting client. A connection left for another host or port retires: it stays a child of this
    // object until what was posted on it has been written and it has closed.
    std::unique_ptr<QTcpSocket> Client_;
    std::string PostHost_;
    int PostPort_ = 0;
    TAtomRef ClientAtom_;
};

} // namespace kq::links
