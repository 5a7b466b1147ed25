#include "kernel/base/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kq {

namespace {

bool IsDecimalDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Length of the longest prefix of Text that has the shape of a decimal number, 0 when none.
std::size_t NumberShapeLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && IsDecimalDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDecimalDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        std::size_t expDigits = 0;
        while (j < text.size() && IsDecimalDigit(text[j]))
            ++j, ++expDigits;
        if (expDigits > 0) i = j;
    }
    return i;
}

// Digits read from the start of Text before the first character that cannot continue a number's
// mantissa (a sign first, digits, one "."), taken as an unsigned integer.
long double LeadingMantissaDigits(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool seenPoint = false;
    long double digits = 0;
    for (; i < text.size(); ++i) {
        if (IsDecimalDigit(text[i])) {
            digits = digits * 10 + (text[i] - '0');
        } else if (text[i] == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    return digits;
}

struct SignificantDigits {
    std::string Digits; // exactly the requested count, the first not 0 unless the value is 0
    int Exponent = 0;   // decimal exponent of the first digit
};

// A non-negative value rounded to Count significant digits.
SignificantDigits RoundToSignificant(long double magnitude, int count) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, count - 1);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::size_t ePos = text.find('e');
    SignificantDigits out;
    for (char ch : text.substr(0, ePos))
        if (ch != '.') out.Digits += ch;
    std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+'), text.data() + text.size(),
                    out.Exponent);
    return out;
}

constexpr int kFixedSignificantDigits = 18;

// Fixed notation of a non-negative value, rounded once from its exact binary value.
std::string FixedFromBinary(long double magnitude, int decimals) {
    std::string buffer(static_cast<std::size_t>(decimals) + 40, '\0');
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                std::chars_format::fixed, decimals);
    buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
    return buffer;
}

// Fixed notation of rounded significant digits, zeros standing for the digits beyond them.
std::string FixedFromDigits(const SignificantDigits& digits, int decimals) {
    const std::string& d = digits.Digits;
    std::string whole, fraction;
    if (digits.Exponent >= 0) {
        std::size_t wholeCount = static_cast<std::size_t>(digits.Exponent) + 1;
        whole = d.substr(0, wholeCount);
        whole.append(wholeCount - whole.size(), '0');
        fraction = d.size() > wholeCount ? d.substr(wholeCount) : "";
    } else {
        whole = "0";
        fraction = std::string(static_cast<std::size_t>(-digits.Exponent - 1), '0') + d;
    }
    fraction.resize(static_cast<std::size_t>(decimals), '0');
    return decimals > 0 ? whole + "." + fraction : whole;
}

// Up to 18 plain digits from First to Last: a whole number exact in a long double, read without the
// general parser (model files hold many of them). Below 10^18 it fits a signed 64-bit integer,
// which converts in one step.
bool ReadWholeDigits(const char* first, const char* last, std::int64_t& whole) {
    if (first == last || last - first > 18) return false;
    for (; first != last; ++first) {
        const unsigned digit = static_cast<unsigned char>(*first) - unsigned{'0'};
        if (digit > 9) return false;
        whole = whole * 10 + digit;
    }
    return true;
}

// ReadNumber for any number but a sign and up to 18 digits, read into a Number (long double or
// double); out of line, so that those take no call frame.
template <typename Number>
[[gnu::noinline]] bool ReadGeneralNumber(std::string_view text, Number& value) {
    if (NumberShapeLength(text) != text.size()) return false;
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    Number parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error == std::errc::result_out_of_range) {
        // Overflow gives infinity, underflow zero, as a wide reader would.
        bool tiny = text.find_first_of("Ee") != std::string_view::npos &&
                    text.substr(text.find_first_of("Ee") + 1).starts_with('-');
        parsed = tiny ? Number{0} : std::numeric_limits<Number>::infinity();
    } else if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    value = negative ? -parsed : parsed;
    return true;
}

template <typename Number>
bool ReadAnyNumber(std::string_view text, Number& value) {
    if (text.empty()) return false;
    const bool negative = text.front() == '-';
    const bool hasSign = negative || text.front() == '+';
    // A sign and up to 18 digits has the shape of a number: no need to scan it first.
    if (std::int64_t whole = 0; ReadWholeDigits(text.data() + hasSign, text.data() + text.size(), whole)) {
        value = negative ? -static_cast<Number>(whole) : static_cast<Number>(whole);
        return true;
    }
    return ReadGeneralNumber(text, value);
}

} // namespace

bool ReadValue(std::string_view text, long double& value) {
    std::size_t start = text.find_first_not_of(' ');
    text.remove_prefix(start == std::string_view::npos ? text.size() : start);
    if (ReadNumber(text, value)) return true;
    value = LeadingMantissaDigits(text);
    return false;
}

bool ReadNumber(std::string_view text, long double& value) {
    return ReadAnyNumber(text, value);
}

bool ReadDouble(std::string_view text, double& value) {
    double parsed = 0;
    if (!ReadAnyNumber(text, parsed) || std::isinf(parsed)) return false;
    value = parsed;
    return true;
}

char* FormatWholeShortest(long double value, char* out) {
    // A whole number below 10^15 is exact in 15 digits: its digits are the text. Model files hold
    // many of them.
    if (!(std::fabs(value) < 1e15L) || value != std::trunc(value)) return nullptr;
    return std::to_chars(out, out + 17, static_cast<long long>(value)).ptr;
}

std::string FormatShortest(long double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char whole[17];
    if (const char* end = FormatWholeShortest(value, whole)) return std::string(whole, static_cast<std::size_t>(end - whole));

    SignificantDigits digits = RoundToSignificant(std::fabs(value), 15);
    int exponent = digits.Exponent;
    std::string& text = digits.Digits;
    while (text.size() > 1 && text.back() == '0')
        text.pop_back();

    std::string out = value < 0 ? "-" : "";
    if (exponent >= -4 && exponent < 15) {
        if (exponent >= 0) {
            std::size_t whole = static_cast<std::size_t>(exponent) + 1;
            if (text.size() < whole) text.append(whole - text.size(), '0');
            out += text.substr(0, whole);
            if (text.size() > whole) out += "." + text.substr(whole);
        } else {
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + text;
        }
        return out;
    }
    out += text.substr(0, 1);
    if (text.size() > 1) out += "." + text.substr(1);
    out += "E" + std::to_string(exponent);
    return out;
}

std::string FormatFixed(long double value, int decimals) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    decimals = std::max(decimals, 0);
    long double magnitude = std::fabs(value);
    SignificantDigits digits = RoundToSignificant(magnitude, kFixedSignificantDigits);
    std::string text = digits.Exponent + 1 + decimals <= kFixedSignificantDigits
                           ? FixedFromBinary(magnitude, decimals)
                           : FixedFromDigits(digits, decimals);
    bool allZero = text.find_first_of("123456789") == std::string::npos;
    return value < 0 && !allZero ? "-" + text : text;
}

std::string FormatTwoDigits(long double value) {
    if (value == 0) return "0";
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    long double scale = std::pow(10.0L, static_cast<long double>(1 - exponent));
    long double rounded = std::round(value * scale) / scale;
    exponent = static_cast<int>(std::floor(std::log10(std::fabs(rounded))));
    if (exponent >= 2 || exponent < -4) {
        std::string mantissa = FormatShortest(rounded / std::pow(10.0L, static_cast<long double>(exponent)));
        std::string digits = std::to_string(std::abs(exponent));
        if (digits.size() < 2) digits.insert(0, "0");
        return mantissa + "E" + (exponent < 0 ? "-" : "") + digits;
    }
    return FormatShortest(rounded);
}

} // namespace kq
