#pragma once
// The script sockets on POSIX sockets: blocking calls on the main thread, results as Winsock numbers.
// A socket keeps what built it (type, protocol, options in the order they were set, buffer sizes) so
// that a connect after a disconnect builds it again the same way. ICMP sockets are datagram ICMP
// sockets where the system allows them (net.ipv4.ping_group_range), raw sockets otherwise.

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/services/link_services.h"

namespace kq::links {

struct TSockConfig {
    int SocketType = 0; // 1 stream, 2 datagram, 3 raw
    int Protocol = 0;   // 6 TCP, 17 UDP, 1 ICMP
    int ReceiveBufferSize = 0;
    int SendBufferSize = 0;
    std::vector<std::pair<int, std::uint8_t>> Options; // (flags, value) in the order they were set
};

// The handle and its configuration, shared by the client and the server-side kinds.
class TSocketCore {
public:
    TSocketCore() = default;
    ~TSocketCore() { Close(); }
    TSocketCore(const TSocketCore&) = delete;
    TSocketCore& operator=(const TSocketCore&) = delete;

    int SetProtocol(int kind);
    int SetOption(int flags, std::uint8_t value, bool remember);
    int SetReceiveBufferSize(int size);
    int SetSendBufferSize(int size);
    int Disconnect();
    int SendText(const std::string& text, const std::string& host, int port);
    bool IsConnected(double timeoutSeconds);
    int Connect(const std::string& host, int port, int localPort);
    int ReceiveText(std::string& text, int maxLength);
    std::string LastSenderAddress() const;
    void Close();

    int Handle() const { return Handle_; }
    const TSockConfig& Config() const { return Config_; }

private:
    int CreateHandle();
    int Recreate();
    int SetIntOption(int level, int name, int value);
    int ConnectWithTimeout(const sockaddr_in& address);
    int SendOnConnection(const std::string& text);
    bool IsStream() const { return Config_.SocketType == 1; }

    int Handle_ = -1;
    TSockConfig Config_;
    bool NonBlocking_ = false;
    bool ConnectFailed_ = false; // the last blocking connect failed
    int BoundLocalPort_ = 0;
    sockaddr_in LastSender_{};
};

// The operations every script socket has, on a TSocketCore.
template <class TKind> class TPosixSocket : public TKind {
public:
    int Disconnect() override { return Core.Disconnect(); }
    bool IsConnected(double timeoutSeconds) override { return Core.IsConnected(timeoutSeconds); }
    int SendText(const std::string& text, const std::string& host, int port) override {
        return Core.SendText(text, host, port);
    }
    int SetOption(int bits, bool on, bool remember) override { return Core.SetOption(bits, on ? 1 : 0, remember); }
    int SetProtocol(int protocol) override { return Core.SetProtocol(protocol); }
    int SetReceiveBufferSize(int size) override { return Core.SetReceiveBufferSize(size); }
    int SetSendBufferSize(int size) override { return Core.SetSendBufferSize(size); }

    TSocketCore Core;
};

class TPosixClientSocket : public TPosixSocket<TClientSocket> {
public:
    int Connect(const std::string& host, int port, int localPort) override {
        return Core.Connect(host, port, localPort);
    }
    std::string LastSenderAddress() override { return Core.LastSenderAddress(); }
    int ReceiveText(std::string& text, int maxLength) override { return Core.ReceiveText(text, maxLength); }
};

// The server-side kind: options, buffer sizes and freeing only (the script functions refuse the rest).
using TPosixServerSocket = TPosixSocket<TServerSocket>;

// Four non-empty parts separated by ".", each a non-negative integer (no upper bound per part).
bool IsDottedAddress(const std::string& text);
// Address of Host and Port: the any-address for an empty host; 0 or a Winsock number.
int MakeSocketAddress(const std::string& host, int port, sockaddr_in& address);

} // namespace kq::links
