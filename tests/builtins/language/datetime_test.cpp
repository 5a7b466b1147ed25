/*
 * Checks the script built-ins that turn date and time texts into seconds, format seconds as text
 * and pick out parts of the calendar. Second 0 is midnight of 30 December 1899, and days are
 * written as a day count times 86400. Tables of valid input run first and check once at the end
 * that no error piled up, while tables of invalid input take the single expected error after each
 * row. The locale tests switch the time locale of the whole process and must put it back. The last
 * tests need a started core, because they read and move the wall clock start held by gSimulator.
 */
#include <gtest/gtest.h>

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <ctime>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/simulation/simulator.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/kernel/simulation/core_startup_fixture.h"

namespace kq {
namespace {

// 1 January 9999 and 1 January 2020 in seconds.
constexpr long double kSecondsOf9999 = 255579926400;
// 1 January 2020 is day 43831, and 43831 * 86400 gives this number.
constexpr long double kSecondsOf2020 = 3786998400;

class DateTimeTest : public ScriptTest {
protected:
    // The error line of a conversion that failed in the built-in Name.
    static std::string ConversionError(const std::string& name, const std::string& message) {
        return GetLangText(3023) + " \"" + name + "\":" + message;
    }

    // Gives today's date in local time, in the form the script format yyyy/mm/dd produces with the
    // separator "-", so the two texts can be compared directly.
    static std::string LocalDateText() {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // The date takes 10 characters and a terminating zero, so 16 are enough.
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &local);
        return text;
    }
};

struct TNumberCase {
    const char* Script;
    long double Number;
};

TEST_F(DateTimeTest, TimeTextsToSeconds) {
    // The value is the number of seconds since midnight: 12:30 is 12*3600 + 30*60 = 45000, and
    // 1:30 pm is 13.5*3600 = 48600, while 12:00 am is 0. A point or an h separates as well as the
    // colon does, and giving a separator does not shut out the colon.
    const std::vector<TNumberCase> cases = {
        {"TimeStr([12:30])", 45000},      {"TimeStr([12:30:15])", 45015},  {"TimeStr([0:00])", 0},
        {"TimeStr([23:59:59])", 86399},   {"TimeStr([1:30 pm])", 48600},   {"TimeStr([12:00 am])", 0},
        {"TimeStr([12h30])", 45000},      {"TimeStr([12.30.15])", 45015},  {"TimeStr([12.30], [.])", 45000},
        {"TimeStr([12:30], [.])", 45000}, {"TimeStr([9h05], [h])", 32700}, {"TimeStr([12:30], [])", 45000},
    };
    for (const TNumberCase& c : cases) {
        const TScriptResult result = Run(c.Script);
        EXPECT_EQ(result.Number, c.Number) << c.Script;
        // The conversion leaves no text behind, so the parameter's own text must not travel along
        // with the number.
        EXPECT_EQ(result.Text, "") << c.Script;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DateTimeTest, SeparatorGivenForOneCallIsPutBack) {
    // The separator and the date order given as parameters hold for that call alone. The
    // formatting calls in between would show a leftover separator, as ":" and "/" in a format
    // print the current one.
    EXPECT_EQ(Run("TimeStr([12.30], [.])").Number, 45000);
    EXPECT_EQ(Run("DateTime(45000, [hh:nn])").Text, "12:30");
    EXPECT_EQ(Run("DateStr([29.02.2024], [.], [dd/mm/yyyy])").Number, 45351 * 86400.0L);
    EXPECT_EQ(Run("DateTime(0, [yyyy/mm/dd])").Text, "1899-12-30");
    // Reads year first again, although the call before last was given a day-first order.
    EXPECT_EQ(Run("DateStr([2024-02-29])").Number, 45351 * 86400.0L);
    // A text that fails to convert leaves the built-in by another path, and the separator has to
    // be put back there too, which the last line checks.
    EXPECT_EQ(Run("TimeStr([7 o'clock], [.])").Number, 0);
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_EQ(Run("DateTime(45000, [hh:nn])").Text, "12:30");
}

TEST_F(DateTimeTest, DateTextsToSeconds) {
    // The day numbers pin down the leap years: 28 February and 1 March 1900 are days 60 and 61
    // because 1900 has no 29 February, while 2000 has one on day 36585. A day before 30 December
    // 1899 is negative. The third parameter gives the order of day, month and year, and spaces may
    // stand between the parts even when another separator is given.
    const std::vector<TNumberCase> cases = {
        {"DateStr([2000-02-29])", 36585 * 86400.0L},
        {"DateStr([2000-03-01])", 36586 * 86400.0L},
        {"DateStr([2024-02-29])", 45351 * 86400.0L},
        {"DateStr([1900-02-28])", 60 * 86400.0L},
        {"DateStr([1900-03-01])", 61 * 86400.0L},
        {"DateStr([2100-03-01])", 73110 * 86400.0L},
        {"DateStr([1999-12-31])", 36525 * 86400.0L},
        {"DateStr([2000-01-01])", 36526 * 86400.0L},
        {"DateStr([1899-12-30])", 0},
        {"DateStr([1899-12-29])", -86400},
        {"DateStr([2024/02/29])", 45351 * 86400.0L}, // rewritten with the regional separator
        {"DateStr([2024.2.29])", 45351 * 86400.0L},
        {"DateStr([24-02-29])", 45351 * 86400.0L}, // a two-digit year in the century window
        {"DateStr([02/29/2024], [/], [mm/dd/yyyy])", 45351 * 86400.0L},
        {"DateStr([29 2 2024], [.], [dd/mm/yyyy])", 45351 * 86400.0L},
        {"DateStr([2024-02-29], [])", 45351 * 86400.0L},
    };
    for (const TNumberCase& c : cases)
        EXPECT_EQ(Run(c.Script).Number, c.Number) << c.Script;
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DateTimeTest, DateAndTimeTextsToSeconds) {
    // Before day 0 the time of day is added to the size of the negative number, not to its value:
    // 29 December 1899 06:00 is -(86400 + 21600) = -108000, not -64800. A text without a time
    // means midnight, and 13:45:30 adds 49530 seconds.
    const std::vector<TNumberCase> cases = {
        {"DateTimeStr([2024-02-29 13:45:30])", 45351 * 86400.0L + 49530},
        {"DateTimeStr([2024/02/29 13h45])", 45351 * 86400.0L + 49500},
        {"DateTimeStr([2000-01-01])", 36526 * 86400.0L},
        {"DateTimeStr([1899-12-29 06:00])", -108000},
        {"DateTimeStr([1999-12-31 23:59:59])", 36526 * 86400.0L - 1},
    };
    for (const TNumberCase& c : cases)
        EXPECT_EQ(Run(c.Script).Number, c.Number) << c.Script;
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DateTimeTest, TextsThatDoNotConvertAreReportedWithTheBuiltin) {
    // The message quotes the text as the script gave it, so 2100/02/29 keeps its slashes.
    // 29.02.2024 fails although its separator is given, because without a third parameter the year
    // is expected first.
    struct {
        const char* Script;
        std::string Error;
    } const cases[] = {
        {"TimeStr([noon])", ConversionError("TimeStr", "'noon' is not a valid time")},
        {"TimeStr([24:00])", ConversionError("TimeStr", "'24:00' is not a valid time")},
        {"TimeStr([12:30:99])", ConversionError("TimeStr", "'12:30:99' is not a valid time")},
        {"DateStr([1900-02-29])", ConversionError("DateStr", "'1900-02-29' is not a valid date")},
        {"DateStr([2100/02/29])", ConversionError("DateStr", "'2100/02/29' is not a valid date")},
        {"DateStr([2024-13-01])", ConversionError("DateStr", "'2024-13-01' is not a valid date")},
        {"DateStr([29.02.2024], [.])", ConversionError("DateStr", "'29.02.2024' is not a valid date")},
        {"DateTimeStr([2024-02-30 10:00])",
         ConversionError("DateTimeStr", "'2024-02-30 10:00' is not a valid date and time")},
    };
    for (const auto& c : cases) {
        const TScriptResult result = Run(c.Script);
        EXPECT_EQ(result.Number, 0) << c.Script;
        // Demands exactly one error for each row and empties the list for the next.
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{c.Error}) << c.Script;
    }
}

TEST_F(DateTimeTest, DateTimeFormatsTheValueAndReturnsIt) {
    // In a format mm is the month and nn the minute, and "/" prints the date separator, here "-".
    // 3918375930 is 45351 * 86400 + 49530, so 29 February 2024 13:45:30. The values 5184000 and
    // 5270400 are days 60 and 61, which must print as 28 February and 1 March 1900. Without a
    // format the long date and the time are printed.
    struct {
        const char* Script;
        const char* Text;
    } const cases[] = {
        {"DateTime(0)", "Saturday, December 30 1899 00:00:00"},
        {"DateTime(86400, [yyyy-mm-dd])", "1899-12-31"},
        {"DateTime(3918375930)", "Thursday, February 29 2024 13:45:30"},
        {"DateTime(3918375930, [ddd d mmm yy, h:nn am/pm])", "Thu 29 Feb 24, 1:45 pm"},
        {"DateTime(3918375930, [dd/mm/yyyy])", "29-02-2024"},
        {"DateTime(-108000, [yyyy/mm/dd hh:nn])", "1899-12-29 06:00"},
        {"DateTime(5184000, [dddd d mmmm yyyy])", "Wednesday 28 February 1900"},
        {"DateTime(5270400, [dddd d mmmm yyyy])", "Thursday 1 March 1900"},
        {"DateTime(6316704000, [dddd d mmmm yyyy])", "Monday 1 March 2100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.Script).Text, c.Text) << c.Script;
    // The number comes back unchanged with its fraction, even though the format shows only the
    // year.
    EXPECT_EQ(Run("DateTime(3918375930.25, [yyyy])").Number, 3918375930.25L);
    EXPECT_TRUE(TakeErrors().empty());

    // A value outside the calendar gives neither number nor text, only the report.
    const TScriptResult outside = Run("DateTime(1E15)");
    EXPECT_EQ(outside.Number, 0);
    EXPECT_EQ(outside.Text, "");
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{ConversionError("DateTime", "1E15 is outside the calendar range")});
}

TEST_F(DateTimeTest, TextNumberTextRoundTrips) {
    // The texts cover leap days, years without one, a day before day 0 and the first and last day
    // of the calendar, 0001-01-01 and 9999-12-31. The last seconds of a day catch a conversion
    // that rounds over into the next day.
    for (const char* text :
         {"2000-02-29 00:00:00", "2000-03-01 12:00:00", "2024-02-29 23:59:59", "1900-02-28 12:34:56",
          "1900-03-01 00:00:01", "2100-02-28 18:00:00", "2100-03-01 06:30:00", "1999-12-31 23:59:59",
          "2000-01-01 00:00:00", "1899-12-29 06:00:00", "0001-01-01 00:00:00", "9999-12-31 23:59:59"}) {
        const std::string script =
            std::string("DateTime(DateTimeStr([") + text + "]), [yyyy/mm/dd hh:nn:ss])";
        EXPECT_EQ(Run(script).Text, text) << script;
    }
    for (const char* text : {"2000-02-29", "2024-02-29", "1900-02-28", "2100-03-01", "1999-12-31"}) {
        // The format ddddd prints the short date of the current locale, which in this test is
        // year, month and day joined by "-", the same as the source text.
        const std::string script = std::string("DateTime(DateStr([") + text + "]), [ddddd])";
        EXPECT_EQ(Run(script).Text, text) << script;
    }
    for (const char* text : {"00:00:00", "12:30:00", "23:59:59"}) {
        const std::string script = std::string("DateTime(TimeStr([") + text + "]), [hh:nn:ss])";
        EXPECT_EQ(Run(script).Text, text) << script;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

// Weekdays count from Sunday as 1, so day 0, a Saturday, gives 7. Weeks follow ISO 8601: 1 January
// 2021 still belongs to week 53 of the year before, and 30 December 2024 already to week 1 of the
// next.
TEST_F(DateTimeTest, CalendarParts) {
    // 3155846400 is the first second of 2000, so one second less is still 1999. The month 1.6 is
    // rounded to 2 before use. StartOfYear(1900) is 2 * 86400 = 172800; for the earlier years 1899
    // and 1800 it gives 0 and -1, which are not the first days of those years.
    const std::vector<TNumberCase> cases = {
        {"DayOfWeek(0)", 7},
        {"DayOfWeek(86400)", 1},
        {"DayOfWeek(3918375930)", 5},
        {"DayOfWeek(-108000)", 6},
        {"DayOfMonth(3160944000)", 29},
        {"MonthOf(3160944000)", 2},
        {"YearOf(3160944000)", 2000},
        {"DayOfYear(3161030400)", 61},
        {"DayOfYear(6316704000)", 60},
        {"DayOfYear(3155760000)", 365},
        {"DayOfYear(DateStr([2000-12-31]))", 366},
        {"YearOf(3155846399)", 1999},
        {"YearOf(3155846400)", 2000},
        {"DayOfMonth(-108000)", 29},
        {"YearOf(-108000)", 1899},
        {"WeekOf(DateStr([2021-01-01]))", 53},
        {"WeekOf(DateStr([2024-12-30]))", 1},
        {"WeekOf(3918375930)", 9},
        {"DaysInMonth(2, 2000)", 29},
        {"DaysInMonth(2, 1900)", 28},
        {"DaysInMonth(2, 2024)", 29},
        {"DaysInMonth(2, 2100)", 28},
        {"DaysInMonth(12, 1999)", 31},
        {"DaysInMonth(1.6, 2000)", 29},
        {"DaysInYear(2000)", 366},
        {"DaysInYear(1900)", 365},
        {"DaysInYear(2024)", 366},
        {"DaysInYear(2100)", 365},
        {"StartOfYear(1900)", 172800},
        {"StartOfYear(1800)", -1},
        {"StartOfYear(1899)", 0},
        {"StartOfYear(2000)", 36526 * 86400.0L},
        {"StartOfYear(2100)", 73051 * 86400.0L},
        {"StartOfYear(9999)", kSecondsOf9999},
    };
    for (const TNumberCase& c : cases)
        EXPECT_EQ(Run(c.Script).Number, c.Number) << c.Script;
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DateTimeTest, CalendarPartsOutsideTheRangeAreReported) {
    // The year 10000 is one past the last year of the calendar, and months run from 1 to 12. The
    // messages write 1E12 and -6E10 out in full, while DateTime reports 1E15 in the short form.
    struct {
        const char* Script;
        std::string Error;
    } const cases[] = {
        {"YearOf(1E12)", ConversionError("YearOf", "1000000000000 is outside the calendar range")},
        {"DayOfWeek(-6E10)", ConversionError("DayOfWeek", "-60000000000 is outside the calendar range")},
        {"StartOfYear(10000)", ConversionError("StartOfYear", "10000 is outside the calendar range")},
        {"DaysInMonth(13, 2000)", ConversionError("DaysInMonth", "13 is not a valid month")},
        {"DaysInMonth(0, 2000)", ConversionError("DaysInMonth", "0 is not a valid month")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.Script).Number, 0) << c.Script;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{c.Error}) << c.Script;
    }
}

TEST_F(DateTimeTest, NowIsTheLocalDateTime) {
    // The date is read before and after the script because midnight may pass in between; the
    // script must agree with one of the two.
    const std::string before = LocalDateText();
    const TScriptResult now = Run("DateTime(Now, [yyyy/mm/dd])");
    const std::string after = LocalDateText();
    EXPECT_TRUE(now.Text == before || now.Text == after) << now.Text;
    // DateTime hands back the number it formatted, so this is the value of Now itself.
    EXPECT_GT(now.Number, kSecondsOf2020);
}

TEST_F(DateTimeTest, EveryDateTimeBuiltinIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : {455, 456, 457, 458, 459, 460, 1098, 1099, 1100, 1101, 1102, 1103, 1104, 1105, 1267}) {
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
        // A search backwards from position 0 can match only at the start, so a result of 0 means
        // that the syntax text begins with the name of the function.
        EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind(interpreter.FunctionName(id), 0), 0u) << id;
        EXPECT_NE(GetLangText(kHelpTextBase + id).front(), '[') << id;
    }
}

TEST_F(DateTimeTest, WithoutASimulatorBaseTimeIsZeroAndCannotBeSet) {
    // Set still returns the value it was given and reports nothing; only reading BaseTime
    // afterwards shows that nothing was stored.
    EXPECT_EQ(Run("Set(BaseTime, 5)").Number, 5);
    EXPECT_EQ(Run("BaseTime").Number, 0);
    EXPECT_TRUE(TakeErrors().empty());
}

// The date built-ins under the locale the program runs under: German (day first, ".", German names)
// and American English (month first, "/"). scripts/install-deps.sh generates the two locales.
class DateTimeLocaleTest : public DateTimeTest {
protected:
    // The locale belongs to the process, not to the test, so without this step later tests would
    // get German or American dates. It also runs when an assertion has ended the test early.
    void TearDown() override {
        std::setlocale(LC_TIME, "C");
        DateTimeTest::TearDown();
    }
    // Creates each locale only to see whether the system has it, which leaves the locale of the
    // process untouched, and frees it again. Both are needed, so one missing locale is enough for
    // false.
    static bool HasLocales() {
        for (const char* name : {kGerman, kAmerican}) {
            const locale_t locale = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
            if (locale == static_cast<locale_t>(nullptr)) return false;
            freelocale(locale);
        }
        return true;
    }
    static constexpr const char* kGerman = "de_DE.UTF-8";
    static constexpr const char* kAmerican = "en_US.UTF-8";
};

TEST_F(DateTimeLocaleTest, DatesFollowTheLocaleTheProgramRunsUnder) {
    ASSERT_TRUE(HasLocales()) << "the locales de_DE.UTF-8 and en_US.UTF-8 are missing: run scripts/install-deps.sh";
    // All rows run on one interpreter while the locale changes between them, so the built-ins must
    // follow the locale in force at each call and not one remembered from the start. The rows
    // under "C" come last to show that the change back is followed as well. Texts with "-" are
    // accepted under the German and American locales too, but day and month keep the order of the
    // locale.
    const struct {
        const char* Locale;
        const char* Script;
        const char* Text;
        long double Number;
    } cases[] = {
        {kGerman, "DateTime(86400, [ddddd])", "31.12.1899", 86400},
        {kGerman, "DateTime(0, [dddd d. mmmm yyyy hh:nn])", "Samstag 30. Dezember 1899 00:00", 0},
        {kGerman, "DateTime(3786998400, [ddd d. mmm])", "Mi 1. Jan", 3786998400},
        {kGerman, "DateStr([31.12.1899])", "", 86400},
        {kGerman, "DateStr([31-12-1899])", "", 86400},
        {kGerman, "DateTimeStr([31.12.1899 12:30])", "", 86400 + 45000},
        {kAmerican, "DateTime(86400, [ddddd])", "12/31/1899", 86400},
        {kAmerican, "DateTime(0, [dddd, mmmm d])", "Saturday, December 30", 0},
        {kAmerican, "DateStr([12/31/1899])", "", 86400},
        {kAmerican, "DateTimeStr([12-31-1899 12.30])", "", 86400 + 45000},
        {"C", "DateTime(86400, [ddddd])", "1899-12-31", 86400},
        {"C", "DateStr([1899-12-31])", "", 86400},
    };
    for (const auto& c : cases) {
        // A null result means that the switch failed, and the row would then run under the locale
        // of the row before.
        ASSERT_NE(std::setlocale(LC_TIME, c.Locale), nullptr) << c.Locale;
        const TScriptResult result = Run(c.Script);
        EXPECT_EQ(result.Text, c.Text) << c.Locale << " " << c.Script;
        EXPECT_EQ(result.Number, c.Number) << c.Locale << " " << c.Script;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

using BaseTimeTest = StartedCoreTest;

TEST_F(BaseTimeTest, BaseTimeIsTheWallClockOfTheLastResetAsNowGivesIt) {
    const long double start = Run("BaseTime").Number;
    EXPECT_EQ(start, gSimulator->WallClockStart);
    const long double now = Run("Now").Number;
    EXPECT_LE(start, now);
    EXPECT_GT(start, now - 60) << "the start-up reset just happened";
    // A second reset has to take the clock anew, so BaseTime may not be earlier than the Now read
    // before it.
    gSimulator->Reset(true);
    EXPECT_GE(Run("BaseTime").Number, now);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(BaseTimeTest, SettingBaseTimeMovesTheStartOfTheWallClockRun) {
    EXPECT_EQ(Run("Set(BaseTime, 3786998400)").Number, 3786998400);
    // Set writes through to the simulator, whose own field must hold the new start, and BaseTime
    // reads it back from there.
    EXPECT_EQ(gSimulator->WallClockStart, 3786998400);
    EXPECT_EQ(Run("BaseTime").Number, 3786998400);
    // Puts the start 100 seconds into the past, so the simulator's target should be about 100; the
    // upper limit below leaves a slow machine nearly a minute.
    Run("BaseTime := Now - 100");
    // Now counts whole seconds, so its second may tick between the reset and the assignment.
    const double target = gSimulator->WallClockTarget();
    EXPECT_GT(target, 99);
    EXPECT_LT(target, 160) << "a run synchronised with the wall clock goes on 100 seconds after its start";
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq
