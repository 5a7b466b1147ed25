#pragma once
// A TCP or UDP socket of a test bound to a free port of 127.0.0.1, or to the port asked for; a TCP
// one listens. Port() is 0 when the port asked for was taken.

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace kq::links {

class TPeer {
public:
    explicit TPeer(int type, int port = 0) : Handle_(socket(AF_INET, type, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (bind(Handle_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        socklen_t length = sizeof address;
        getsockname(Handle_, reinterpret_cast<sockaddr*>(&address), &length);
        Port_ = ntohs(address.sin_port);
        if (type == SOCK_STREAM) listen(Handle_, 4);
    }
    ~TPeer() { close(Handle_); }
    TPeer(const TPeer&) = delete;
    TPeer& operator=(const TPeer&) = delete;
    int Handle() const { return Handle_; }
    int Port() const { return Port_; }
    int Accept() { return accept(Handle_, nullptr, nullptr); }

private:
    int Handle_;
    int Port_ = 0;
};

} // namespace kq::links
