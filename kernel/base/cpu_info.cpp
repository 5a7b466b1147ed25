/*
 * Asks the processor for its CPUID leaves and decides from them whether it has the instructions
 * the program needs. ReadCPUIDLeaves collects the raw registers, TCPUInfo turns them into feature
 * bits, and ProcessorSupported tests those bits. As the test takes the leaves and the architecture
 * as arguments, it can be run on made-up values as well as on the real processor.
 */
#include "kernel/base/cpu_info.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include <cstring>

namespace kq {

namespace {

constexpr std::uint32_t kAmdMmxBit = 1u << 22;
// Has to stay the bit that HasMMX tests, since the constructor sets it on behalf of the extended
// bit.
constexpr std::uint32_t kMmxBit = 1u << 23;

#if defined(__i386__) || defined(__x86_64__)
constexpr bool kIsX86 = true;

std::string VendorOf(unsigned ebx, unsigned ecx, unsigned edx) {
    char vendor[12];
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    return std::string(vendor, 12);
}
#else
constexpr bool kIsX86 = false;
#endif

} // namespace

TCPUInfo::TCPUInfo(const TCPUIDLeaves& leaves) : MaxStandardLevel_(leaves.MaxStandardLevel), Vendor_(leaves.Vendor) {
    // Signature and features keep their zeros here, so every Has query answers false.
    if (MaxStandardLevel_ == 0) return;
    Signature_ = leaves.Signature;
    Features_ = leaves.Features;
    if (Vendor_ != "AuthenticAMD" || leaves.MaxExtendedLevel <= 0x80000000u) return;
    ExtendedFeatures_ = leaves.ExtendedFeatures;
    if ((ExtendedFeatures_ & kAmdMmxBit) != 0) Features_ |= kMmxBit;
}

std::optional<TCPUIDLeaves> ReadCPUIDLeaves() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return std::nullopt;
    TCPUIDLeaves leaves;
    leaves.MaxStandardLevel = eax;
    // Taken before the next query, which overwrites the same four registers.
    leaves.Vendor = VendorOf(ebx, ecx, edx);
    if (leaves.MaxStandardLevel != 0 && __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
        leaves.Signature = eax;
        leaves.Features = edx;
    }
    leaves.MaxExtendedLevel = __get_cpuid_max(0x80000000u, nullptr);
    if (leaves.MaxExtendedLevel > 0x80000000u && __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0)
        leaves.ExtendedFeatures = edx;
    return leaves;
#else
    return std::nullopt;
#endif
}

bool ProcessorSupported(const std::optional<TCPUIDLeaves>& leaves, bool isX86) {
    if (!isX86) return true;
    if (!leaves) return false;
    const TCPUInfo info(*leaves);
    return info.HasCMOV() && info.HasMMX();
}

bool ProcessorSupported() {
    return ProcessorSupported(ReadCPUIDLeaves(), kIsX86);
}

} // namespace kq
