/*
 * Checks the numbered random streams, first on their own and then through the global list. The
 * stand-alone tests seed a TRandomGenerator and compare its X, Y and Z state and its draws with
 * known numbers, with a second stream or with a replay after Reset. The fixture tests put a new
 * list into gRandomGenerators, from which RandomUniform and RandomIntUpTo draw by stream number,
 * and drop it afterwards.
 */
#include "kernel/stochastics/random_streams.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace kq {
namespace {

struct States {
    std::int16_t x, y, z;
};

void ExpectStates(const TRandomGenerator& stream, States expected) {
    EXPECT_EQ(stream.X, expected.x);
    EXPECT_EQ(stream.Y, expected.y);
    EXPECT_EQ(stream.Z, expected.z);
}

std::vector<long double> Draw(TRandomGenerator& stream, int count) {
    std::vector<long double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(stream.NextUniform());
    return values;
}

// Seeding sets X to the seed, Y to seed + 7654 and Z to seed + 14197, so seed 1 gives 1, 7655 and
// 14198 before a draw is made.
TEST(RandomGeneratorTest, SeedOneGivesTheKnownStatesAndDraws) {
    TRandomGenerator stream;
    stream.SetSeed(1);
    EXPECT_EQ(stream.Seed, 1);
    ExpectStates(stream, {1, 7655, 14198});

    const std::array<States, 3> states = {{{171, 13459, 18143}, {29241, 11616, 21687}, {5826, 27997, 17707}}};
    const std::array<long double, 3> draws = {0.0480629L, 0.0645153L, 0.7002003L};
    for (std::size_t i = 0; i < states.size(); ++i) {
        // The draw has to come before the state check, as states[i] is the state after draw i. The
        // tolerance is half a unit of the seventh decimal.
        EXPECT_NEAR(stream.NextUniform(), draws[i], 5e-8L) << "draw " << i;
        ExpectStates(stream, states[i]);
    }
}

TEST(RandomGeneratorTest, AntitheticDrawsAreOneMinusTheNormalOnes) {
    TRandomGenerator stream;
    stream.SetSeed(1);
    stream.Antithetic = true;
    // One minus the draws of seed 1 above, such as 1 - 0.0480629 = 0.9519371.
    const std::array<long double, 3> draws = {0.9519371L, 0.9354847L, 0.2997997L};
    for (long double expected : draws)
        EXPECT_NEAR(stream.NextUniform(), expected, 5e-8L);

    TRandomGenerator plain;
    plain.SetSeed(77);
    TRandomGenerator mirrored;
    mirrored.SetSeed(77);
    for (int i = 0; i < 20; ++i) {
        mirrored.Antithetic = i % 2 == 1; // a new setting applies to the next draw
        long double u = plain.NextUniform();
        // Exact equality needs both streams to stay in step, so mirroring may change the returned
        // value but not the state.
        EXPECT_EQ(mirrored.NextUniform(), mirrored.Antithetic ? 1 - u : u);
    }
}

TEST(RandomGeneratorTest, WrappedSeedStatesComeBackIntoRangeBeforeUse) {
    TRandomGenerator stream;
    // 30000 + 7654 = 37654 does not fit 16 bits and wraps to 37654 - 65536 = -27882; likewise
    // 44197 becomes -21339.
    stream.SetSeed(30000);
    ExpectStates(stream, {30000, -27882, -21339});
    EXPECT_NEAR(stream.NextUniform(), 0.6098716L, 5e-8L);
    ExpectStates(stream, {14539, 23109, 11130});
}

TEST(RandomGeneratorTest, DrawsStayInTheUnitIntervalForExtremeSeeds) {
    for (int seed : {-32768, -1, 0, 1, 9999, 32767}) {
        TRandomGenerator stream;
        stream.SetSeed(static_cast<std::int16_t>(seed));
        for (long double u : Draw(stream, 1000)) {
            ASSERT_GE(u, 0.0L) << "seed " << seed;
            ASSERT_LT(u, 1.0L) << "seed " << seed;
        }
    }
}

TEST(RandomGeneratorTest, RepetitiveStreamRepeatsAfterEveryReset) {
    TRandomGenerator stream;
    stream.Repetitive = true;
    stream.SetSeed(1234);
    std::vector<long double> first = Draw(stream, 10);
    for (int i = 0; i < 3; ++i) {
        stream.Reset();
        EXPECT_EQ(stream.Seed, 1234);
        EXPECT_EQ(Draw(stream, 10), first);
    }
}

TEST(RandomGeneratorTest, NonRepetitiveResetDrawsNewSeedsFromOneTo9999) {
    TRandomGenerator stream;
    stream.SetSeed(1234);
    std::set<int> seeds;
    for (int i = 0; i < 200; ++i) {
        stream.Reset();
        ASSERT_GE(stream.Seed, 1);
        ASSERT_LE(stream.Seed, 9999);
        seeds.insert(stream.Seed);
    }
    // The new seeds cannot be predicted here, so two different ones among 200 are enough.
    EXPECT_GT(seeds.size(), 1u);
}

class RandomStreamListTest : public ::testing::Test {
protected:
    // The list is global, so a new one per test keeps seeds and flags of one test out of the next.
    void SetUp() override { gRandomGenerators = std::make_unique<TRandomGeneratorList>(kRandomStreamCount); }
    void TearDown() override { gRandomGenerators.reset(); }
};

TEST_F(RandomStreamListTest, CreatesStreamsWithFreshSeedsAndClearFlags) {
    ASSERT_EQ(gRandomGenerators->Count(), 1000);
    for (int n = 1; n <= 1000; ++n) {
        const TRandomGenerator& stream = gRandomGenerators->GetStream(n);
        ASSERT_GE(stream.Seed, 1);
        ASSERT_LE(stream.Seed, 9999);
        ASSERT_FALSE(stream.Antithetic);
        ASSERT_FALSE(stream.Repetitive);
        // The sums are of type int and the braces refuse narrowing, hence the casts. The largest
        // sum, 9999 + 14197 = 24196, still fits 16 bits.
        ExpectStates(stream, {stream.Seed, static_cast<std::int16_t>(stream.Seed + 7654),
                              static_cast<std::int16_t>(stream.Seed + 14197)});
    }
}

TEST_F(RandomStreamListTest, OutOfRangeNumbersGiveStreamOne) {
    TRandomGenerator* first = &gRandomGenerators->GetStream(1);
    for (int index : {0, -5, 1001})
        EXPECT_EQ(&gRandomGenerators->GetStream(index), first) << index;
    EXPECT_NE(&gRandomGenerators->GetStream(1000), first);
    EXPECT_NE(&gRandomGenerators->GetStream(2), first);
}

TEST_F(RandomStreamListTest, RandomUniformDrawsFromTheNumberedStream) {
    gRandomGenerators->GetStream(3).SetSeed(1);
    EXPECT_NEAR(RandomUniform(3), 0.0480629L, 5e-8L);
    gRandomGenerators->GetStream(1).SetSeed(30000);
    // 5000 is outside the list and falls back to stream 1, seeded just above. The next line gets
    // the second draw of seed 1, which shows that stream 3 did not advance in between.
    EXPECT_NEAR(RandomUniform(5000), 0.6098716L, 5e-8L);
    EXPECT_NEAR(RandomUniform(3), 0.0645153L, 5e-8L);
}

TEST_F(RandomStreamListTest, ResetAllRestartsOnlyRepetitiveStreams) {
    TRandomGenerator& repeating = gRandomGenerators->GetStream(3);
    repeating.SetSeed(1234);
    repeating.Repetitive = true;
    std::vector<long double> first = Draw(repeating, 5);

    std::vector<int> otherSeeds;
    for (int reset = 0; reset < 5; ++reset) {
        gRandomGenerators->ResetAll();
        EXPECT_EQ(Draw(repeating, 5), first);
        otherSeeds.push_back(gRandomGenerators->GetStream(4).Seed);
    }
    EXPECT_GT(std::set<int>(otherSeeds.begin(), otherSeeds.end()).size(), 1u);
}

TEST_F(RandomStreamListTest, RandomIntUpToCoversZeroToMaxEvenly) {
    gRandomGenerators->GetStream(7).SetSeed(4321);
    gRandomGenerators->GetStream(8).SetSeed(8765);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(RandomIntUpTo(0, 7), 0);

    std::array<int, 6> counts{};
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        int value = RandomIntUpTo(5, 7);
        // These bounds have to end the test before the value is used as an index into the six
        // counters.
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 5);
        ++counts[static_cast<std::size_t>(value)];
    }
    // Each value should come about 60000 / 6 = 10000 times, give or take 1000. Rounding 5 * u to
    // the nearest number would fail, as 0 and 5 would come only about 6000 times each.
    for (int count : counts)
        EXPECT_NEAR(count, draws / 6, draws / 60);

    int ones = 0;
    for (int i = 0; i < 10000; ++i)
        ones += RandomIntUpTo(1, 8);
    EXPECT_NEAR(ones, 5000, 300);
}

} // namespace
} // namespace kq
