/*
 * Converts between seconds, day numbers with a time of day, and date and time texts. For output,
 * SplitDateTime turns seconds into parts and FormatDateTime passes them to TDateTimeWriter, which
 * walks the format token by token. For input, TDateTimeScanner moves through the text while
 * ScanDate and ScanTime check its fields, and JoinDateTime builds the seconds. Day numbers rest on
 * the calendar of std::chrono, and negative ones have a mirrored layout that SplitDateTime and
 * JoinDateTime must share. Apart from the two functions that read the local clock, results depend
 * on the arguments alone.
 */
#include "kernel/simulation/calendar.h"

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>

namespace kq {

namespace {

using std::chrono::sys_days;

// Day 0. The day after it is 1, so 1 January 1900 is day 2, and earlier dates are negative.
constexpr sys_days kOrigin = std::chrono::year{1899} / 12 / 30;
constexpr std::int32_t kMillisecondsPerDay = 86400000;

sys_days DayToSysDays(std::int32_t day) {
    return kOrigin + std::chrono::days{day};
}

// Changes ASCII letters only, so that matching does not depend on the locale.
char UpperAscii(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Pos must not lie beyond the end of Text: the subtraction is unsigned and would wrap to a huge
// length.
bool StartsWithIgnoringCase(std::string_view text, std::size_t pos, std::string_view word) {
    if (text.size() - pos < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (UpperAscii(text[pos + k]) != UpperAscii(word[k])) return false;
    return true;
}

// Fills up with zeros but never cuts: 7 with two digits gives "07", 123 with two digits stays
// "123".
std::string Padded(int value, int digits) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    return text;
}

// Writes one date-time in a format; see FormatDateTime.
class TDateTimeWriter {
public:
    // Splits the time once for all tokens: 49530500 ms gives hour 13, minute 45 (825 % 60) and
    // second 30 (49530 % 60); the rest of the second is dropped.
    TDateTimeWriter(const TDateTimeParts& parts, const TDateFormatSettings& settings)
        : date_(CivilDate(parts.Day)), weekday_(WeekdayNumber(parts.Day)), hour_(parts.Millisecond / 3600000),
          minute_(parts.Millisecond / 60000 % 60), second_(parts.Millisecond / 1000 % 60),
          settings_(settings) {}

    // Level counts the nesting of the date formats inside a format.
    void Write(std::string_view format, int level) {
        std::size_t pos = 0;
        while (pos < format.size()) {
            const char starter = format[pos];
            char token = UpperAscii(starter);
            if (token >= 'A' && token <= 'Z') {
                // An m whose last preceding letter code was h means minutes. In "hh:mm mm" the
                // first mm is therefore minutes and the second the month, because lastToken_ has
                // become N by then. Separators do not change lastToken_, as only letters are
                // remembered.
                if (token == 'M' && lastToken_ == 'H') token = 'N';
                lastToken_ = token;
            }
            // WriteToken returns a position beyond Pos in each of its cases, which is what ends
            // this loop.
            pos = WriteToken(format, pos, token, level);
        }
    }

    std::string Out;

private:
    // Writes the token that starts at Pos; the position after it.
    std::size_t WriteToken(std::string_view format, std::size_t pos, char token, int level) {
        const std::size_t count = RunLength(format, pos);
        switch (token) {
        case 'Y':
            // One or two letters give two digits, three or more give four: 2007 is written "07" or
            // "2007".
            Out += count <= 2 ? Padded(date_.Year % 100, 2) : Padded(date_.Year, 4);
            return pos + count;
        case 'M':
            WriteMonth(count);
            return pos + count;
        case 'D':
            WriteDay(count, level);
            return pos + count;
        case 'H':
            Out += Padded(TwelveHourClockFollows(format, pos + count) ? TwelveHour() : hour_,
                          count >= 2 ? 2 : 1);
            return pos + count;
        case 'N':
            Out += Padded(minute_, count >= 2 ? 2 : 1);
            return pos + count;
        case 'S':
            Out += Padded(second_, count >= 2 ? 2 : 1);
            return pos + count;
        case 'A':
            return WriteAmPm(format, pos);
        case '/':
            Out += settings_.DateSeparator;
            return pos + 1;
        case ':':
            Out += settings_.TimeSeparator;
            return pos + 1;
        case '\'':
        case '"':
            return WriteQuoted(format, pos);
        default:
            // Characters without a meaning, unknown letters included, are copied one at a time.
            Out += format[pos];
            return pos + 1;
        }
    }

    // The number of characters from Pos that equal the one at Pos, ignoring case.
    static std::size_t RunLength(std::string_view format, std::size_t pos) {
        std::size_t end = pos + 1;
        while (end < format.size() && UpperAscii(format[end]) == UpperAscii(format[pos]))
            ++end;
        return end - pos;
    }

    void WriteMonth(std::size_t count) {
        const std::size_t index = static_cast<std::size_t>(date_.Month - 1);
        if (count <= 2)
            Out += Padded(date_.Month, static_cast<int>(count));
        else
            Out += count == 3 ? settings_.ShortMonthNames[index] : settings_.LongMonthNames[index];
    }

    // Five letters insert the short date format, six or more the long one. These formats may
    // contain such a run themselves, so the level ends the recursion: from level 0 it goes down to
    // 2, where a further run writes nothing.
    void WriteDay(std::size_t count, int level) {
        // Weekdays count from Sunday as 1, so the lists of day names must start with Sunday.
        const std::size_t index = static_cast<std::size_t>(weekday_ - 1);
        if (count <= 2)
            Out += Padded(date_.Day, static_cast<int>(count));
        else if (count == 3)
            Out += settings_.ShortDayNames[index];
        else if (count == 4)
            Out += settings_.LongDayNames[index];
        else if (level < 2)
            Write(count == 5 ? settings_.ShortDateFormat : settings_.LongDateFormat, level + 1);
    }

    // Hours 0 and 12 are both written as 12, and 13 as 1.
    int TwelveHour() const { return hour_ % 12 == 0 ? 12 : hour_ % 12; }

    // An am/pm code follows the hour code before the next hour code, outside quotes.
    static bool TwelveHourClockFollows(std::string_view format, std::size_t pos) {
        bool quoted = false;
        for (; pos < format.size(); ++pos) {
            const char ch = UpperAscii(format[pos]);
            if (ch == '\'' || ch == '"') quoted = !quoted;
            if (quoted) continue;
            // Another hour code ends the search, so in "h h am/pm" the first hour stays on the
            // 24-hour clock and the second uses the 12-hour one.
            if (ch == 'H') return false;
            // The first unquoted a decides: when it starts none of the three codes, the answer is
            // false even if a code follows later.
            if (ch == 'A')
                return StartsWithIgnoringCase(format, pos, "am/pm") ||
                       StartsWithIgnoringCase(format, pos, "a/p") ||
                       StartsWithIgnoringCase(format, pos, "ampm");
        }
        return false;
    }

    // am/pm and a/p keep the case written in the format; ampm writes AM or PM.
    std::size_t WriteAmPm(std::string_view format, std::size_t pos) {
        // Noon counts as pm, midnight as am.
        const bool afternoon = hour_ >= 12;
        if (StartsWithIgnoringCase(format, pos, "am/pm")) {
            // Picks the letters out of the format itself: am stands at offset 0 and pm at offset
            // 3, after the slash. For a/p below, the offsets are 0 and 2.
            Out += format.substr(afternoon ? pos + 3 : pos, 2);
            return pos + 5;
        }
        if (StartsWithIgnoringCase(format, pos, "a/p")) {
            Out += format[afternoon ? pos + 2 : pos];
            return pos + 3;
        }
        if (StartsWithIgnoringCase(format, pos, "ampm")) {
            Out += afternoon ? "PM" : "AM";
            return pos + 4;
        }
        // An a that starts no code is ordinary text; only this one character is consumed.
        Out += format[pos];
        return pos + 1;
    }

    // The text up to the matching quote (or to the end of the format) stands for itself.
    std::size_t WriteQuoted(std::string_view format, std::size_t pos) {
        // Looks for the same kind of quote that opened the text, so the other kind can be written
        // inside it.
        const std::size_t close = format.find(format[pos], pos + 1);
        const std::size_t end = close == std::string_view::npos ? format.size() : close;
        Out += format.substr(pos + 1, end - pos - 1);
        return close == std::string_view::npos ? end : close + 1;
    }

    TCivilDate date_;
    int weekday_;
    int hour_;
    int minute_;
    int second_;
    // Held by reference: the settings must outlive the writer.
    const TDateFormatSettings& settings_;
    // A blank at the start, so that an m before any hour code means the month.
    char lastToken_ = ' ';
};

// Reads a date or time text from left to right; every read skips the blanks before it.
class TDateTimeScanner {
public:
    // The scanner keeps a view, so the text must outlive it.
    explicit TDateTimeScanner(std::string_view text) : text_(text) {}

    // Skips blanks; true when any were skipped.
    bool SkipBlanks() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
        return pos_ > start;
    }

    // Up to five digits, reading on only while the value is below 1000.
    bool Number(int& value, int& digits) {
        // On failure the outputs stay as they were, though the blanks are consumed. "12345" reads
        // as 1234 and leaves the 5, since the value is no longer below 1000 after four digits; a
        // fifth digit is taken only after a leading zero, as in "01234".
        SkipBlanks();
        std::size_t end = pos_;
        int number = 0;
        while (end < text_.size() && end - pos_ < 5 && text_[end] >= '0' && text_[end] <= '9' &&
               number < 1000)
            number = number * 10 + (text_[end++] - '0');
        if (end == pos_) return false;
        digits = static_cast<int>(end - pos_);
        pos_ = end;
        value = number;
        return true;
    }

    // When another character is next, only the blanks are consumed, so a caller can try an
    // optional separator and go on.
    bool Char(char ch) {
        SkipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != ch) return false;
        ++pos_;
        return true;
    }

    // Word in any case.
    bool Word(std::string_view word) {
        SkipBlanks();
        if (!StartsWithIgnoringCase(text_, pos_, word)) return false;
        pos_ += word.size();
        return true;
    }

    bool AtEndAfterBlanks() {
        SkipBlanks();
        return pos_ == text_.size();
    }

    std::string_view Rest() const { return text_.substr(pos_); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// 0 for am, 12 for pm, -1 when neither is next.
int ScanAmPm(TDateTimeScanner& scanner) {
    if (scanner.Word("AM")) return 0;
    if (scanner.Word("PM")) return 12;
    return -1;
}

bool ScanTime(TDateTimeScanner& scanner, char separator, long double& secondsOfDay) {
    // The marker may stand before or after the time: "PM 3:05" and "3:05 PM" mean the same.
    int base = ScanAmPm(scanner);
    int hour = 0;
    int minute = 0;
    int second = 0;
    int digits = 0;
    if (!scanner.Number(hour, digits) || !scanner.Char(separator) || !scanner.Number(minute, digits))
        return false;
    // Seconds may be left out, but a second separator must be followed by a number: "10:30" is
    // accepted, "10:30:" is not.
    if (scanner.Char(separator) && !scanner.Number(second, digits)) return false;
    // Looked for here only when none came first. A text with both leaves the second one unread and
    // fails the end check below.
    if (base < 0) base = ScanAmPm(scanner);
    if (base >= 0) {
        if (hour == 0 || hour > 12) return false;
        // The remainder turns 12 into 0 before the base is added: 12 am gives 0, 12 pm gives 12
        // and 3 pm gives 15.
        hour = hour % 12 + base;
    }
    if (!scanner.AtEndAfterBlanks() || hour >= 24 || minute >= 60 || second >= 60) return false;
    secondsOfDay = hour * 3600 + minute * 60 + second;
    return true;
}

// The order of day, month and year: the first of the letters d, m and y in Format; m when none.
char DateOrder(std::string_view format) {
    for (char ch : format) {
        const char upper = UpperAscii(ch);
        if (upper == 'D' || upper == 'M' || upper == 'Y') return upper;
    }
    return 'M';
}

// Places a two-digit year in the hundred years that start at currentYear - window. With 2024 and
// 50 the base is 1974: 80 becomes 1980, while 30 becomes 1930, lies below the base and moves to
// 2030. A window of 0 just adds the current century.
int InCenturyWindow(int year, int currentYear, int window) {
    const int base = currentYear - window;
    year += base / 100 * 100;
    if (window > 0 && year < base) year += 100;
    return year;
}

bool ScanDate(TDateTimeScanner& scanner, const TDateFormatSettings& settings, int currentYear,
              std::int32_t& day) {
    std::array<int, 3> n{};
    std::array<int, 3> digits{};
    const char sep = settings.DateSeparator;
    if (!scanner.Number(n[0], digits[0]) || !scanner.Char(sep) || !scanner.Number(n[1], digits[1]) ||
        !scanner.Char(sep) || !scanner.Number(n[2], digits[2]))
        return false;
    const char order = DateOrder(settings.ShortDateFormat);
    const std::size_t yearIndex = order == 'Y' ? 0 : 2;
    TCivilDate date;
    date.Year = n[yearIndex];
    // The month comes first only in the order M; in D and Y it is the middle number. "3/4/2024" is
    // thus 4 March for M and 3 April for D.
    date.Month = order == 'M' ? n[0] : n[1];
    date.Day = order == 'Y' ? n[2] : (order == 'D' ? n[0] : n[1]);
    // The number of digits typed counts as well as the value: "24" is moved into the window,
    // "0024" stays the year 24.
    if (date.Year <= 99 && digits[yearIndex] <= 2)
        date.Year = InCenturyWindow(date.Year, currentYear, settings.CenturyWindow);
    // The order of the tests matters: MonthLength uses the month as an array index, so the month
    // must be checked first.
    if (date.Year < 1 || date.Year > 9999 || date.Month < 1 || date.Month > 12 || date.Day < 1 ||
        date.Day > MonthLength(date.Month, date.Year))
        return false;
    // Text may still follow the date; the callers decide whether that is allowed.
    day = DayCount(date.Year, date.Month, date.Day);
    return true;
}

} // namespace

bool IsLeapYear(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Month must be 1 to 12, as it indexes the table directly.
int MonthLength(int month, std::int64_t year) {
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

std::int32_t DayCount(int year, int month, int day) {
    const sys_days date = std::chrono::year{year} / month / day;
    return static_cast<std::int32_t>((date - kOrigin).count());
}

TCivilDate CivilDate(std::int32_t day) {
    const std::chrono::year_month_day date{DayToSysDays(day)};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

// From Sunday 1 to Saturday 7; day 0 was a Saturday and gives 7.
int WeekdayNumber(std::int32_t day) {
    return static_cast<int>(std::chrono::weekday{DayToSysDays(day)}.c_encoding()) + 1;
}

int DayNumberInYear(std::int32_t day) {
    return day - DayCount(CivilDate(day).Year, 1, 1) + 1;
}

int IsoWeekOfYear(std::int32_t day) {
    const int isoWeekday = static_cast<int>(std::chrono::weekday{DayToSysDays(day)}.iso_encoding());
    // An ISO week belongs to the year that holds its Thursday. Sunday 1 January 2023 leads to
    // Thursday 29 December 2022, day 363 of its year, and (363 - 1) / 7 + 1 gives week 52.
    const std::int32_t thursday = day + 4 - isoWeekday;
    return (DayNumberInYear(thursday) - 1) / 7 + 1;
}

bool SplitDateTime(long double seconds, TDateTimeParts& parts) {
    // Infinities and NaN are refused first, since the range test further down would let a NaN
    // through to the integer conversions.
    if (!std::isfinite(seconds)) return false;
    // Truncation goes towards zero and the remainder loses its sign, so a day and a quarter below
    // zero is day -1 at 6:00. Values less than a day below zero fall on day 0, like their positive
    // counterparts.
    long double day = std::trunc(seconds / kSecondsPerDay);
    long double millisecond = std::nearbyint(std::fabs(seconds - day * kSecondsPerDay) * 1000);
    // Rounding can fill the day: 86399.9996 seconds round to 86400000 ms, which becomes midnight
    // of day 1. For negative seconds the carry goes to the day below.
    if (millisecond >= kMillisecondsPerDay) {
        millisecond = 0;
        day += seconds < 0 ? -1 : 1;
    }
    // Checked while the day is still a floating-point value, because a huge one would not fit the
    // integer.
    if (day < kFirstCalendarDay || day > kLastCalendarDay) return false;
    parts.Day = static_cast<std::int32_t>(day);
    parts.Millisecond = static_cast<std::int32_t>(millisecond);
    return true;
}

// The inverse of SplitDateTime: on negative days the time is subtracted, so day -1 at 6:00 lies
// 21600 seconds below the start value of day -1.
long double JoinDateTime(std::int32_t day, long double secondsOfDay) {
    const long double start = day * kSecondsPerDay;
    return day >= 0 ? start + secondsOfDay : start - secondsOfDay;
}

std::string FormatDateTime(std::string_view format, const TDateTimeParts& parts,
                           const TDateFormatSettings& settings) {
    TDateTimeWriter writer(parts, settings);
    writer.Write(format, 0);
    return writer.Out;
}

bool TryTextToTime(std::string_view text, const TDateFormatSettings& settings, long double& secondsOfDay) {
    TDateTimeScanner scanner(text);
    return ScanTime(scanner, settings.TimeSeparator, secondsOfDay);
}

bool TryTextToDate(std::string_view text, const TDateFormatSettings& settings, int currentYear,
                   std::int32_t& day) {
    TDateTimeScanner scanner(text);
    // Day may already be set when trailing text makes the result false, so use it only after true.
    return ScanDate(scanner, settings, currentYear, day) && scanner.AtEndAfterBlanks();
}

bool TryTextToDateTime(std::string_view text, const TDateFormatSettings& settings, int currentYear,
                       long double& seconds) {
    TDateTimeScanner scanner(text);
    std::int32_t day = 0;
    if (!ScanDate(scanner, settings, currentYear, day)) return false;
    long double secondsOfDay = 0;
    // Must be asked before AtEndAfterBlanks, which skips the blanks itself. It makes the blank
    // between date and time compulsory: in "3/4/202410:30" the year stops after four digits and
    // the rest is refused. A date alone means midnight.
    const bool blank = scanner.SkipBlanks();
    if (!scanner.AtEndAfterBlanks()) {
        TDateTimeScanner timeScanner(scanner.Rest());
        if (!blank || !ScanTime(timeScanner, settings.TimeSeparator, secondsOfDay)) return false;
    }
    seconds = JoinDateTime(day, secondsOfDay);
    return true;
}

long double LocalNowSeconds() {
    const auto now = std::chrono::system_clock::now();
    // Rounds down to the whole second, so that the fraction added at the end lies from 0 up to,
    // but not including, 1.
    const auto whole = std::chrono::floor<std::chrono::seconds>(now);
    const std::time_t time = std::chrono::system_clock::to_time_t(whole);
    std::tm local{};
    localtime_r(&time, &local);
    // The C structure counts years from 1900 and months from 0, hence the two corrections.
    const std::int32_t day = DayCount(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const long double fraction = std::chrono::duration<long double>(now - whole).count();
    return JoinDateTime(day, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction);
}

// Uses local time, so around New Year the result can differ from the UTC year.
int LocalCurrentYear() {
    const std::time_t time = std::time(nullptr);
    std::tm local{};
    localtime_r(&time, &local);
    return local.tm_year + 1900;
}

} // namespace kq
