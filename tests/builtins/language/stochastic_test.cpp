/*
 * Checks the script built-ins that draw random numbers or manage the random streams. Most tests
 * seed a stream through Stream, run a script, seed the stream again and compare with a direct call
 * of the sampler or with a second script run. State exposes the three words of a stream, which
 * shows whether something was drawn and from which stream. The streams sit behind the global
 * gRandomGenerators, which scripts and direct calls share, so each comparison depends on seeding
 * immediately before each of its two draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/stochastics/distributions.h"
#include "kernel/stochastics/random_streams.h"
#include "tests/kernel/simulation/core_startup_fixture.h"

namespace kq {
namespace {

constexpr int kBeepId = 218; // a built-in without parameters, replaced by a counting routine

int gBeepCalls = 0;

// Gives both a number and a text, so that a test can see whether a built-in passes on both parts
// of the chosen value.
long double CountedBeep(int, TScriptNode*, std::string& text) {
    ++gBeepCalls;
    text = "beep";
    return 7;
}

class StochasticTest : public StartedCoreTest {
protected:
    // Returns a reference, so seeds and switches set here act on the same stream that the scripts
    // draw from.
    static TRandomGenerator& Stream(int n) { return gRandomGenerators->GetStream(n); }

    // Copies the words at this moment; later draws do not change the returned array.
    static std::array<std::int16_t, 3> State(int n) {
        const TRandomGenerator& stream = Stream(n);
        return {stream.X, stream.Y, stream.Z};
    }
};

struct TDrawCase {
    const char* Script; // draws from stream 7
    // A callable and not a value, because the direct draw has to happen after the stream was
    // seeded again.
    std::function<long double()> Direct;
};

TEST_F(StochasticTest, SeededDrawsEqualTheSamplersOnTheGivenStream) {
    // Scripts name the stream last, the samplers take it first. dUniform(3, 9) is 3 plus a random
    // integer up to 6. TriangularTop gives the mode, while the sampler wants the mean: for mode 3
    // between 1 and 9 that is (3 + 1 + 9) / 3, about 4.33.
    const std::vector<TDrawCase> cases = {
        {"Uniform(2, 5, 7)", [] { return static_cast<double>(2 + 3 * RandomUniform(7)); }},
        {"Normal(10, 2, 7)", [] { return SampleNormal(7, 10, 2); }},
        {"NegExp(3, 7)", [] { return SampleNegExp(7, 3); }},
        {"Erlang(4, 3, 7)", [] { return SampleErlang(7, 4, 3); }},
        {"LogNormal(5, 2, 7)", [] { return SampleLogNormal(7, 5, 2); }},
        {"Random(8, 7)", [] { return static_cast<double>(8 * RandomUniform(7)); }},
        {"Triangular(5, 2, 9, 7)", [] { return SampleTriangular(7, 5, 2, 9); }},
        {"Logistic(10, 2, 7)", [] { return SampleLogistic(7, 10, 2); }},
        {"Weibull(5, 2, 7)", [] { return SampleWeibull(7, 5, 2); }},
        {"Gamma(5, 2.5, 7)", [] { return SampleGamma(7, 5, 2.5); }},
        {"Beta(0.4, 2, 3, 7)", [] { return SampleBeta(7, 0.4, 2, 3); }},
        {"PearsonT5(4, 3, 7)", [] { return SamplePearsonT5(7, 4, 3); }},
        {"PearsonT6(4, 2, 3, 7)", [] { return SamplePearsonT6(7, 4, 2, 3); }},
        {"LogLogistic(3, 2, 7)", [] { return SampleLogLogistic(7, 3, 2); }},
        {"Poisson(4, 7)", [] { return SamplePoisson(7, 4); }},
        {"Bernoulli(50, 10, 20, 7)", [] { return SampleBernoulli(7, 50, 10, 20); }},
        {"Binomial(20, 30, 7)", [] { return SampleBinomial(7, 20, 30); }},
        {"NegBinomial(3, 40, 7)", [] { return SampleNegBinomial(7, 3, 40); }},
        {"Geometric(3, 7)", [] { return SampleGeometric(7, 3); }},
        {"dUniform(3, 9, 7)", [] { return 3 + RandomIntUpTo(6, 7); }},
        {"TriangularTop(3, 1, 9, 7)", [] { return SampleTriangular(7, (3.0 + 1.0 + 9.0) / 3, 1, 9); }},
    };
    for (const TDrawCase& c : cases) {
        for (std::int16_t seed : {1, 4321, 30000}) {
            // Stream 1 serves as a witness: it must still hold 77, 7731 and 14274 after the
            // script, otherwise the built-in drew from the default stream as well.
            Stream(1).SetSeed(77);
            Stream(7).SetSeed(seed);
            const TScriptResult result = Run(c.Script);
            // Has to be saved before the stream is seeded again for the direct call.
            const auto scriptState = State(7);
            EXPECT_EQ(State(1), (std::array<std::int16_t, 3>{77, 77 + 7654, 77 + 14197})) << c.Script;
            Stream(7).SetSeed(seed);
            EXPECT_EQ(result.Number, c.Direct()) << c.Script << " seed " << seed;
            // Equal numbers alone could hide an extra draw; equal states show that both ways
            // advanced the stream equally far.
            EXPECT_EQ(scriptState, State(7)) << c.Script;
            EXPECT_EQ(result.Text, "") << c.Script;
        }
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(StochasticTest, MissingZeroAndOutOfRangeStreamsDrawFromStreamOne) {
    // Stream numbers are rounded, so 1.4 means stream 1. The values 0, 5000 and -3 name no stream
    // and fall back to stream 1, as a missing parameter does.
    for (const char* script : {"Normal(10, 2)", "Normal(10, 2, 1)", "Normal(10, 2, 0)", "Normal(10, 2, 5000)",
                               "Normal(10, 2, -3)", "Normal(10, 2, 1.4)"}) {
        Stream(1).SetSeed(555);
        const long double drawn = Run(script).Number;
        Stream(1).SetSeed(555);
        EXPECT_EQ(drawn, SampleNormal(1, 10, 2)) << script;
    }
    Stream(7).SetSeed(99);
    // 6.6 rounds to stream 7; cutting off the fraction would draw from stream 6.
    const long double rounded = Run("Uniform(0, 1, 6.6)").Number;
    Stream(7).SetSeed(99);
    EXPECT_EQ(rounded, static_cast<double>(RandomUniform(7)));
}

TEST_F(StochasticTest, BernoulliEvaluatesOnlyTheChosenValue) {
    // The counting routine stands in the branch that must not be chosen: chance 100 takes the
    // first value and chance 0 the second. A built-in that evaluated both parameters first would
    // raise the counter, even though its result looked right.
    interpreter.FunctionTable.Set(kBeepId, CountedBeep);
    gBeepCalls = 0;
    for (int k = 0; k < 20; ++k) {
        const TScriptResult certain = Run("Bernoulli(100, [yes], Beep)");
        EXPECT_EQ(certain.Text, "yes");
        const TScriptResult never = Run("Bernoulli(0, Beep, 4)");
        EXPECT_EQ(never.Number, 4);
    }
    EXPECT_EQ(gBeepCalls, 0);
    const TScriptResult chosen = Run("Bernoulli(100, Beep, 4)");
    EXPECT_EQ(chosen.Number, 7);
    EXPECT_EQ(chosen.Text, "beep");
    // Exactly one call: the chosen value is not evaluated a second time to fetch its text.
    EXPECT_EQ(gBeepCalls, 1);
}

// A triangle's mean is (min + mode + max) / 3, so the mode is 3 * mean - min - max. Between 0 and
// 10 a mean of 5 gives mode 5, while 9 gives 17 and 3 gives -1, both outside the range.
TEST_F(StochasticTest, TriangularMeanMustKeepTheModeInsideTheRange) {
    Stream(1).SetSeed(10);
    const long double accepted = Run("Triangular(5, 0, 10)").Number;
    EXPECT_GE(accepted, 0);
    EXPECT_LE(accepted, 10);
    EXPECT_TRUE(TakeErrors().empty());

    for (const char* script : {"Triangular(9, 0, 10)", "Triangular(3, 0, 10)"}) {
        Stream(1).SetSeed(10);
        EXPECT_EQ(Run(script).Number, 0) << script;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{
                                    "Mean of triangular distribution out of possible range, result = 0"});
        // A refused call must leave the stream where it was, or the draws that follow it would
        // shift.
        EXPECT_EQ(State(1), (std::array<std::int16_t, 3>{10, 10 + 7654, 10 + 14197}))
            << "no draw: " << script;
    }
}

TEST_F(StochasticTest, TriangularTopMustLieBetweenMinAndMax) {
    // A mode equal to either end is still a valid triangle, so the limits themselves are accepted.
    for (const char* script : {"TriangularTop(10, 0, 10)", "TriangularTop(0, 0, 10)"}) {
        const long double accepted = Run(script).Number;
        EXPECT_GE(accepted, 0) << script;
        EXPECT_LE(accepted, 10) << script;
    }
    EXPECT_TRUE(TakeErrors().empty());
    const std::string refusal =
        "The mean value in the TriangularTop function is not within the range of the min or max value.";
    // One step outside each end is refused with result 0, one error and no draw.
    for (const char* script : {"TriangularTop(11, 0, 10)", "TriangularTop(-1, 0, 10)"}) {
        Stream(1).SetSeed(10);
        EXPECT_EQ(Run(script).Number, 0) << script;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{refusal});
        EXPECT_EQ(State(1), (std::array<std::int16_t, 3>{10, 10 + 7654, 10 + 14197}))
            << "no draw: " << script;
    }
}

TEST_F(StochasticTest, DUniformGivesEveryIntegerOfItsRange) {
    // A range of one integer must give that integer on every draw.
    for (int k = 0; k < 50; ++k)
        EXPECT_EQ(Run("dUniform(3, 3)").Number, 3);
    Stream(2).SetSeed(2024);
    // Eight slots let the values 1 to 6 index the array directly. The ASSERTs in the loop stop the
    // test before a value out of range could be used as an index.
    std::array<int, 8> counts{};
    for (int k = 0; k < 6000; ++k) {
        const long double value = Run("dUniform(1, 6, 2)").Number;
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 6);
        ++counts[static_cast<std::size_t>(value)];
    }
    // 6000 draws over six values give 1000 each on average, with a standard deviation of about 29,
    // so the band of 150 to either side is roughly five deviations wide. The fixed seed makes the
    // counts the same on each run.
    for (int face = 1; face <= 6; ++face) {
        EXPECT_GT(counts[static_cast<std::size_t>(face)], 850) << face;
        EXPECT_LT(counts[static_cast<std::size_t>(face)], 1150) << face;
    }
}

// Every span that two 32-bit integers make: the difference is taken in 64 bits.
TEST_F(StochasticTest, DUniformStaysInsideTheWidestRanges) {
    // The span here is 4294966000, about twice what a signed 32-bit integer holds.
    Stream(3).SetSeed(11);
    bool below = false, above = false;
    for (int k = 0; k < 400; ++k) {
        const long double value = Run("dUniform(-2147483000, 2147483000, 3)").Number;
        ASSERT_GE(value, -2147483000) << k;
        ASSERT_LE(value, 2147483000) << k;
        ASSERT_EQ(value, std::trunc(value)) << k;
        // Values beyond a thousand million on both sides show that the draws spread over the whole
        // span and do not gather in one half of it.
        below = below || value < -1e9;
        above = above || value > 1e9;
    }
    EXPECT_TRUE(below && above);
    // The upper limit is the largest 32-bit integer, so a sum that went one beyond it would
    // overflow.
    EXPECT_EQ(Run("dUniform(2147483647, 2147483647)").Number, 2147483647);
}

// Uniform and Random give doubles, as the other samplers do: a draw stored in a variable equals the
// same draw made again after the stream is given its seed again.
TEST_F(StochasticTest, AStoredDrawEqualsTheSameDrawRepeated) {
    Run("Dim([y],0,0)");
    for (const char* draw : {"Uniform(0, 1, 9)", "Random(3, 9)", "NegExp(2, 9)", "dUniform(1, 6, 9)"}) {
        for (std::int16_t seed : {1, 4321, 30000}) {
            Stream(9).SetSeed(seed);
            // ":=" stores the first draw in y; after the same seed, "=" compares y with a fresh
            // draw and gives 1 only when they are exactly equal. A draw with more precision than
            // the variable keeps would fail here.
            Run(std::string("y := ") + draw);
            Stream(9).SetSeed(seed);
            EXPECT_EQ(Run(std::string("y = ") + draw).Number, 1) << draw << " seed " << seed;
        }
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(StochasticTest, GeneratorReadersShowTheStreamState) {
    // The fields are set directly, so the readers are tested without relying on the script's own
    // Set.
    Stream(3).SetSeed(1234);
    Stream(3).Repetitive = true;
    Stream(4).Antithetic = true;
    EXPECT_EQ(Run("GeneratorSeed(3)").Number, 1234);
    EXPECT_EQ(Run("GeneratorRepetitive(3)").Number, 1);
    EXPECT_EQ(Run("GeneratorAntithetic(3)").Number, 0);
    EXPECT_EQ(Run("GeneratorRepetitive(4)").Number, 0);
    EXPECT_EQ(Run("GeneratorAntithetic(4)").Number, 1);
    // The seed -42 marks stream 1: the numbers 0, 1001 and -5 name no stream and must read this
    // value.
    Stream(1).SetSeed(-42);
    for (const char* script : {"GeneratorSeed(0)", "GeneratorSeed(1001)", "GeneratorSeed(-5)"})
        EXPECT_EQ(Run(script).Number, -42) << script;
}

TEST_F(StochasticTest, ResetRepeatsARepetitiveStreamAndReseedsAnother) {
    Stream(3).SetSeed(1234);
    Stream(3).Repetitive = true;
    const std::string draws = "Uniform(0, 1, 3)";
    std::vector<long double> first;
    // Three draws move the stream away from its seed, so that the reset has something to undo.
    for (int k = 0; k < 3; ++k)
        first.push_back(Run(draws).Number);
    // The second round shows that a reset keeps the seed itself and can be repeated.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Run("GeneratorReset(3)").Number, 0);
        EXPECT_EQ(Run("GeneratorSeed(3)").Number, 1234);
        for (long double expected : first)
            EXPECT_EQ(Run(draws).Number, expected);
    }

    for (int k = 0; k < 20; ++k) {
        // Stream 5 is not switched to repetitive. Its seed -7 lies outside 1 to 9999, so a reset
        // that left the seed alone would be noticed.
        Stream(5).SetSeed(-7);
        Run("GeneratorReset(5)");
        const long double seed = Run("GeneratorSeed(5)").Number;
        EXPECT_GE(seed, 1);
        EXPECT_LE(seed, 9999);
    }
}

TEST_F(StochasticTest, AntitheticStreamDrawsTheMirroredUniform) {
    Stream(4).SetSeed(1);
    const long double plain = Run("Uniform(0, 10, 4)").Number;
    Stream(4).SetSeed(1);
    Stream(4).Antithetic = true;
    const long double mirrored = Run("Uniform(0, 10, 4)").Number;
    // The antithetic stream uses 1 - u in place of u. Scaled to 0 to 10, the two draws from the
    // same seed add up to 10, apart from rounding.
    EXPECT_NEAR(plain + mirrored, 10, 1e-12);
    // Pins the generator itself: the sum above would also hold for another sequence.
    EXPECT_NEAR(plain, 0.480629, 1e-5);
}

TEST_F(StochasticTest, SetChangesTheSeedAndTheSwitchesOfAStream) {
    struct Case {
        const char* Script;
        const char* Reader;
        long double Value;
    };
    // The cases run in order on the same streams. 1234.6 is rounded to 1235, 70000 - 65536 leaves
    // 4464, and 98304 leaves the bit pattern of -32768. Each switch is first set to 1, so the 0
    // read after 1.2 or 0.9999 shows that such a value turns it off.
    const Case cases[] = {
        {"Set(GeneratorSeed(3), 1234)", "GeneratorSeed(3)", 1234},
        {"GeneratorSeed(3) := 1234.6", "GeneratorSeed(3)", 1235},
        {"Set(GeneratorSeed(3), 70000)", "GeneratorSeed(3)", 4464}, // the low 16 bits
        {"Set(GeneratorSeed(3), 98304)", "GeneratorSeed(3)", -32768},
        {"Set(GeneratorSeed(3), -2)", "GeneratorSeed(3)", -2},
        {"Set(GeneratorSeed(0), 77)", "GeneratorSeed(1)", 77}, // no such stream: stream 1
        {"Set(GeneratorRepetitive(3), 1)", "GeneratorRepetitive(3)", 1},
        {"Set(GeneratorRepetitive(3), 1.2)", "GeneratorRepetitive(3)", 0}, // only exactly 1 is on
        {"Set(GeneratorRepetitive(3), 2)", "GeneratorRepetitive(3)", 0},
        {"GeneratorAntithetic(3) := 1", "GeneratorAntithetic(3)", 1},
        {"Set(GeneratorAntithetic(3), 0.9999)", "GeneratorAntithetic(3)", 0},
    };
    for (const Case& c : cases) {
        Run(c.Script);
        EXPECT_EQ(Run(c.Reader).Number, c.Value) << c.Script;
    }
    Run("Set(GeneratorSeed(3), 1234)");
    // Setting the seed also derives the other two words from it, so the sequence begins anew and
    // does not go on from a half-changed state.
    EXPECT_EQ(State(3), (std::array<std::int16_t, 3>{1234, 1234 + 7654, 1234 + 14197}))
        << "the stream restarts";
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(StochasticTest, ASeededRepetitiveStreamRepeatsItsSequenceAfterEveryModelReset) {
    Run("Set(GeneratorSeed(3), 1234)");
    Run("Set(GeneratorRepetitive(3), 1)");
    // Two draws are kept, because a stream that restarted but did not advance properly would still
    // match on the first one.
    const long double first = Run("Uniform(0, 1, 3)").Number;
    const long double second = Run("Uniform(0, 1, 3)").Number;
    for (int round = 0; round < 2; ++round) {
        // Goes through the environment's run service and not through GeneratorReset, so the stream
        // has to be restarted by that command itself.
        Environment().Run().RunCommand(1);
        EXPECT_EQ(Run("GeneratorSeed(3)").Number, 1234);
        EXPECT_EQ(Run("Uniform(0, 1, 3)").Number, first);
        EXPECT_EQ(Run("Uniform(0, 1, 3)").Number, second);
    }
}

TEST_F(StochasticTest, EveryStochasticBuiltinIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : {273, 274, 275, 276, 372, 373, 374, 375, 376, 377, 378, 379, 380,
                   381, 382, 383, 384, 385, 386, 387, 388, 389, 390, 566, 574}) {
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
        // rfind with position 0 only tests the beginning: the syntax text must start with the
        // function's own name and an opening parenthesis.
        EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind(interpreter.FunctionName(id) + "(", 0), 0u) << id;
        EXPECT_NE(GetLangText(kHelpTextBase + id).front(), '[') << id;
    }
}

} // namespace
} // namespace kq
