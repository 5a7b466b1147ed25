#pragma once
// Locale-free reading and writing of script numbers. Every number that script output shows or
// script text holds goes through here; the C library's locale-dependent routines are never used.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace kq {

// True when the whole of Text is a decimal number: an optional sign, digits with an optional
// decimal point (at least one digit in all), and an optional exponent "E"/"e" with an optional sign
// and digits. Value receives the number; it is left alone when the result is false.
bool ReadNumber(std::string_view text, long double& value);

// ReadNumber for a double: Value gets it rounded once (0 when too small for one). False, Value left alone,
// beyond a double's range: read as infinity, a literal would run on with a value no variable can hold.
bool ReadDouble(std::string_view text, double& value);

// The whole number written at First as an optional sign and 1 to 18 digits, up to the first
// character that is not a digit (or Last): where it stopped, with the number at Value, exact in a
// long double ("-0" gives -0, as ReadNumber does); nullptr, Value left alone, when there is no digit
// or more than 18. Inline: model files hold many such numbers, also where a statement repeats with
// another number.
inline const char* ReadShortWholeNumber(const char* first, const char* last, long double& value) {
    const bool negative = first != last && *first == '-';
    if (first != last && (negative || *first == '+')) ++first;
    const char* const digits = first;
    // Unsigned, so that a long run of digits wraps harmlessly before it is refused.
    std::uint64_t whole = 0;
    for (; first != last; ++first) {
        const unsigned digit = static_cast<unsigned char>(*first) - unsigned{'0'};
        if (digit > 9) break;
        whole = whole * 10 + digit;
    }
    if (first == digits || first - digits > 18) return nullptr;
    // Below 10^18 it fits a signed 64-bit integer, which converts in one step.
    const auto number = static_cast<long double>(static_cast<std::int64_t>(whole));
    value = negative ? -number : number;
    return first;
}

// Reads Text as the script built-in Value does: leading blanks are skipped, then an optional sign,
// digits, an optional "." with digits and an optional exponent. A complete number gives its value
// and true. Otherwise Value receives the digits read before the first character that does not fit
// (those before and after the point, not the exponent's), taken as an unsigned integer, and the
// result is false; an empty text gives 0.
bool ReadValue(std::string_view text, long double& value);

// The shortest form of a number: at most 15 significant digits without trailing zeros or a trailing
// point; fixed notation while the value has at most 15 digits before the point and is at least
// 0.0001 in magnitude, otherwise digits, "E" and the exponent ("1.5E20", "1E-5").
std::string FormatShortest(long double value);
// FormatShortest's text of a whole number below 10^15 in magnitude, written at Out (room for 17
// characters); its end, or nullptr (nothing written) for any other value.
char* FormatWholeShortest(long double value, char* out);

// Fixed notation with Decimals decimals (none when Decimals is negative) and at most 18 significant
// digits; later digits are written as 0. No minus sign when every digit shown is 0.
std::string FormatFixed(long double value, int decimals);

// General notation with two significant digits and an exponent of at least two digits: fixed while
// the value lies between 0.0001 and 100 in magnitude ("12", "0.5"), otherwise "1E02", "2.5E-05".
std::string FormatTwoDigits(long double value);

// X + 1e-16 rounded to the nearest integer, a tie going to the even one, so that values such as
// 2.4999999999999996 that stand for 2.5 round up. Inline: every whole parameter of a built-in
// comes through here.
inline std::int64_t RoundToInt(long double x) {
    return std::llrint(x + 1e-16L);
}

} // namespace kq
