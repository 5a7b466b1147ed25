/*
 * Covers the numbers and texts a profiler view shows: mode flags, the split between simulation and
 * animation, bar geometry, update intervals, colours and the table of counted words. Most tests
 * feed plain values to pure functions. The last one fills a TWordProfileList from hand-made script
 * nodes and follows it through counting, timing, row building and clearing.
 */
#include "kernel/authoring/profiler_display.h"

#include <gtest/gtest.h>

#include "tests/kernel/script/interpreter_fixture.h"
#include "kernel/script/script_variable.h"

namespace kq {
namespace {

TEST(ProfilerDisplay, ModeFlags) {
    struct Case {
        bool tsc, time, count;
        int previous;
        bool nothing;
        int flags;
    };
    // kProfileTime needs both the tsc and the time switch; without tsc, time alone gives 0.
    // kProfileWordTime comes with counting when time is wanted and nothing has been counted yet,
    // or is carried over from the previous flags, as in the third row.
    const Case cases[] = {
        {true, true, true, 0, true, kProfileTime | kProfileCount | kProfileWordTime}, // both from zero
        {true, true, true, 0, false, kProfileTime | kProfileCount},                   // counts exist
        {true, false, true, kProfileWordTime, false, kProfileCount | kProfileWordTime}, // stays on
        {false, true, false, 0, true, 0},                                             // no counter
        {false, true, true, 0, true, kProfileCount | kProfileWordTime},
        {true, true, false, 0, true, kProfileTime},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfilerModeFlags(c.tsc, c.time, c.count, c.previous, c.nothing), c.flags);
}

TEST(ProfilerDisplay, Ratio) {
    // The result is the first value's share of the sum: 1 / (1 + 3) = 0.25. A sum of zero has no
    // share and gives -1, which the bar layout below takes as nothing measured.
    EXPECT_EQ(PerformanceRatio(0, 0), -1);
    EXPECT_EQ(PerformanceRatio(5, 0), 1);
    EXPECT_EQ(PerformanceRatio(0, 5), 0);
    EXPECT_DOUBLE_EQ(PerformanceRatio(1, 3), 0.25);
    // 2^100 does not fit in 64 bits, so narrowing the values before the division would spoil the
    // ratio. The sum, 2^101, still fits in 128 bits.
    const unsigned __int128 huge = static_cast<unsigned __int128>(1) << 100;
    EXPECT_DOUBLE_EQ(PerformanceRatio(huge, huge), 0.5);
}

TEST(ProfilerDisplay, BarLayout) {
    struct Case {
        double ratio;
        int dividerLeft, dividerWidth, animationLeft, animationWidth;
    };
    const Case cases[] = {
        {-1, 11, 100, 0, 0},  // nothing measured: the cover spans the inner bar
        {1, 111, 0, 112, 0},  // only simulation
        {0, 10, 0, 11, 100},  // only animation
        {0.5, 61, 1, 62, 49},
    };
    for (const Case& c : cases) {
        // Left 10 and width 102 leave an inner bar of 100 that starts at 11. At 0.5 the divider
        // sits at 11 + 50 = 61 and is 1 wide, and the animation part fills the rest from 62: 49
        // wide, ending at 111.
        const TPerformanceBar bar = LayoutPerformanceBar(10, 102, c.ratio);
        EXPECT_EQ(bar.DividerLeft, c.dividerLeft) << c.ratio;
        EXPECT_EQ(bar.DividerWidth, c.dividerWidth) << c.ratio;
        EXPECT_EQ(bar.AnimationWidth, c.animationWidth) << c.ratio;
        // A part without width is not drawn anywhere, so its left edge is not compared.
        if (c.animationWidth > 0) {
            EXPECT_EQ(bar.AnimationLeft, c.animationLeft) << c.ratio;
        }
    }
}

TEST(ProfilerDisplay, IntervalsAndColours) {
    const int expected[] = {500, 1000, 2000, 5000, 10000, 0};
    for (int i = 0; i < kUpdateFrequencyCount; ++i)
        EXPECT_EQ(UpdateIntervalMs(i), expected[i]);
    EXPECT_EQ(PerformanceColours(true).SimulationBrush, 0x00FF00);
    EXPECT_EQ(PerformanceColours(false).Animation, 0x000080);
}

class ProfilerWords : public InterpreterTest {};

TEST_F(ProfilerWords, RowsOfCountedWords) {
    TWordProfileList list;
    TScriptVariable text;
    text.Kind = TVariableKind::Text;
    TScriptNode call, number, textRef, orphan, beyond;
    call.FunctionId = static_cast<std::uint16_t>(interpreter.FunctionId("Max"));
    number.Flags = kNodeNumber;
    textRef.Flags = kNodeVariable;
    textRef.Variable = &text;
    orphan.Flags = kNodeVariable; // without a variable: not counted
    // One past the last valid id. CountWord still counts it, and WordRows has to skip it.
    beyond.FunctionId = static_cast<std::uint16_t>(interpreter.FunctionCount() + 1);
    for (const TScriptNode* node : {&call, &call, &number, &textRef, &orphan, &beyond})
        list.CountWord(*node);
    AddWordTicks(30, call, list);
    AddWordTicks(10, number, list);
    // CountWord took five of the six nodes, as orphan is ignored. Each AddWordTicks call also adds
    // one to the count, which makes 7 here and 3 for Max.
    EXPECT_EQ(TotalCount(list), 7u);
    const std::vector<TWordRow> rows = WordRows(list, &interpreter, true);
    ASSERT_EQ(rows.size(), 3u); // the id beyond the functions is left out
    EXPECT_EQ(rows[0].Caption, "Text Variable");
    EXPECT_EQ(rows[1].Caption, "Value Constant");
    // Shares are percentages of all ticks: 10 of 40 is 25.00 and 30 of 40 is 75.00. The text
    // variable was counted but has no ticks yet.
    EXPECT_EQ(rows[0].TimeShare, "0.00");
    EXPECT_EQ(rows[1].TimeShare, "25.00");
    EXPECT_EQ(rows[2].Caption, "Max");
    EXPECT_EQ(rows[2].Count, 3u);
    EXPECT_EQ(rows[2].TimeShare, "75.00");
    AddWordTicks(20, textRef, list); // 20, 10 and 30 ticks of 60
    const std::vector<TWordRow> thirds = WordRows(list, &interpreter, true);
    EXPECT_EQ(thirds[0].TimeShare, "33.33");
    EXPECT_EQ(thirds[1].TimeShare, "16.67");
    EXPECT_EQ(thirds[2].TimeShare, "50.00");
    // Without the time switch the rows remain, but their share is left empty.
    EXPECT_TRUE(WordRows(list, &interpreter, false)[2].TimeShare.empty());
    list.ClearCounts();
    EXPECT_TRUE(WordRows(list, &interpreter, false).empty());
}

} // namespace
} // namespace kq
