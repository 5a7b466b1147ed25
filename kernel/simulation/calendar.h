#pragma once
// The calendar of date-time values and their texts. A date-time counts days since midnight at the
// start of 30 December 1899 (the day count), local time, with the time of day as the fraction; a
// negative value is a day before that with the time of day as the magnitude of its fraction
// (-1.25 is 29 December 1899 06:00). Scripts see date-times in seconds, the day count times 86400.
//
// The conversions take the regional settings they are given (kernel/simulation/regional_settings.h reads
// those of the host). The defaults, which the C locale keeps: English names of days and months, "-"
// between the parts of a date and ":" between those of a time, dates written year first.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/base/general_routines.h"

namespace kq {

inline constexpr long double kSecondsPerDay = 86400;
// The day counts of 1 January 0001 and 31 December 9999, the ends of the calendar range.
inline constexpr std::int32_t kFirstCalendarDay = -693593;
inline constexpr std::int32_t kLastCalendarDay = 2958465;

// The regional settings that the conversions read. In a format, "/" stands for DateSeparator and
// ":" for TimeSeparator.
struct TDateFormatSettings {
    char DateSeparator = kDateSeparator;
    char TimeSeparator = kTimeSeparator;
    std::string ShortDateFormat = "yyyy/mm/dd";
    std::string LongDateFormat = "dddd, mmmm dd yyyy";
    // From Sunday, from January.
    std::array<std::string, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
    std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};
    // A year of one or two digits lands within the CenturyWindow years before the current year and
    // the 100 - CenturyWindow years from it on.
    int CenturyWindow = 50;
};

struct TCivilDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
};

// A date-time split into its day and the time of day in whole milliseconds.
struct TDateTimeParts {
    std::int32_t Day = 0;
    std::int32_t Millisecond = 0;
};

bool IsLeapYear(std::int64_t year);
// 28 to 31; Month must be 1..12.
int MonthLength(int month, std::int64_t year);
// The day count of a date of the calendar range (not checked).
std::int32_t DayCount(int year, int month, int day);
// The date of a day count of the calendar range.
TCivilDate CivilDate(std::int32_t day);
// 1 for Sunday ... 7 for Saturday.
int WeekdayNumber(std::int32_t day);
// 1 for 1 January ... 366.
int DayNumberInYear(std::int32_t day);
// The ISO 8601 week: weeks start on Monday and week 1 holds the year's first Thursday.
int IsoWeekOfYear(std::int32_t day);

// Seconds as a date-time: the day is Seconds / 86400 truncated toward 0, the time of day the rest's
// magnitude rounded to milliseconds. False when the day lies outside the calendar range.
bool SplitDateTime(long double seconds, TDateTimeParts& parts);
// The seconds of Day with SecondsOfDay added, or taken away for a day before the origin.
long double JoinDateTime(std::int32_t day, long double secondsOfDay);

// The date-time Parts written in Format: d dd ddd dddd (day, short and long day name), ddddd and
// dddddd (short and long date format), m mm mmm mmmm (month, its names; minutes right after an
// hour code), yy yyyy, h hh (12-hour clock when am/pm, a/p or ampm follows), n nn, s ss, am/pm,
// a/p, ampm, "/" and ":" for the separators, quoted literals in ' or ". Codes ignore case; any
// other character stands for itself.
std::string FormatDateTime(std::string_view format, const TDateTimeParts& parts,
                           const TDateFormatSettings& settings);

// Hours and minutes with optional seconds, separated by TimeSeparator, with an optional am or pm
// before or after; blanks around the parts are allowed. False when the text is not such a time.
bool TryTextToTime(std::string_view text, const TDateFormatSettings& settings, long double& secondsOfDay);
// Three numbers separated by DateSeparator, in the order of ShortDateFormat; a year of one or two
// digits is placed in the century window around CurrentYear.
bool TryTextToDate(std::string_view text, const TDateFormatSettings& settings, int currentYear,
                   std::int32_t& day);
// A date, optionally followed by blanks and a time; the result in seconds.
bool TryTextToDateTime(std::string_view text, const TDateFormatSettings& settings, int currentYear,
                       long double& seconds);

// The wall clock as a local date-time in seconds, with the fraction of the second.
long double LocalNowSeconds();
// The year of the local date.
int LocalCurrentYear();

} // namespace kq
