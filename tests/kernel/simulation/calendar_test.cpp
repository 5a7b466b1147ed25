/*
 * Pins down the conversions between day counts, civil dates, times of day and their texts with
 * tables of cases. Day 0 is 30 December 1899 and earlier days are negative; a moment is held as a
 * day with a millisecond of that day, or as one long double of seconds from the same origin. Some
 * expectations are built with DayCount, so they rest on the first test. The text readers answer
 * false on bad input and hand the value back through their last argument.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kernel/simulation/calendar.h"

namespace kq {
namespace {

constexpr std::int32_t kLeapDay2024 = 45351; // Thursday 29 February 2024

// A time of day stays below 86400000 ms and fits an int: 13:05:09 gives ((13 * 60 + 5) * 60 + 9) *
// 1000 = 47109000.
TDateTimeParts At(std::int32_t day, int hour, int minute, int second) {
    return {day, ((hour * 60 + minute) * 60 + second) * 1000};
}

// 1900 goes from day 60 on 28 February straight to 61 on 1 March, while 2000 has a 29 February,
// day 36585, in between.
TEST(CalendarTest, DayCountsAroundLeapYearsAndYearEnds) {
    struct {
        int Year, Month, Day;
        std::int32_t Count;
    } const cases[] = {
        {1899, 12, 30, 0},
        {1899, 12, 31, 1},
        {1899, 12, 29, -1},
        {1900, 2, 28, 60},
        {1900, 3, 1, 61},
        {2000, 2, 29, 36585},
        {2000, 3, 1, 36586},
        {2024, 2, 29, 45351},
        {2100, 2, 28, 73109},
        {2100, 3, 1, 73110},
        {1999, 12, 31, 36525},
        {2000, 1, 1, 36526},
        {1, 1, 1, kFirstCalendarDay},
        {9999, 12, 31, kLastCalendarDay},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayCount(c.Year, c.Month, c.Day), c.Count) << c.Year << "-" << c.Month << "-" << c.Day;
        // The count is turned back into a date, so a row fails when either direction is off.
        const TCivilDate date = CivilDate(c.Count);
        EXPECT_EQ(date.Year, c.Year);
        EXPECT_EQ(date.Month, c.Month);
        EXPECT_EQ(date.Day, c.Day);
    }
}

TEST(CalendarTest, WeekdaysDaysOfYearAndIsoWeeks) {
    // Weekdays run from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(WeekdayNumber(0), 7); // a Saturday
    EXPECT_EQ(WeekdayNumber(1), 1);
    EXPECT_EQ(WeekdayNumber(kLeapDay2024), 5);
    EXPECT_EQ(WeekdayNumber(kFirstCalendarDay), 2); // 1 January 0001 was a Monday
    EXPECT_EQ(DayNumberInYear(DayCount(2000, 12, 31)), 366);
    EXPECT_EQ(DayNumberInYear(DayCount(1900, 12, 31)), 365);
    EXPECT_EQ(DayNumberInYear(DayCount(2100, 3, 1)), 60);
    // An ISO week belongs to the year that holds its Thursday: Friday 1 January 2021 is still in
    // week 53 of 2020, and Monday 30 December 2024 is already in week 1 of 2025.
    struct {
        int Year, Month, Day, Week;
    } const weeks[] = {{2021, 1, 1, 53}, {2020, 12, 31, 53}, {2024, 12, 30, 1}, {2026, 1, 1, 1},
                       {2024, 2, 29, 9}, {2000, 1, 1, 52},   {2100, 1, 1, 53},  {9999, 12, 31, 52}};
    for (const auto& w : weeks)
        EXPECT_EQ(IsoWeekOfYear(DayCount(w.Year, w.Month, w.Day)), w.Week) << w.Year << "-" << w.Month;
}

TEST(CalendarTest, MonthLengthsAndLeapYears) {
    EXPECT_EQ(MonthLength(2, 2000), 29);
    EXPECT_EQ(MonthLength(2, 1900), 28);
    EXPECT_EQ(MonthLength(2, 2024), 29);
    EXPECT_EQ(MonthLength(2, 2100), 28);
    EXPECT_EQ(MonthLength(12, 1999), 31);
    EXPECT_EQ(MonthLength(4, 2024), 30);
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2400));
}

// Before the origin the time of day counts away from zero: -108000 seconds are 30 hours, split
// into day -1 and 6 hours, or 21600000 ms. Rounding to the millisecond carries into the day, so
// 86399.9996 becomes day 1 at 0 and not day 0 with 86400000 ms.
TEST(CalendarTest, SplitKeepsTheTimeOfDayOfDaysBeforeTheOrigin) {
    struct {
        long double Seconds;
        std::int32_t Day, Millisecond;
    } const cases[] = {
        {0, 0, 0},
        {45000, 0, 45000000},
        {-108000, -1, 21600000}, // 29 December 1899 06:00
        {86399.9996L, 1, 0},     // rounds up into the next day
        {-86399.9996L, -1, 0},
        {12.3456L, 0, 12346},
        {kLastCalendarDay * 86400.0L + 86399, kLastCalendarDay, 86399000},
    };
    for (const auto& c : cases) {
        TDateTimeParts parts;
        ASSERT_TRUE(SplitDateTime(c.Seconds, parts)) << static_cast<double>(c.Seconds);
        EXPECT_EQ(parts.Day, c.Day) << static_cast<double>(c.Seconds);
        EXPECT_EQ(parts.Millisecond, c.Millisecond) << static_cast<double>(c.Seconds);
    }
    TDateTimeParts parts;
    EXPECT_FALSE(SplitDateTime((kLastCalendarDay + 1) * 86400.0L, parts));
    EXPECT_FALSE(SplitDateTime((kFirstCalendarDay - 1) * 86400.0L, parts));
    EXPECT_FALSE(SplitDateTime(std::numeric_limits<long double>::infinity(), parts));
    // The way back takes seconds, not milliseconds, and subtracts them when the day is negative:
    // -86400 - 21600 = -108000.
    EXPECT_EQ(JoinDateTime(-1, 21600), -108000);
    EXPECT_EQ(JoinDateTime(1, 21600), 108000);
}

// An m code is the month unless an hour code came before it: "hh:mm" gives 13:05, but "mm hh"
// gives 02 13. A marker such as am/pm switches the hour to the twelve-hour clock, where hours 0
// and 12 both show as 12. Quoted text is copied even when it looks like a marker, and an unclosed
// quote runs to the end.
TEST(CalendarTest, FormatCodes) {
    const TDateFormatSettings settings;
    const TDateTimeParts afternoon = At(kLeapDay2024, 13, 5, 9);
    const TDateTimeParts midnight = At(kLeapDay2024, 0, 30, 0);
    struct {
        const char* Format;
        TDateTimeParts Parts;
        const char* Text;
    } const cases[] = {
        {"dddd, mmmm dd yyyy hh:mm:ss", At(0, 0, 0, 0), "Saturday, December 30 1899 00:00:00"},
        {"yyyy-mm-dd", At(1, 0, 0, 0), "1899-12-31"},
        {"d/m/yy", afternoon, "29-2-24"},
        {"ddd, mmm d", afternoon, "Thu, Feb 29"},
        {"DDDD MMMM YYYY", afternoon, "Thursday February 2024"},
        {"ddddd", afternoon, "2024-02-29"},
        {"dddddd", afternoon, "Thursday, February 29 2024"},
        {"h:n:s", afternoon, "13:5:9"},
        {"hh:nn:ss", afternoon, "13:05:09"},
        {"hh:mm", afternoon, "13:05"},
        {"hh 'x' mm", afternoon, "13 x 05"},
        {"mm hh", afternoon, "02 13"},
        {"h:nn am/pm", afternoon, "1:05 pm"},
        {"hh:nn AM/PM", midnight, "12:30 AM"},
        {"h a/p", afternoon, "1 p"},
        {"h A/P", midnight, "12 A"},
        {"h ampm", afternoon, "1 PM"},
        {"hh 'am/pm'", afternoon, "13 am/pm"},
        {"h:nn", At(kLeapDay2024, 12, 0, 0), "12:00"},
        {"h am/pm", At(kLeapDay2024, 12, 0, 0), "12 pm"},
        {"'Day' d", afternoon, "Day 29"},
        {"\"at\" hh", afternoon, "at 13"},
        {"'open", afternoon, "open"},
        {"yy", At(DayCount(2005, 1, 1), 0, 0, 0), "05"},
        {"yyyy", At(kFirstCalendarDay, 0, 0, 0), "0001"},
        {"xq", afternoon, "xq"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.Format, c.Parts, settings), c.Text) << c.Format;
}

TEST(CalendarTest, FormatSeparatorsComeFromTheSettings) {
    TDateFormatSettings settings;
    // In a format, / and : stand for the separators set here. The h put in for : is plain output
    // and is not read again as an hour code.
    settings.DateSeparator = '.';
    settings.TimeSeparator = 'h';
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", At(kLeapDay2024, 9, 15, 0), settings), "29.02.2024 09h15");
}

TEST(CalendarTest, TimeTexts) {
    const TDateFormatSettings settings;
    struct {
        const char* Text;
        long double Seconds;
    } const valid[] = {
        {"12:30", 45000},    {"12:30:15", 45015}, {"0:00", 0},         {"23:59:59", 86399},
        {" 7 : 05 ", 25500}, {"1:30 pm", 48600},  {"1:30PM", 48600},   {"12:00 am", 0},
        {"12:00 pm", 43200}, {"pm 1:30", 48600},  {"AM 11:59", 43140},
    };
    for (const auto& c : valid) {
        // Starts at a value no row expects, so a result of 0 must have been written by the call.
        long double seconds = -1;
        EXPECT_TRUE(TryTextToTime(c.Text, settings, seconds)) << c.Text;
        EXPECT_EQ(seconds, c.Seconds) << c.Text;
    }
    // With a marker the hour has to lie between 1 and 12, so 13:00 pm and 0:30 am fail; without
    // one it ends at 23. Minutes are required.
    for (const char* text :
         {"", "12", "24:00", "12:60", "12:30:60", "13:00 pm", "0:30 am", "12h30", "12:30x", "12:", "abc"}) {
        long double seconds = -1;
        EXPECT_FALSE(TryTextToTime(text, settings, seconds)) << text;
    }
}

TEST(CalendarTest, DateTextsFollowTheShortDateFormat) {
    TDateFormatSettings settings;
    struct {
        const char* Text;
        const char* Format;
        char Separator;
        std::int32_t Day;
    } const valid[] = {
        {"2024-02-29", "yyyy/mm/dd", '-', kLeapDay2024},
        {" 2024 - 2 - 29 ", "yyyy/mm/dd", '-', kLeapDay2024},
        {"29.02.2024", "dd/mm/yyyy", '.', kLeapDay2024},
        {"02/29/2024", "mm/dd/yyyy", '/', kLeapDay2024},
        {"2/29/2024", "", '/', kLeapDay2024},
        {"1900-02-28", "yyyy/mm/dd", '-', 60},
        {"2100-03-01", "yyyy/mm/dd", '-', 73110},
        {"0001-01-01", "yyyy/mm/dd", '-', kFirstCalendarDay},
        {"9999-12-31", "yyyy/mm/dd", '-', kLastCalendarDay},
    };
    for (const auto& c : valid) {
        // The format gives the order of year, month and day; the separator expected in the text is
        // the one from the settings, whatever the format shows. An empty format reads month, day,
        // year.
        settings.ShortDateFormat = c.Format;
        settings.DateSeparator = c.Separator;
        std::int32_t day = 0;
        EXPECT_TRUE(TryTextToDate(c.Text, settings, 2025, day)) << c.Text;
        EXPECT_EQ(day, c.Day) << c.Text;
    }
    // The loop left the last row's format and separator behind; the refusals below are judged with
    // the defaults.
    settings = TDateFormatSettings{};
    for (const char* text :
         {"1900-02-29", "2100-02-29", "2023-02-29", "2024-13-01", "2024-00-10", "2024-01-32", "0000-01-01",
          "10000-01-01", "2024-02", "2024/02/29", "2024-02-29x", ""}) {
        std::int32_t day = 0;
        EXPECT_FALSE(TryTextToDate(text, settings, 2025, day)) << text;
    }
}

// A year of one or two digits lands in the hundred years that begin fifty years before the current
// one: for 2025 that is 1975 to 2074, so 75 becomes 1975 and 74 becomes 2074. Three digits are
// taken as written.
TEST(CalendarTest, ShortYearsLandInTheCenturyWindow) {
    const TDateFormatSettings settings;
    struct {
        const char* Text;
        int CurrentYear;
        int Year;
    } const cases[] = {
        {"24-02-29", 2025, 2024}, {"75-01-01", 2025, 1975}, {"74-01-01", 2025, 2074},
        {"0-01-01", 2025, 2000},  {"99-12-31", 1960, 1999}, {"024-01-01", 2025, 24},
    };
    for (const auto& c : cases) {
        std::int32_t day = 0;
        ASSERT_TRUE(TryTextToDate(c.Text, settings, c.CurrentYear, day)) << c.Text;
        EXPECT_EQ(CivilDate(day).Year, c.Year) << c.Text;
    }
}

// A date alone means its midnight, but a time alone is refused. Day -1 at 06:00 again counts away
// from zero and gives -108000.
TEST(CalendarTest, DateTimeTexts) {
    const TDateFormatSettings settings;
    struct {
        const char* Text;
        long double Seconds;
    } const valid[] = {
        {"2024-02-29 13:45:30", kLeapDay2024 * 86400.0L + 49530},
        {"2024-02-29   1:45 pm", kLeapDay2024 * 86400.0L + 49500},
        {"2000-01-01", 36526 * 86400.0L},
        {"1899-12-29 06:00", -108000},
    };
    for (const auto& c : valid) {
        long double seconds = 0;
        EXPECT_TRUE(TryTextToDateTime(c.Text, settings, 2025, seconds)) << c.Text;
        EXPECT_EQ(seconds, c.Seconds) << c.Text;
    }
    for (const char* text : {"2024-02-30 10:00", "2024-02-29 25:00", "2024-02-29x10:00", "13:45", ""}) {
        long double seconds = 0;
        EXPECT_FALSE(TryTextToDateTime(text, settings, 2025, seconds)) << text;
    }
}

} // namespace
} // namespace kq
