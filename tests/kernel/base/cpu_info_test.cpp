/*
 * Feeds hand-made CPUID register values to the decoder, so that the results do not depend on the
 * host. Leaves builds the record, TCPUInfo decodes it and ProcessorSupported judges it; its call
 * without arguments is the one that asks the machine running the tests.
 */
#include "kernel/base/cpu_info.h"

#include <gtest/gtest.h>

#include <optional>

#include "kernel/base/lang_texts.h"

namespace kq {
namespace {

constexpr std::uint32_t kCmov = 1u << 15, kMmx = 1u << 23;

// The signature 0x00A50F21, read from its lowest hex digit up, holds stepping 1, model 2, family
// F, type 0, extended model 5 and extended family 0A. Without extended bits the highest extended
// leaf is 0.
TCPUIDLeaves Leaves(const char* vendor, std::uint32_t features, std::uint32_t extended = 0) {
    return {1, vendor, 0x00A50F21, features, extended != 0 ? 0x80000008u : 0, extended};
}

TEST(CpuInfoTest, FeaturesAndSignatureAreDecoded) {
    const TCPUInfo info(Leaves("GenuineIntel", kCmov | kMmx | 1u << 25 | 1u << 26));
    EXPECT_TRUE(info.HasCMOV() && info.HasMMX() && info.HasSSE() && info.HasSSE2());
    EXPECT_FALSE(info.Has3DNow() || info.Has3DNowExt());
    EXPECT_EQ(info.GetStepping(), 1);
    EXPECT_EQ(info.GetModel(), 2);
    EXPECT_EQ(info.GetFamily(), 0xF);
    EXPECT_EQ(info.GetProcessorType(), 0);
    EXPECT_EQ(info.GetExtendedModel(), 5);
    EXPECT_EQ(info.GetExtendedFamily(), 0xA);
}

TEST(CpuInfoTest, OnlyAnAmdProcessorReadsTheExtendedFeatures) {
    const std::uint32_t extended = 1u << 22 | 1u << 31 | 1u << 30;
    const TCPUInfo amd(Leaves("AuthenticAMD", kCmov, extended));
    EXPECT_TRUE(amd.HasMMX()) << "bit 22 of the extended features stands for MMX";
    EXPECT_TRUE(amd.Has3DNow() && amd.Has3DNowExt());
    // kMmx is not set, so a true HasMMX could only come from bit 22 of the extended features.
    const TCPUInfo other(Leaves("GenuineIntel", kCmov, extended));
    EXPECT_FALSE(other.HasMMX() || other.Has3DNow());
    TCPUIDLeaves noLeaf1 = Leaves("GenuineIntel", kCmov | kMmx);
    // With 0 as the highest standard leaf the feature bits must be ignored, although they are set.
    noLeaf1.MaxStandardLevel = 0;
    EXPECT_FALSE(TCPUInfo(noLeaf1).HasCMOV());
}

TEST(CpuInfoTest, TheProgramNeedsCmovAndMmxOnX86Only) {
    // Absent leaves refuse an x86 machine but pass on any other, where CMOV and MMX are not asked
    // for.
    const struct {
        std::optional<TCPUIDLeaves> Leaves;
        bool IsX86, Supported;
    } cases[] = {
        {Leaves("GenuineIntel", kCmov | kMmx), true, true},
        {Leaves("GenuineIntel", kMmx), true, false},
        {Leaves("CyrixInstead", kCmov), true, false},
        {std::nullopt, true, false},
        {std::nullopt, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessorSupported(c.Leaves, c.IsX86), c.Supported) << c.IsX86;
    EXPECT_TRUE(ProcessorSupported()) << "the machine running the tests";
}

TEST(CpuInfoTest, TheRefusalHasItsText) {
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    EXPECT_TRUE(HasLangText(kProcessorNotSupportedText));
}

} // namespace
} // namespace kq
