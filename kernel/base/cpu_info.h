#pragma once
// What the processor says of itself through CPUID: the program needs the CMOV and MMX instructions.

#include <cstdint>
#include <optional>
#include <string>

namespace kq {

// The registers of the leaves that TCPUInfo is made from.
struct TCPUIDLeaves {
    std::uint32_t MaxStandardLevel = 0;  // EAX of leaf 0
    std::string Vendor;                  // EBX, EDX, ECX of leaf 0
    std::uint32_t Signature = 0;         // EAX of leaf 1
    std::uint32_t Features = 0;          // EDX of leaf 1
    std::uint32_t MaxExtendedLevel = 0;  // EAX of leaf 0x80000000
    std::uint32_t ExtendedFeatures = 0;  // EDX of leaf 0x80000001
};

class TCPUInfo {
public:
    // Leaf 1 counts only when leaf 0 reports it, the extended leaves only for "AuthenticAMD", where
    // bit 22 of the extended features also stands for MMX.
    explicit TCPUInfo(const TCPUIDLeaves& leaves);

    std::uint32_t GetMaxStandardLevel() const { return MaxStandardLevel_; }
    const std::string& GetVendor() const { return Vendor_; }
    std::uint32_t GetFeatures() const { return Features_; }
    std::uint8_t GetStepping() const { return Nibble(0); }
    std::uint8_t GetModel() const { return Nibble(4); }
    std::uint8_t GetFamily() const { return Nibble(8); }
    std::uint8_t GetProcessorType() const { return Nibble(12); }
    std::uint8_t GetExtendedModel() const { return Nibble(16); }
    std::uint8_t GetExtendedFamily() const { return Nibble(20); }
    bool HasMMX() const { return Bit(Features_, 23); }
    bool HasSSE() const { return Bit(Features_, 25); }
    bool HasSSE2() const { return Bit(Features_, 26); }
    bool Has3DNow() const { return Bit(ExtendedFeatures_, 31); }
    bool Has3DNowExt() const { return Bit(ExtendedFeatures_, 30); }
    bool HasCMOV() const { return Bit(Features_, 15); }

private:
    static bool Bit(std::uint32_t value, int bit) { return (value >> bit & 1) != 0; }
    std::uint8_t Nibble(int shift) const { return static_cast<std::uint8_t>(Signature_ >> shift & 0xF); }

    std::uint32_t MaxStandardLevel_;
    std::string Vendor_;
    std::uint32_t Signature_ = 0;
    std::uint32_t Features_ = 0;
    std::uint32_t ExtendedFeatures_ = 0;
};

// The leaves of this processor; none where the processor has no CPUID or is no x86.
std::optional<TCPUIDLeaves> ReadCPUIDLeaves();

// True when the processor has CMOV and MMX. An x86 without CPUID fails; other architectures pass,
// as the instructions are an x86 matter.
bool ProcessorSupported(const std::optional<TCPUIDLeaves>& leaves, bool isX86);
bool ProcessorSupported();

// The language text shown when the processor is not supported.
inline constexpr int kProcessorNotSupportedText = 9837;

} // namespace kq
