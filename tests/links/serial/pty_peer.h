#pragma once
// The other end of a serial line: a pseudo-terminal pair whose slave device the program opens by path,
// while the test reads, writes and inspects the line through the master. Every wait is bounded.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace kq::links {

constexpr std::chrono::seconds kPeerWait{5};

class TPtyPeer {
public:
    TPtyPeer() {
        char name[256] = {};
        if (::openpty(&Master_, &Slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        SlavePath_ = name;
        // The master never blocks: reads and writes wait through poll with a time limit.
        ::fcntl(Master_, F_SETFL, ::fcntl(Master_, F_GETFL) | O_NONBLOCK);
    }
    ~TPtyPeer() {
        CloseMaster();
        if (Slave_ >= 0) ::close(Slave_);
    }
    TPtyPeer(const TPtyPeer&) = delete;
    TPtyPeer& operator=(const TPtyPeer&) = delete;

    const std::string& SlavePath() const { return SlavePath_; }
    int Master() const { return Master_; }

    // The slave's line settings, as the program left them.
    termios SlaveAttributes() const {
        termios attributes{};
        ::tcgetattr(Master_, &attributes);
        return attributes;
    }

    void Send(const std::string& bytes) const {
        ASSERT_EQ(::write(Master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Exactly Count bytes from the line, or fewer when they do not come in time.
    std::string Receive(std::size_t count) const {
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + kPeerWait;
        while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{Master_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(Master_, buffer, std::min(sizeof buffer, count - received.size()));
            if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
        }
        return received;
    }

    // Nothing more arrives within a short look.
    bool LineIsQuiet() const {
        pollfd ready{Master_, POLLIN, 0};
        return ::poll(&ready, 1, 50) == 0;
    }

    // Waits until Count bytes sent by the peer wait on the slave side for the program to read.
    bool WaitDelivered(int count) const {
        const auto deadline = std::chrono::steady_clock::now() + kPeerWait;
        int waiting = 0;
        while (::ioctl(Slave_, FIONREAD, &waiting) == 0 && waiting < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return waiting >= count;
    }

    void CloseMaster() {
        if (Master_ >= 0) ::close(Master_);
        Master_ = -1;
    }

private:
    int Master_ = -1;
    int Slave_ = -1; // kept open, so that the line stays up between the program's opens; never read
    std::string SlavePath_;
};

} // namespace kq::links
