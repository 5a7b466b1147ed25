/*
 * Holds the conversions the reader shares: error codes to messages, colour numbers to RGB, unit
 * codes to metres, angles, numbers, and file bytes to UTF-8. Most are plain functions of their
 * arguments; the exception is the pair of sine and cosine tables, which DxfFillTrigTables must
 * fill before DxfSinDeg and DxfCosDeg give anything but 0. Text passes through DxfTextToUtf8,
 * which calls on the drawing's code page only for bytes that are not valid UTF-8 and then resolves
 * "\U+nnnn" escapes. DxfDecodePercent is a separate step for "%%nnn" sequences.
 */
#include "importers/dxf/dxf_vocabulary.h"

#include "kernel/files/windows1252.h"

#include <iconv.h>
#include <numbers>

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

#include "importers/dxf/dxf_model.h"

namespace kq::dxf {

namespace {

// Index = code; code 0 and every code the table does not name have no text of their own.
constexpr std::array<std::string_view, 20> kErrorTexts = {
    "",
    "File does not exist",
    "Could not open file. File in use by another program?",
    "Out of memory",
    "Parse error",
    "Nothing to draw",
    "A function was not properly implemented",
    "",
    // As the converter library has always spelled it; hosts and scripts compare this text.
    "Could not find text stlye",
    "Error while parsing MTEXT entity",
    "An unknown error occurred",
    "Could not create DIB section on DC (Device Context)",
    "Could not select palette into DC (Device Context)",
    "Could not create a DC (Device Context)",
    "Could not create a bitmap",
    "An entity could not be added because it belongs to a sequence (POLYLINE/INSERT) that is not defined.",
    "Missing SEQEND entity.",
    "Could not find attribute definition for ATTRIB element.",
    "Could not find block for INSERT element.",
    "The file ends early",
};

constexpr std::array<std::array<int, 3>, 10> kFixedAci = {{
    {0, 0, 0}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255},
    {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {134, 134, 134}, {192, 192, 192},
}};
// Indexed by half the last digit of the colour number, so digits 4 and 5 share 0.5.
constexpr std::array<float, 5> kAciBrightness = {1.0f, 0.65f, 0.5f, 0.3f, 0.15f};
constexpr float kAciGain = 1.2338709831f;

// The length of the valid UTF-8 sequence at Pos, 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
    // Leads C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF, so they
    // count as invalid, as do stray continuation bytes. Pos must lie inside the text.
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5                       ? 4
                                                                           : 0;
    if (length == 0 || pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 0;
    if (length == 3) {
        const auto second = static_cast<unsigned char>(text[pos + 1]);
        // After E0 a second byte below A0 is an overlong form; after ED one from A0 up encodes a
        // surrogate.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0)) return 0;
    }
    if (length == 4) {
        const auto second = static_cast<unsigned char>(text[pos + 1]);
        // After F0 a second byte below 90 is an overlong form; after F4 one from 90 up lies beyond
        // U+10FFFF.
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) return 0;
    }
    return length;
}

bool IsHex(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

} // namespace

std::string DxfErrorText(std::int32_t code, const std::int32_t* parseLine) {
    // The range is tested before the table is indexed; a code inside it with an empty entry, such
    // as 7, gets the general text too.
    if (code < 1 || code >= static_cast<std::int32_t>(kErrorTexts.size()) || kErrorTexts[code].empty())
        return "Unknown error";
    std::string text(kErrorTexts[code]);
    // Only these two errors name a line, and only when the caller passes one.
    if ((code == kDxfParseError || code == kDxfEndsEarly) && parseLine)
        text += ". Stopped on line " + std::to_string(*parseLine);
    return text;
}

std::string DxfErrorText(std::int32_t code, const TDxf* drawing) {
    // The cast picks the overload that takes a line pointer; a bare nullptr would fit both
    // overloads and not compile.
    if (!drawing) return DxfErrorText(code, static_cast<const std::int32_t*>(nullptr));
    const std::int32_t line = drawing->ParseLine;
    return DxfErrorText(code, &line);
}

void DxfRaiseError(std::int32_t code, const TDxf* drawing) {
    // Does not return. Code 9 gives "Error: 9 (Error while parsing MTEXT entity)".
    throw EDxfException(code, "Error: " + std::to_string(code) + " (" + DxfErrorText(code, drawing) + ")");
}

// Returns 0xRRGGBB, or -1 outside 0 to 255. Numbers below 10 come from the table, 10 to 249 are
// computed as 24 hues of ten shades, and 250 to 255 are greys. Number 34 has hue step 2, so h is
// 0.5 and the sector 0; with full saturation and brightness 0.5 it gives red 157, green 79 and
// blue 0.
std::int32_t DxfAciToRgb(std::int32_t n) {
    if (n < 0 || n > 255) return -1;
    float r, g, b, v;
    if (n < 10) {
        const auto& c = kFixedAci[n];
        return (c[0] << 16) | (c[1] << 8) | c[2];
    }
    if (n < 250) {
        const int q = (n - 10) / 10;
        const float h = static_cast<float>(q) / 4.0f;
        const int sector = static_cast<int>(std::floor(h));
        const float f = h - static_cast<float>(sector);
        const int k = n % 10;
        // Odd numbers are the paler variant of the even number before them, at half saturation.
        const float s = k % 2 == 0 ? 1.0f : 0.5f;
        v = kAciBrightness[k / 2];
        const float m = 1.0f - s;
        switch (sector) {
        case 0: r = 1, g = 1 - s * (1 - f), b = m; break;
        case 1: r = 1 - s * f, g = 1, b = m; break;
        case 2: r = m, g = 1, b = 1 - s * (1 - f); break;
        case 3: r = m, g = 1 - s * f, b = 1; break;
        case 4: r = 1 - s * (1 - f), g = m, b = 1; break;
        // Sector 5 is the only one left here, as the largest hue step, 23, gives h = 5.75.
        default: r = 1, g = m, b = 1 - s * f; break;
        }
    } else {
        // Runs from 0.33 for 250 to 1.0 for 255.
        v = static_cast<float>(n - 250) * 0.134f + 0.33f;
        r = g = b = 1;
    }
    auto component = [v](float c) {
        // The gain lifts full brightness above 1, so the product is capped before scaling; without
        // the cap a component would spill into the neighbouring byte.
        const float scaled = std::min(c * v * kAciGain, 1.0f) * 255.0f;
        return static_cast<std::int32_t>(std::nearbyint(scaled));
    };
    return (component(r) << 16) | (component(g) << 8) | component(b);
}

// Swaps red and blue to get 0x00BBGGRR: number 1 is 0xFF0000 as RGB and 0x0000FF here. The -1 for
// an invalid number is passed on.
std::int32_t DxfAciToColorRef(std::int32_t number) {
    const std::int32_t rgb = DxfAciToRgb(number);
    if (rgb < 0) return -1;
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

namespace {
// Metres per unit of the $INSUNITS codes 0..20; the others are unitless. A foot is 0.30479 m here,
// not 0.3048: drawings measured with this reader keep the sizes they always had.
constexpr double kMetresPerUnit[] = {1,      0.0254, 0.30479, 1609.344, 0.001,  0.01,        1,
                                     1000,   2.54e-8, 2.54e-5, 0.9144, 1e-10,  1e-9,        1e-6,
                                     0.1,    10,     100,    1e9,      1.49598e11, 9.46e15, 3.08374e16};
} // namespace

// Has an entry for each 7-bit unit code; codes without a known unit keep the factor 1.
const std::array<float, 128> DxfUnitScaleTable = [] {
    std::array<float, 128> table{};
    table.fill(1.0f);
    for (std::size_t i = 0; i < std::size(kMetresPerUnit); ++i) table[i] = static_cast<float>(kMetresPerUnit[i]);
    return table;
}();

double DxfUnitToMetres(std::uint8_t unitCode, double length) {
    // The top bit is not part of the unit: 0x81 is read as code 1, inches. An unknown code leaves
    // the length as it is.
    const std::size_t code = unitCode & 0x7F;
    return code < std::size(kMetresPerUnit) ? length * kMetresPerUnit[code] : length;
}

std::array<float, 361> DxfSinTable{};
std::array<float, 361> DxfCosTable{};

// Filled once: drawings are made on several threads, and a refill would write the tables while
// another drawing reads them.
void DxfFillTrigTables() {
    static std::once_flag filled;
    std::call_once(filled, [] {
        float angle = 0;
        for (int i = 0; i < 360; ++i) {
            DxfSinTable[i] = std::sin(angle);
            DxfCosTable[i] = std::cos(angle);
            // The angle is summed in float, so entries carry the rounding of the steps before
            // them; computing each from i would change the values slightly.
            angle += static_cast<float>(std::numbers::pi / 180.0);
        }
        // Set to exact values. DegreeIndex maps 360 to 0, so the two lookup functions do not reach
        // this entry.
        DxfSinTable[360] = 0;
        DxfCosTable[360] = 1;
    });
}

namespace {
std::size_t DegreeIndex(std::int64_t degrees) {
    std::int64_t d = degrees % 360;
    // The remainder takes the sign of the dividend: -90 stays -90 and becomes index 270.
    if (d < 0) d += 360;
    return static_cast<std::size_t>(d);
}
} // namespace

float DxfSinDeg(std::int64_t degrees) { return DxfSinTable[DegreeIndex(degrees)]; }
float DxfCosDeg(std::int64_t degrees) { return DxfCosTable[DegreeIndex(degrees)]; }

// Gives 0 to 360 for inputs from -360 up: 360 itself is kept, 390 becomes 30 and -90 becomes 270.
std::int32_t DxfNormalizeDegrees(std::int32_t degrees) {
    if (degrees > 360) return degrees % 360;
    if (degrees < 0) return degrees + 360;
    return degrees;
}

// The angle in radians, counter-clockwise from the positive x axis, from 0 to below a full turn.
// The axes are handled first, which also keeps the division away from x = 0; the zero vector
// counts as pointing up.
double DxfVectorAngle(double x, double y) {
    if (x == 0) return y >= 0 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
    if (y == 0) return x >= 0 ? 0 : std::numbers::pi;
    // The acute angle to the x axis, then mirrored into the vector's quadrant: (-1, 1) gives pi /
    // 4 and so 3 pi / 4.
    const double a = std::atan(std::fabs(y) / std::fabs(x));
    if (x < 0) return y > 0 ? std::numbers::pi - a : std::numbers::pi + a;
    return y < 0 ? 2 * std::numbers::pi - a : a;
}

std::int32_t DxfRound(double value) {
    // Only NaN differs from itself; it becomes 0.
    if (!(value == value)) return 0;
    const double limit = std::numeric_limits<std::int32_t>::max();
    if (value >= limit) return std::numeric_limits<std::int32_t>::max();
    // Values out of range are clamped because casting them would be undefined. The lower limit is
    // -2147483647, so a result can always be negated. Halves go to the even neighbour in the
    // default rounding mode: 2.5 gives 2.
    if (value <= -limit) return -std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::nearbyint(value));
}

// An empty text reads as 0 and succeeds. On failure value is left untouched.
bool DxfReadReal(std::string_view text, double& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    // from_chars does not accept a leading plus, so it is removed; a plus on its own is an error.
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    double parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole text has to be used up, so "1.5x" fails. from_chars also reads "inf" and "nan",
    // which the last test turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool DxfReadInt(std::string_view text, std::int32_t& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // A fraction such as "3.0" leaves characters over and fails, as does a number beyond 32 bits.
    if (error != std::errc() || end != text.data() + text.size()) return false;
    value = parsed;
    return true;
}

std::string DxfCharToUtf8(unsigned char ch) {
    std::string out;
    const char32_t character = Cp1252ToUnicode(ch);
    // A 0 from the table means the byte has no character and becomes U+FFFD, except for byte 0,
    // which really is character 0.
    AppendUtf8(out, character != 0 || ch == 0 ? character : U'\uFFFD');
    return out;
}

std::string DxfDecodePercent(const std::string& text) {
    std::string out;
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t mark = text.find("%%", p);
        // A sequence takes five characters; with fewer left, the remainder is appended unchanged
        // after the loop.
        if (mark == std::string::npos || text.size() - mark < 5) break;
        out.append(text, p, mark - p);
        const std::string_view digits(text.data() + mark + 2, 3);
        int code = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + 3, code);
        // All three characters must be digits. The sign test is needed for "-00", which parses as
        // 0 and would pass the range test.
        if (error == std::errc() && end == digits.data() + 3 && code >= 0 && code <= 255 && digits[0] != '-' &&
            digits[0] != '+') {
            // "20%%176C" becomes 20, a degree sign and C. Code 0 is dropped, so no null character
            // enters the text.
            if (code != 0) out += DxfCharToUtf8(static_cast<unsigned char>(code));
        } else {
            out.append(text, mark, 5);
        }
        p = mark + 5;
    }
    out.append(text, p, std::string::npos);
    return out;
}

TDxfCodePage::TDxfCodePage(const std::string& dwgCodePage) {
    const std::string prefix = "ANSI_";
    if (dwgCodePage.size() <= prefix.size() || dwgCodePage.compare(0, prefix.size(), prefix) != 0) return;
    const std::string number = dwgCodePage.substr(prefix.size());
    // Code page 1252 needs no converter, as DxfTextToUtf8 reads stray bytes that way itself. Only
    // digits may follow the prefix, so nothing else from the file reaches the converter's name;
    // "ANSI_1251" opens "CP1251".
    if (number == "1252" || number.find_first_not_of("0123456789") != std::string::npos) return;
    const iconv_t converter = iconv_open("UTF-8", ("CP" + number).c_str());
    if (converter != reinterpret_cast<iconv_t>(-1)) Converter_ = converter;
}

TDxfCodePage::~TDxfCodePage() {
    if (Converter_) iconv_close(static_cast<iconv_t>(Converter_));
}

// Needs an open converter, which DxfTextToUtf8 checks with Usable.
std::string TDxfCodePage::ToUtf8(std::string_view text) const {
    std::string out;
    // Four output bytes for each input byte; a full buffer would be taken for bad input below.
    std::string buffer(4 * text.size() + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* next = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(static_cast<iconv_t>(Converter_), &in, &inLeft, &next, &outLeft);
        out.append(buffer.data(), static_cast<std::size_t>(next - buffer.data()));
        if (result == static_cast<std::size_t>(-1) && inLeft > 0) {
            // A byte that cannot be converted becomes U+FFFD and is stepped over, so the loop
            // moves on and the text after it is still converted.
            out += "\xEF\xBF\xBD";
            ++in, --inLeft;
        }
    }
    // Puts the converter back into its initial state, since the next text uses the same one.
    iconv(static_cast<iconv_t>(Converter_), nullptr, nullptr, nullptr, nullptr);
    return out;
}

namespace {
bool ValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}
} // namespace

std::string DxfTextToUtf8(std::string_view text, const TDxfCodePage* codePage) {
    // The converted text goes through this function again for its escapes, this time without a
    // code page, which ends the recursion.
    if (codePage && codePage->Usable() && !ValidUtf8(text)) return DxfTextToUtf8(codePage->ToUtf8(text));
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // The length test comes first, so the seven characters can be read; "\U+00B0" gives a
        // degree sign.
        if (text[i] == '\\' && i + 7 <= text.size() && (text[i + 1] == 'U' || text[i + 1] == 'u') &&
            text[i + 2] == '+' && IsHex(text[i + 3]) && IsHex(text[i + 4]) && IsHex(text[i + 5]) &&
            IsHex(text[i + 6])) {
            char32_t cp = 0;
            std::from_chars(text.data() + i + 3, text.data() + i + 7, reinterpret_cast<std::uint32_t&>(cp), 16);
            // Zero and surrogates are not decoded; the escape then stays in the text as written.
            if (cp != 0 && (cp < 0xD800 || cp > 0xDFFF)) {
                AppendUtf8(out, cp);
                i += 7;
                continue;
            }
        }
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            // A byte that starts no valid sequence is read as Windows-1252 by itself, so one stray
            // byte does not affect its neighbours.
            out += DxfCharToUtf8(static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

} // namespace kq::dxf
