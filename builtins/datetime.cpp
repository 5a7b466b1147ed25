/*
 * Converts between date-times counted in seconds, their texts and their calendar parts for
 * scripts. Each built-in evaluates its parameters from the script node by position, lets the
 * calendar routines do the arithmetic, and returns a number; DateTime also leaves a text in its
 * result argument. Input that cannot be converted goes through ReportConversionError to the
 * interpreter and yields 0. The one state shared here is the simulator's WallClockStart, which
 * BaseTime reads and SetBaseTime writes. The tables at the end tie the functions to their numbers,
 * and they take effect once RegisterDateTimeBuiltins has run.
 */
#include "builtins/datetime.h"

#include <cstdint>
#include <exception>
#include <string>

#include "kernel/base/general_routines.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"
#include "kernel/simulation/assignment.h"
#include "kernel/simulation/calendar.h"
#include "kernel/simulation/regional_settings.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

constexpr const char* kDefaultDateTimeFormat = "dddd, mmmm dd yyyy hh:mm:ss";

// Reports a conversion that failed as the guarded evaluation reports an exception of the built-in; 0.
long double ReportConversionError(TScriptNode* node, const std::string& message) {
    // The exception is built and handed over as an object, not thrown here, so the built-in itself
    // ends with an ordinary return.
    gInterpreter->ReportEvaluationException(node, std::make_exception_ptr(EConvertError(message)));
    return 0;
}

long double ReportOutOfRange(TScriptNode* node, long double value) {
    return ReportConversionError(node, FormatShortest(value) + " is outside the calendar range");
}

// The first character of the text of parameter Index replaces Setting; an empty text leaves it.
void OverrideSeparator(TScriptNode* node, int index, char& setting) {
    // The emptiness test has to come first, because front() of an empty string is undefined. Of a
    // longer text only the first character counts, so ".-" sets '.'.
    std::string text;
    if (!Text(node, index, text).empty()) setting = text.front();
}

long double Now(int, TScriptNode*, std::string&) {
    return LocalNowSeconds();
}

// The date-time of simulated time 0: the wall clock at the last model reset.
long double BaseTime(int, TScriptNode*, std::string&) {
    return gSimulator != nullptr ? gSimulator->WallClockStart : 0;
}

// The writing side of built-in 460, run when a script assigns to it. Without a simulator the value
// is dropped, just as BaseTime then reads 0.
void SetBaseTime(const TAssignment& assignment) {
    if (gSimulator != nullptr) gSimulator->WallClockStart = static_cast<double>(assignment.Value);
}

// Gives two results at once: the formatted text in result and the unchanged seconds as the number.
// When the seconds lie outside the calendar range, result is not written.
long double DateTime(int paramCount, TScriptNode* node, std::string& result) {
    std::string scratch;
    const long double seconds = Num(node, 1, scratch);
    const std::string format = paramCount == 2 ? Text(node, 2, scratch) : kDefaultDateTimeFormat;
    TDateTimeParts parts;
    if (!SplitDateTime(seconds, parts)) return ReportOutOfRange(node, seconds);
    result = FormatDateTime(format, parts, HostDateFormatSettings());
    return seconds;
}

// The separator is replaced in a local copy of the host settings, so the override ends with this
// call. The text is tried as written first and then in the form DigitsOnly makes of it; an error
// is reported only when both fail.
long double TimeStr(int paramCount, TScriptNode* node, std::string&) {
    TDateFormatSettings settings = HostDateFormatSettings();
    if (paramCount == 2) OverrideSeparator(node, 2, settings.TimeSeparator);
    std::string text;
    Text(node, 1, text);
    long double seconds = 0;
    if (TryTextToTime(text, settings, seconds) ||
        TryTextToTime(DigitsOnly(text, settings.TimeSeparator), settings, seconds))
        return seconds;
    return ReportConversionError(node, "'" + text + "' is not a valid time");
}

long double DateStr(int paramCount, TScriptNode* node, std::string&) {
    TDateFormatSettings settings = HostDateFormatSettings();
    std::string text;
    if (paramCount >= 2) OverrideSeparator(node, 2, settings.DateSeparator);
    // The string serves as scratch space here, so parameter 1 must be read after this line; read
    // earlier, the date would be overwritten by the format.
    if (paramCount == 3) settings.ShortDateFormat = Text(node, 3, text);
    Text(node, 1, text);
    const int year = LocalCurrentYear();
    std::int32_t day = 0;
    // Both attempts fill the same day count, and the second runs only if the first fails. The
    // result is a whole number of days in seconds: day 2 gives 2 * kSecondsPerDay.
    if (TryTextToDate(text, settings, year, day) ||
        TryTextToDate(DigitsOnly(text, settings.DateSeparator), settings, year, day))
        return day * kSecondsPerDay;
    return ReportConversionError(node, "'" + text + "' is not a valid date");
}

long double DateTimeStr(int, TScriptNode* node, std::string&) {
    const TDateFormatSettings settings = HostDateFormatSettings();
    std::string text;
    Text(node, 1, text);
    const int year = LocalCurrentYear();
    long double seconds = 0;
    // The second attempt needs both separators, since the text holds a date and a time. Unlike
    // TimeStr and DateStr, this built-in takes them from the host settings alone.
    if (TryTextToDateTime(text, settings, year, seconds) ||
        TryTextToDateTime(LocalDateTimeText(text, settings.DateSeparator, settings.TimeSeparator), settings, year,
                          seconds))
        return seconds;
    return ReportConversionError(node, "'" + text + "' is not a valid date and time");
}

// These three wrappers turn one field of a civil date into a plain function from day to int, the
// shape CalendarPart needs as its template argument.
int DayOfMonthOf(std::int32_t day) {
    return CivilDate(day).Day;
}
int MonthOfDay(std::int32_t day) {
    return CivilDate(day).Month;
}
int YearOfDay(std::int32_t day) {
    return CivilDate(day).Year;
}

// The built-in of a calendar part of the date-time of parameter 1; outside the calendar range the
// failure is reported and the result is 0.
template <int (*Part)(std::int32_t)> long double CalendarPart(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const long double seconds = Num(node, 1, scratch);
    TDateTimeParts parts;
    if (!SplitDateTime(seconds, parts)) return ReportOutOfRange(node, seconds);
    // Part sees the day alone, so every moment within one day gives the same answer.
    return Part(parts.Day);
}

long double DaysInMonth(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const std::int32_t month = Int(node, 1, scratch);
    const std::int32_t year = Int(node, 2, scratch);
    // Checked before MonthLength is called, so that it sees only 1 to 12; 0 and 13 are reported.
    // The year is passed on because the length of February depends on it.
    if (month < 1 || month > 12)
        return ReportConversionError(node, std::to_string(month) + " is not a valid month");
    return MonthLength(month, year);
}

long double DaysInYear(int, TScriptNode* node, std::string&) {
    std::string scratch;
    return IsLeapYear(Int(node, 1, scratch)) ? 366 : 365;
}

// The first day of the year within the calendar range: the origin for 1899, else 1 January.
long double StartOfYear(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const std::int32_t year = Int(node, 1, scratch);
    // Years before 1899 are answered with -1 and no error report. The value cannot be mistaken for
    // a start of year, as 1899 gives 0 and later years lie after the origin.
    if (year < 1899) return -1;
    if (year == 1899) return 0;
    if (year > CivilDate(kLastCalendarDay).Year) return ReportOutOfRange(node, year);
    return DayCount(year, 1, 1) * kSecondsPerDay;
}

const TFunctionTableRow kDateTimeRoutines[] = {
    {455, Now},
    {456, DateTime},
    {457, TimeStr},
    {458, DateTimeStr},
    {459, DateStr},
    {460, BaseTime},
    {1098, CalendarPart<WeekdayNumber>},
    {1099, CalendarPart<DayOfMonthOf>},
    {1100, CalendarPart<DayNumberInYear>},
    {1101, DaysInMonth},
    {1102, DaysInYear},
    {1103, CalendarPart<YearOfDay>},
    {1104, CalendarPart<MonthOfDay>},
    {1105, CalendarPart<IsoWeekOfYear>},
    {1267, StartOfYear},
};

// Number 460 stands in both tables, which makes the base time readable as a function and
// assignable as a target.
const TTargetRow kDateTimeTargets[] = {
    {460, SetBaseTime},
};

} // namespace

void RegisterDateTimeBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kDateTimeRoutines);
    ApplyTargetRows(kDateTimeTargets);
}

} // namespace kq
