#pragma once
// Locale-free reading and writing of script numbers. Every number that script output shows or
// script text holds goes through here; the C library's locale-dependent routines are never used.

#include <cstdint>
#include <string>
#include <string_view>

namespace kq {

// True when the whole of Text is a decimal number: an optional sign, digits with an optional
// decimal point (at least one digit in all), and an optional exponent "E"/"e" with an optional sign
// and digits. Value receives the number; it is left alone when the result is false.
bool ReadNumber(std::string_view text, long double& value);

// The shortest form of a number: at most 15 significant digits without trailing zeros or a trailing
// point; fixed notation while the value has at most 15 digits before the point and is at least
// 0.0001 in magnitude, otherwise digits, "E" and the exponent ("1.5E20", "1E-5").
std::string FormatShortest(long double value);

// X + 1e-16 rounded to the nearest integer, a tie going to the even one, so that values such as
// 2.4999999999999996 that stand for 2.5 round up.
std::int64_t RoundToInt(long double x);

} // namespace kq
