#pragma once
// The link to an RCX brick through the infrared tower: a handshake of values the brick must echo,
// then single values sent as 9-byte message packets and the brick's 9-byte replies read back.

#include <array>
#include <cstdint>

#include "kernel/services/link_services.h"

namespace kq::links {

constexpr std::size_t kRcxPacketSize = 9;
using TRcxPacket = std::array<std::uint8_t, kRcxPacketSize>;

// 55 FF 00, the message opcode F7 and its complement, the value and its complement, the checksum
// (F7 + value) mod 256 and its complement.
TRcxPacket RcxMessagePacket(std::uint8_t value);

class TRcxLink : public RcxLink {
public:
    ~TRcxLink() override;

    bool RcxOpen(int count, TScriptNode* call) override;
    void RcxClose() override;
    bool RcxSendByte(std::uint8_t value) override;
    bool RcxReadByte(std::uint8_t& value) override;
    // Tries to read a reply every 10 ms until one comes or TimeoutMs have passed.
    bool RcxWaitReply(int timeoutMs, std::uint8_t& value);

private:
    bool Handshake(int count, TScriptNode* call);

    int Fd_ = -1; // the tower: open while linked and while the handshake runs
};

} // namespace kq::links
