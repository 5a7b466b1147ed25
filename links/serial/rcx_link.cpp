/*
 * Exchanges single byte values with an RCX brick, each wrapped in a packet of nine bytes. RcxOpen
 * drops any earlier link, opens the tower's device for itself and runs the handshake, in which
 * each value must be echoed before the next is sent; the link stays open only if all are. Fd_ is
 * the state the methods share: while it is -1, sending and reading just return false.
 */
#include "links/serial/rcx_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "links/serial/device_file.h"
#include "links/serial/port_devices.h"

namespace kq::links {

namespace {

constexpr std::uint8_t kMessageOpcode = 0xF7;
// Index of the plain value in a packet, after three header bytes, the opcode and its complement.
constexpr std::size_t kValueByte = 5;
constexpr int kHandshakeReplyMs = 1000;
constexpr int kReplyPollMs = 10;
// The tower takes a packet at once; a device that does not within this time counts as failed.
constexpr int kSendTimeoutMs = 1000;

} // namespace

TRcxPacket RcxMessagePacket(std::uint8_t value) {
    const auto complement = [](std::uint8_t byte) { return static_cast<std::uint8_t>(0xFF - byte); };
    // The sum wraps at 256. Value 0x05 gives FC, so the packet is 55 FF 00 F7 08 05 FA FC 03;
    // value 0x10 gives 0x107, kept as 07, with complement F8.
    const auto checksum = static_cast<std::uint8_t>(kMessageOpcode + value);
    return {0x55, 0xFF, 0x00, kMessageOpcode, complement(kMessageOpcode), value, complement(value), checksum,
            complement(checksum)};
}

TRcxLink::~TRcxLink() {
    RcxClose();
}

bool TRcxLink::RcxOpen(int count, TScriptNode* call) {
    RcxClose();
    // Write-through: each packet is on its way when the write returns.
    Fd_ = OpenExclusive(TowerDevice(Settings()), O_SYNC, false);
    if (Fd_ < 0) {
        Environment().ShowInformation("Could not create RCX link. Another program already connected?");
        return false;
    }
    MakeRaw(Fd_); // only when the tower is a terminal; the USB tower's device is none
    if (!Handshake(count, call)) {
        // A brick that fails the handshake must not leave the device locked against the next
        // attempt.
        CloseExclusive(Fd_);
        return false;
    }
    return true;
}

bool TRcxLink::Handshake(int count, TScriptNode* call) {
    // Parameters are evaluated one by one, just before their value is sent, so those after a
    // failure are not evaluated. A count of 0 passes without any exchange.
    for (int i = 1; i <= count; ++i) {
        std::string text;
        // Only the low 8 bits go out: 261 is sent, and expected back, as 5.
        const auto wanted = static_cast<std::uint8_t>(gInterpreter->EvalParamAsInteger(call, i, text));
        std::uint8_t reply = 0;
        RcxSendByte(wanted);
        if (!RcxWaitReply(kHandshakeReplyMs, reply)) {
            Environment().ShowInformation("Did not get reply from RCX, wanted '" + std::to_string(wanted) + "'");
            return false;
        }
        if (reply != wanted) {
            Environment().ShowInformation("Incorrect reply from RCX, wanted '" + std::to_string(wanted) + "' got '" +
                                          std::to_string(reply) + "'");
            return false;
        }
    }
    return true;
}

void TRcxLink::RcxClose() {
    CloseExclusive(Fd_);
}

bool TRcxLink::RcxSendByte(std::uint8_t value) {
    const TRcxPacket packet = RcxMessagePacket(value);
    return WriteWithin(Fd_, packet.data(), packet.size(), kSendTimeoutMs);
}

bool TRcxLink::RcxReadByte(std::uint8_t& value) {
    TRcxPacket reply{};
    // Only a read that delivers all nine bytes counts as a reply; otherwise value keeps what it
    // had. The descriptor does not block, so a silent brick makes this return at once.
    if (Fd_ < 0 || ::read(Fd_, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) return false;
    value = reply[kValueByte];
    return true;
}

bool TRcxLink::RcxWaitReply(int timeoutMs, std::uint8_t& value) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        // Sleeping first gives the brick time to answer, and the test at the end means even a
        // timeout of 0 gets one read. The 1000 ms of the handshake allow about 100 tries.
        std::this_thread::sleep_for(std::chrono::milliseconds(kReplyPollMs));
        if (RcxReadByte(value)) return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

} // namespace kq::links
