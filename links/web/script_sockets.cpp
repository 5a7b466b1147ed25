#include "links/web/script_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "links/link_timeout.h"
#include "links/web/winsock_errors.h"

namespace kq::links {

namespace {

constexpr int kDefaultReceiveLength = 1501;
constexpr int kWinsockTimedOut = 10060;
constexpr int kWinsockWouldBlock = 10035;
constexpr int kWinsockAddressNotAvailable = 10049;

// Option bits of SetOption, tested in this order.
enum : int { kOptionNoDelay = 1, kOptionNonBlocking = 2, kOptionBroadcast = 4, kOptionKeepAlive = 8,
             kOptionKeepAliveToo = 16 };

int LastError() {
    return WinsockError(errno);
}

// The system's socket type for a configured type; an ICMP raw socket is tried as a datagram ICMP
// socket first, which needs no privilege where the system allows it.
int SystemSocketType(int socketType) {
    switch (socketType) {
    case 1: return SOCK_STREAM;
    case 2: return SOCK_DGRAM;
    case 3: return SOCK_RAW;
    default: return socketType;
    }
}

timeval Seconds(int seconds) {
    timeval value{};
    value.tv_sec = seconds;
    return value;
}

// The first IPv4 address of Name; 0 or the Winsock number of the failed lookup (11001 "Host not
// found" for a name that does not exist). A failed lookup ends the connect or send with that number
// rather than going on with the any-address 0.0.0.0: here 0.0.0.0 reaches this machine, so a
// mistyped host name would connect to, or send to, whatever listens on the port locally, and the
// script would see success; the lookup's own number also says what went wrong.
int ResolveHostAddress(const std::string& name, in_addr& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* answer = nullptr;
    const int result = getaddrinfo(name.c_str(), nullptr, &hints, &answer);
    if (result != 0) return WinsockLookupError(result);
    address = reinterpret_cast<const sockaddr_in*>(answer->ai_addr)->sin_addr;
    freeaddrinfo(answer);
    return 0;
}

// A call that ran into the link time-out on a blocking socket is a time-out, not a "would block".
int CallError(bool nonBlocking) {
    const int error = LastError();
    return error == kWinsockWouldBlock && !nonBlocking ? kWinsockTimedOut : error;
}

} // namespace

bool IsDottedAddress(const std::string& text) {
    const std::string parts = text + ".";
    int count = 0;
    std::size_t start = 0;
    for (std::size_t dot = parts.find('.'); dot != std::string::npos; dot = parts.find('.', start)) {
        const std::string part = parts.substr(start, dot - start);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return false;
        ++count;
        start = dot + 1;
    }
    return count == 4;
}

int MakeSocketAddress(const std::string& host, int port, sockaddr_in& address) {
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (host.empty()) {
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        return 0;
    }
    if (IsDottedAddress(host)) {
        address.sin_addr.s_addr = inet_addr(host.c_str());
        return 0;
    }
    return ResolveHostAddress(host, address.sin_addr);
}

int TSocketCore::CreateHandle() {
    const int type = SystemSocketType(Config_.SocketType);
    Handle_ = -1;
    ConnectFailed_ = false;
    if (type == SOCK_RAW && Config_.Protocol == IPPROTO_ICMP)
        Handle_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (Handle_ < 0) Handle_ = socket(AF_INET, type | SOCK_CLOEXEC, Config_.Protocol);
    if (Handle_ < 0) return LastError();
    NonBlocking_ = false;
    // A silent peer never holds the program for good.
    const timeval timeout = Seconds(LinkTimeoutSeconds());
    setsockopt(Handle_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(Handle_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    return 0;
}

void TSocketCore::Close() {
    if (Handle_ < 0) return;
    Config_ = TSockConfig{};
    close(Handle_);
    Handle_ = -1;
}

int TSocketCore::SetProtocol(int kind) {
    Close();
    if (kind > 3 || kind < 0) return kSocketBadProtocol;
    // Kind 1 TCP, 2 UDP, 3 ICMP: (socket type, protocol); kind 0 keeps both as they stand.
    static constexpr std::pair<int, int> kKinds[] = {{0, 0}, {1, IPPROTO_TCP}, {2, IPPROTO_UDP}, {3, IPPROTO_ICMP}};
    if (kind != 0) std::tie(Config_.SocketType, Config_.Protocol) = kKinds[kind];
    return CreateHandle();
}

int TSocketCore::SetIntOption(int level, int name, int value) {
    return setsockopt(Handle_, level, name, &value, sizeof value) == 0 ? 0 : LastError();
}

int TSocketCore::SetOption(int flags, std::uint8_t value, bool remember) {
    if ((flags & kOptionNoDelay) != 0 && Config_.Protocol != IPPROTO_TCP) return kSocketNotTcp;
    int result = 0;
    auto apply = [&result](int code) {
        if (code != 0) result = code;
    };
    if ((flags & kOptionNoDelay) != 0) apply(SetIntOption(IPPROTO_TCP, TCP_NODELAY, value));
    if ((flags & kOptionNonBlocking) != 0) {
        int on = value;
        if (ioctl(Handle_, FIONBIO, &on) == 0)
            NonBlocking_ = value != 0;
        else
            apply(LastError());
    }
    if ((flags & kOptionBroadcast) != 0) apply(SetIntOption(SOL_SOCKET, SO_BROADCAST, value));
    if ((flags & kOptionKeepAlive) != 0) apply(SetIntOption(SOL_SOCKET, SO_KEEPALIVE, value));
    if ((flags & kOptionKeepAliveToo) != 0) apply(SetIntOption(SOL_SOCKET, SO_KEEPALIVE, value));
    if (remember) Config_.Options.emplace_back(flags, value);
    return result;
}

int TSocketCore::SetReceiveBufferSize(int size) {
    if (size == 0) return 0;
    Config_.ReceiveBufferSize = size;
    return SetIntOption(SOL_SOCKET, SO_RCVBUF, size);
}

int TSocketCore::SetSendBufferSize(int size) {
    if (size == 0) return 0;
    Config_.SendBufferSize = size;
    return SetIntOption(SOL_SOCKET, SO_SNDBUF, size);
}

int TSocketCore::Disconnect() {
    if (Handle_ >= 0) close(Handle_);
    Handle_ = -1;
    return 0;
}

int TSocketCore::Recreate() {
    const TSockConfig config = Config_;
    Close();
    Config_ = config;
    if (int error = CreateHandle()) return error;
    for (const auto& [flags, value] : config.Options)
        if (int error = SetOption(flags, value, false)) return error;
    if (config.ReceiveBufferSize != 0)
        if (int error = SetIntOption(SOL_SOCKET, SO_RCVBUF, config.ReceiveBufferSize)) return error;
    if (config.SendBufferSize != 0)
        if (int error = SetIntOption(SOL_SOCKET, SO_SNDBUF, config.SendBufferSize)) return error;
    return 0;
}

// A blocking connect waits at most the link time-out; a non-blocking one returns at once.
int TSocketCore::ConnectWithTimeout(const sockaddr_in& address) {
    const auto* target = reinterpret_cast<const sockaddr*>(&address);
    if (NonBlocking_) return connect(Handle_, target, sizeof address) == 0 ? 0 : LastError();
    const int flags = fcntl(Handle_, F_GETFL);
    fcntl(Handle_, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (connect(Handle_, target, sizeof address) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd wait{Handle_, POLLOUT, 0};
            const int ready = poll(&wait, 1, LinkTimeoutSeconds() * 1000);
            socklen_t length = sizeof error;
            if (ready <= 0)
                error = ETIMEDOUT;
            else
                getsockopt(Handle_, SOL_SOCKET, SO_ERROR, &error, &length);
        }
    }
    fcntl(Handle_, F_SETFL, flags);
    ConnectFailed_ = error != 0;
    return error == 0 ? 0 : WinsockError(error);
}

// A socket whose blocking connect failed is built again, as one without a handle is: the system
// keeps such a socket half-connecting, and its next connect would fail too (10053) whatever the peer.
int TSocketCore::Connect(const std::string& host, int port, int localPort) {
    if (Handle_ < 0 || ConnectFailed_) {
        if (int error = Recreate()) return error;
        BoundLocalPort_ = 0;
    }
    if (localPort != 0) {
        if (BoundLocalPort_ != 0)
            if (int error = Recreate()) return error;
        BoundLocalPort_ = localPort;
        SetIntOption(SOL_SOCKET, SO_REUSEADDR, 1);
        sockaddr_in local{};
        MakeSocketAddress("", localPort, local);
        if (bind(Handle_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return LastError();
    }
    // The any-address names no peer (the system would take it for this machine).
    if (host.empty()) return kWinsockAddressNotAvailable;
    sockaddr_in address{};
    if (int error = MakeSocketAddress(host, port, address)) return error;
    return ConnectWithTimeout(address);
}

// A blocking socket hands over the whole text, as a blocking Winsock send does, within the link
// time-out: a send that the time-out cuts short answers 10060. A non-blocking socket sends what the
// system takes at once.
int TSocketCore::SendOnConnection(const std::string& text) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(LinkTimeoutSeconds());
    std::size_t sent = 0;
    int flags = MSG_NOSIGNAL; // the first call waits as long as the socket's own time-out lets it
    for (;;) {
        const ssize_t count = send(Handle_, text.data() + sent, text.size() - sent, flags);
        if (count < 0) return CallError(NonBlocking_);
        sent += static_cast<std::size_t>(count);
        if (sent == text.size() || NonBlocking_) return 0;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd wait{Handle_, POLLOUT, 0};
        if (left <= 0 || poll(&wait, 1, static_cast<int>(std::min<long long>(left, INT_MAX))) <= 0)
            return kWinsockTimedOut;
        flags = MSG_NOSIGNAL | MSG_DONTWAIT;
    }
}

int TSocketCore::SendText(const std::string& text, const std::string& host, int port) {
    if (host.empty()) return SendOnConnection(text);
    if (Config_.SocketType != 2) return kSocketNotDatagram;
    sockaddr_in address{};
    if (int error = MakeSocketAddress(host, port, address)) return error;
    const auto* target = reinterpret_cast<const sockaddr*>(&address);
    return sendto(Handle_, text.data(), text.size(), MSG_NOSIGNAL, target, sizeof address) >= 0 ? 0 : LastError();
}

int TSocketCore::ReceiveText(std::string& text, int maxLength) {
    text.assign(static_cast<std::size_t>(maxLength > 0 ? maxLength : kDefaultReceiveLength), '\0');
    ssize_t received = 0;
    if (IsStream()) {
        received = recv(Handle_, text.data(), text.size(), 0);
    } else {
        LastSender_.sin_port = 0;
        socklen_t length = sizeof LastSender_;
        received = recvfrom(Handle_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&LastSender_), &length);
    }
    if (received < 0) {
        text.clear();
        return CallError(NonBlocking_);
    }
    text.resize(static_cast<std::size_t>(received));
    return 0;
}

std::string TSocketCore::LastSenderAddress() const {
    if (LastSender_.sin_port == 0) return "";
    char dotted[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &LastSender_.sin_addr, dotted, sizeof dotted) == nullptr) return "";
    return std::string(dotted) + ":" + std::to_string(ntohs(LastSender_.sin_port));
}

// A readable socket is looked at without taking the byte: waiting data counts as connected, a closed
// or broken connection does not.
bool TSocketCore::IsConnected(double timeoutSeconds) {
    if (Handle_ < 0) return false;
    pollfd wait{Handle_, POLLIN | POLLOUT, 0};
    const double whole = std::floor(std::max(timeoutSeconds, 0.0));
    const timespec timeout{static_cast<time_t>(whole), static_cast<long>((std::max(timeoutSeconds, 0.0) - whole) * 1e9)};
    const int ready = ppoll(&wait, 1, &timeout, nullptr);
    if (ready == 0) return false;
    if (ready < 0) {
        switch (LastError()) {
        case 10038: case 10050: case 10052: case 10053: case 10054: case 10057: case 10093: return false;
        default: return true;
        }
    }
    if ((wait.revents & POLLIN) == 0) return (wait.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    char byte = 0;
    return recv(Handle_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

} // namespace kq::links
