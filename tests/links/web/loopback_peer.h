#pragma once
// A TCP or UDP socket of a test bound to a free port of 127.0.0.1; a TCP one listens.

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kq::links {

class TPeer {
public:
    explicit TPeer(int type) : Handle_(socket(AF_INET, type, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(Handle_, reinterpret_cast<sockaddr*>(&address), sizeof address);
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
