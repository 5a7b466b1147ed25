#pragma once
// An RCX brick behind the infrared tower, emulated on the master of a pty: a thread that takes the
// 9-byte message packets the program sends, keeps them, and answers each as the brick's program is
// told to: with a reply packet carrying a value, with a broken piece of one, or not at all.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tests/links/serial/pty_peer.h"

namespace kq::links {

using TBytes = std::vector<std::uint8_t>;

// A packet of the brick's shape for Value: 55 FF 00 F7 08 v ~v (F7+v) ~(F7+v).
inline TBytes BrickPacket(std::uint8_t value) {
    const auto sum = static_cast<std::uint8_t>(0xF7 + value);
    return {0x55, 0xFF, 0x00, 0xF7, 0x08, value, static_cast<std::uint8_t>(~value), sum,
            static_cast<std::uint8_t>(~sum)};
}

class TRcxBrick {
public:
    // What the brick writes back for a received value; nothing for none.
    using TAnswer = std::function<TBytes(std::uint8_t value)>;

    explicit TRcxBrick(TAnswer answer) : Answer_(std::move(answer)), Thread_([this] { Run(); }) {}
    ~TRcxBrick() {
        Stop_ = true;
        Thread_.join();
    }
    TRcxBrick(const TRcxBrick&) = delete;
    TRcxBrick& operator=(const TRcxBrick&) = delete;

    static TBytes Echo(std::uint8_t value) { return BrickPacket(value); }
    static TBytes Silent(std::uint8_t) { return {}; }

    const std::string& TowerPath() const { return Line_.SlavePath(); }
    TPtyPeer& Line() { return Line_; }

    // The packets received so far.
    std::vector<TBytes> Packets() {
        const std::lock_guard lock(Mutex_);
        return Packets_;
    }

    // Waits until Count packets came; false when they do not in time.
    bool WaitPackets(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kPeerWait;
        while (Packets().size() < count)
            if (std::chrono::steady_clock::now() > deadline) return false;
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

private:
    void Run() {
        TBytes pending;
        while (!Stop_) {
            pollfd ready{Line_.Master(), POLLIN, 0};
            if (::poll(&ready, 1, 10) <= 0 || !(ready.revents & POLLIN)) continue;
            std::uint8_t buffer[256];
            const ssize_t got = ::read(Line_.Master(), buffer, sizeof buffer);
            if (got > 0) pending.insert(pending.end(), buffer, buffer + got);
            while (pending.size() >= 9) Take(pending);
        }
    }

    // One packet from the front of Pending; the answer is written before the packet counts as received,
    // so that a test that saw the packet finds the answer on the line.
    void Take(TBytes& pending) {
        const TBytes packet(pending.begin(), pending.begin() + 9);
        pending.erase(pending.begin(), pending.begin() + 9);
        const TBytes answer = Answer_(packet[5]);
        if (!answer.empty()) (void)::write(Line_.Master(), answer.data(), answer.size());
        const std::lock_guard lock(Mutex_);
        Packets_.push_back(packet);
    }

    TPtyPeer Line_;
    TAnswer Answer_;
    std::mutex Mutex_;
    std::vector<TBytes> Packets_;
    std::atomic<bool> Stop_ = false;
    std::thread Thread_; // last: it starts once everything it uses is there
};

} // namespace kq::links
