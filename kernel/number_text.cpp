/*
 * Turns decimal text into a long double and back, and rounds to whole numbers. Reading checks the
 * shape of the text before converting it, so that words such as "inf" and "nan", which from_chars
 * takes, are refused. Writing lets to_chars do the rounding and then lays out the digits itself.
 * The functions share no state.
 */
#include "kernel/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kq {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Length of the longest prefix of Text that has the shape of a decimal number, 0 when none.
std::size_t NumberShapeLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Counts the digits on both sides of the point together, so "5." and ".5" pass while "." alone
    // gives 0.
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        // Looks ahead with j and moves i only when the exponent has digits: "2E" gives 1, not 2,
        // and ReadNumber refuses it.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        std::size_t expDigits = 0;
        while (j < text.size() && IsDigit(text[j])) ++j, ++expDigits;
        if (expDigits > 0) i = j;
    }
    return i;
}

} // namespace

bool ReadNumber(std::string_view text, long double& value) {
    if (text.empty() || NumberShapeLength(text) != text.size()) return false;
    bool negative = text.front() == '-';
    // from_chars takes no leading "+", so the sign is cut off here and applied at the end.
    if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
    long double parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error == std::errc::result_out_of_range) {
        // Overflow gives infinity, underflow zero, as a wide reader would.
        bool tiny = text.find_first_of("Ee") != std::string_view::npos &&
                    text.substr(text.find_first_of("Ee") + 1).starts_with('-');
        parsed = tiny ? 0.0L : HUGE_VALL;
    } else if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

std::string FormatShortest(long double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Also catches negative zero, which would otherwise be written as "-0".
    if (value == 0) return "0";

    char buffer[64];
    // One digit before the point and 14 after it make 15. Rounding before the exponent is read
    // keeps both in step: 9.9999999999999999 becomes 1.00000000000000e+01.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                std::chars_format::scientific, 14);
    std::string_view text(buffer, result.ptr - buffer);
    std::size_t ePos = text.find('e');
    std::string digits;
    for (char ch : text.substr(0, ePos))
        if (ch != '.') digits += ch;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = std::atoi(std::string(text.substr(ePos + 1)).c_str());

    std::string out = value < 0 ? "-" : "";
    if (exponent >= -4 && exponent < 15) {
        if (exponent >= 0) {
            // 1500 has digits "15" and exponent 3, so they are padded to 4; 12.5 splits "125"
            // after 2.
            std::size_t whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() < whole) digits.append(whole - digits.size(), '0');
            out += digits.substr(0, whole);
            if (digits.size() > whole) out += "." + digits.substr(whole);
        } else {
            // 0.00015 has exponent -4, hence three zeros before "15".
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
    return out;
}

std::int64_t RoundToInt(long double x) { return std::llrint(x + 1e-16L); }

} // namespace kq
