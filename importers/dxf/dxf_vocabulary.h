#pragma once
// The shared vocabulary of DXF drawings: the colour index palette, the metres per $INSUNITS code,
// the reader's error codes and texts, whole-degree sine and cosine tables, angle helpers, the
// locale-free number conversion of group values and the decoding of drawing texts to UTF-8.
// Used by the program's reader and by the converter library alike; no dependency beyond std.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kq::dxf {

class TDxf;

// Error codes of the reader and the converter library.
enum : std::int32_t {
    kDxfOk = 0,
    kDxfFileMissing = 1,
    kDxfCannotOpen = 2,
    kDxfOutOfMemory = 3,
    kDxfParseError = 4,
    kDxfNothingToDraw = 5,
    kDxfNotImplemented = 6,
    kDxfNoTextStyle = 8,
    kDxfBadMText = 9,
    kDxfUnknownFailure = 10,
    kDxfNoDibSection = 11,
    kDxfNoPalette = 12,
    kDxfNoDeviceContext = 13,
    kDxfNoBitmap = 14,
    kDxfNoSequence = 15,
    kDxfMissingSeqEnd = 16,
    kDxfNoAttdef = 17,
    kDxfNoBlock = 18,
    kDxfEndsEarly = 19, // cut short: a last group code without value, or no ENDSEC to a SECTION
};

// The text of an error code; code 4 with the drawing's parse line when a parse line is given.
std::string DxfErrorText(std::int32_t code, const std::int32_t* parseLine = nullptr);
std::string DxfErrorText(std::int32_t code, const TDxf* drawing);

// The reader's exception: "Error: %d (%s)".
class EDxfException : public std::runtime_error {
public:
    EDxfException(std::int32_t code, const std::string& message) : std::runtime_error(message), Code(code) {}
    std::int32_t Code;
};
[[noreturn]] void DxfRaiseError(std::int32_t code, const TDxf* drawing);

// Colour numbers of entities with a meaning of their own: BYBLOCK (the colour of the block's insert),
// the foreground (white on a dark screen, black on a light one) and BYLAYER.
enum : std::int32_t { kDxfByBlock = 0, kDxfForeground = 7, kDxfByLayer = 256 };

// Colour index numbers: 0x00RRGGBB, or -1 outside 0..255.
std::int32_t DxfAciToRgb(std::int32_t number);
// The same colour with red in the low byte (0x00BBGGRR), or -1.
std::int32_t DxfAciToColorRef(std::int32_t number);

// $INSUNITS codes: the top bit is cleared; codes 21..127 are unitless.
extern const std::array<float, 128> DxfUnitScaleTable;
double DxfUnitToMetres(std::uint8_t unitCode, double length);

// Sine and cosine of the whole degrees 0..360 (index 360 holds 0 and 1).
extern std::array<float, 361> DxfSinTable;
extern std::array<float, 361> DxfCosTable;
void DxfFillTrigTables();
// Table lookups for any whole degree (brought into 0..359 first).
float DxfSinDeg(std::int64_t degrees);
float DxfCosDeg(std::int64_t degrees);

// Above 360: modulo 360; below 0: plus 360 once; otherwise unchanged (360 stays 360).
std::int32_t DxfNormalizeDegrees(std::int32_t degrees);
// The angle of (x, y) in radians, 0 up to 2 pi; (0, 0) gives 0.
double DxfVectorAngle(double x, double y);
// The nearest whole number, halves to the even one; values beyond 32 bits are limited.
std::int32_t DxfRound(double value);

// Group values: an empty text is 0; anything else must be a whole number with '.' as the
// decimal separator. False for a text that is not a number.
bool DxfReadReal(std::string_view text, double& value);
bool DxfReadInt(std::string_view text, std::int32_t& value);

// Each "%%" with three digits 0..255 after it becomes that character (Windows-1252), as UTF-8.
std::string DxfDecodePercent(const std::string& text);
// The 8-bit code page of a drawing written before texts were UTF-8 ($DWGCODEPAGE "ANSI_nnnn").
class TDxfCodePage {
public:
    // Nothing converts through a code page that the system does not know, or through 1252 (built in).
    explicit TDxfCodePage(const std::string& dwgCodePage);
    ~TDxfCodePage();
    TDxfCodePage(const TDxfCodePage&) = delete;
    TDxfCodePage& operator=(const TDxfCodePage&) = delete;
    bool Usable() const { return Converter_ != nullptr; }
    // Text read in the code page, as UTF-8; a byte it cannot read becomes U+FFFD.
    std::string ToUtf8(std::string_view text) const;

private:
    void* Converter_ = nullptr;
};

// A drawing text as valid UTF-8: valid UTF-8 stays; other bytes are read in the drawing's code
// page when one is given, else as Windows-1252; "\U+XXXX" escapes become their character.
std::string DxfTextToUtf8(std::string_view text, const TDxfCodePage* codePage = nullptr);
// One Windows-1252 byte as UTF-8.
std::string DxfCharToUtf8(unsigned char ch);

} // namespace kq::dxf
