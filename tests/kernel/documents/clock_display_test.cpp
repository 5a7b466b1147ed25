/*
 * Compares the clock window's texts, hand positions, heights and refresh intervals with fixed
 * values by calling plain functions. The fixture loads the default language module before each
 * test, because the text for an oversized time is looked up there. Each time is passed in as an
 * argument, so no result depends on the real clock.
 */
#include "kernel/documents/clock_display.h"

#include <gtest/gtest.h>

#include "kernel/base/lang_texts.h"
#include "kernel/simulation/calendar.h"

namespace kq {
namespace {

class ClockDisplayTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage)); }
};

TEST_F(ClockDisplayTest, ElapsedTimeInEveryFormat) {
    // This is 3725.5 seconds. The half second tells the formats apart: format 1 rounds it up to 6
    // s, format 2 keeps 5.5 and format 4 pads it to 5.500.
    const double time = 3600 + 2 * 60 + 5.5;
    const struct {
        double Now;
        int Format;
        const char* Text;
    } cases[] = {
        {0, 0, "0.000"},
        {time, 0, "3725.500"},
        {time, 1, "1 h, 2 m, 6 s"},
        {time, 2, "1 h, 2 m, 5.5 s"},
        {time, 4, "1 h, 2 m, 5.500 s"},
        {59.25, 3, "0 h, 0 m, 59.25 s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClockElapsedText(c.Now, c.Format), c.Text) << c.Now << " " << c.Format;
    EXPECT_EQ(ClockElapsedText(2e21, 1), GetLangText(2218));
}

TEST_F(ClockDisplayTest, HandsPointAtTheirShareOfTheTurn) {
    const struct {
        double Seconds;
        TClockHand Hour, Minute, Second;
    } cases[] = {
        // Twelve o'clock: every hand straight up.
        {0, {3, 60, 20}, {2, 60, 15}, {1, 60, 10}},
        // 3:00:15: the hour hand right, the minute hand a quarter minute past the top, the second hand right.
        {3 * 3600 + 15, {3, 100, 60}, {2, 61, 15}, {1, 110, 60}},
        // 6:30:30: the hour hand between 6 and 7, the minute hand just past 6, the second hand down.
        {6 * 3600 + 30 * 60 + 30, {3, 49, 99}, {2, 58, 105}, {1, 60, 110}},
    };
    for (const auto& c : cases) {
        // The hands come in the order hour, minute, second, and end on whole pixels around the
        // centre (60, 60). At 6:30:30 the hour hand, 40 long, stands at 195.25 degrees, so it ends
        // at 60 - 10.5 and 60 + 38.6, rounded to (49, 99).
        const auto hands = ClockHands(c.Seconds);
        const TClockHand expected[] = {c.Hour, c.Minute, c.Second};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(hands[i].Width, expected[i].Width) << c.Seconds << " hand " << i;
            EXPECT_EQ(hands[i].EndX, expected[i].EndX) << c.Seconds << " hand " << i;
            EXPECT_EQ(hands[i].EndY, expected[i].EndY) << c.Seconds << " hand " << i;
        }
    }
}

TEST_F(ClockDisplayTest, DateAndTimeOfTheClockMoment) {
    const double moment = static_cast<double>(JoinDateTime(DayCount(2026, 12, 14), 13 * 3600 + 4 * 60 + 5));
    EXPECT_EQ(ClockDateText(moment), "Mon Dec 14 2026");
    EXPECT_EQ(ClockTimeText(moment), "13:04:05");
}

TEST_F(ClockDisplayTest, WindowSizeAndRefreshInterval) {
    EXPECT_EQ(ClockWindowHeight(false, false, false), 48);
    EXPECT_EQ(ClockWindowHeight(true, false, false), 130);
    EXPECT_EQ(ClockWindowHeight(false, true, false), 130);
    // One of the first two flags gives 130 in place of the bare 48; all three together give 2 *
    // 130.
    EXPECT_EQ(ClockWindowHeight(true, true, true), 260);
    EXPECT_EQ(ClockRefreshInterval(0), 1);
    EXPECT_EQ(ClockRefreshInterval(1), 10);
    EXPECT_EQ(ClockRefreshInterval(2), 100);
}

} // namespace
} // namespace kq
