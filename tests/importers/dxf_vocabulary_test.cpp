/*
 * Checks free functions that turn single DXF values into the program's own form: colour numbers,
 * units, error codes, angles, number texts and encoded strings. The tests call them directly with
 * literal input, load no drawing and share no state, so their order does not matter. The expected
 * values also fix the edge cases, such as a number outside the palette or a vector of length zero.
 */
#include "importers/dxf/dxf_vocabulary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kq::dxf {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(DxfColours, AciNumbersGiveThePaletteColours) {
    struct TCase {
        std::int32_t Number, R, G, B;
    };
    const TCase cases[] = {{0, 0, 0, 0},         {1, 255, 0, 0},       {8, 134, 134, 134},   {10, 255, 0, 0},
                           {11, 255, 157, 157},  {12, 205, 0, 0},      {13, 205, 102, 102},  {14, 157, 0, 0},
                           {18, 47, 0, 0},       {20, 255, 79, 0},     {30, 255, 157, 0},    {50, 255, 255, 0},
                           {90, 0, 255, 0},      {170, 0, 0, 255},     {250, 104, 104, 104}, {251, 146, 146, 146},
                           {253, 230, 230, 230}, {254, 255, 255, 255}, {255, 255, 255, 255}};
    for (const TCase& c : cases) {
        // The two functions differ in byte order: number 20 is (255, 79, 0), which is 0xFF4F00
        // here and 0x004FFF in the line below.
        EXPECT_EQ(DxfAciToRgb(c.Number), (c.R << 16) | (c.G << 8) | c.B) << c.Number;
        EXPECT_EQ(DxfAciToColorRef(c.Number), (c.B << 16) | (c.G << 8) | c.R) << c.Number;
    }
    for (std::int32_t outside : {-1, 256, 1000}) {
        // A colour fills the low 24 bits and is never negative, so -1 cannot be mistaken for one.
        // Number 0 is inside the palette and gives black.
        EXPECT_EQ(DxfAciToRgb(outside), -1);
        EXPECT_EQ(DxfAciToColorRef(outside), -1);
    }
}

TEST(DxfUnits, MetresPerUnitCode) {
    // The code comes first and the length second: 2500 millimetres are 2.5 metres. Code 133 below
    // is 128 + 5, and code 21 returns the length unchanged.
    EXPECT_DOUBLE_EQ(DxfUnitToMetres(4, 2500), 2.5);
    EXPECT_NEAR(DxfUnitToMetres(133, 1), 0.01, 1e-9); // top bit set, centimetres
    EXPECT_DOUBLE_EQ(DxfUnitToMetres(21, 7), 7);
    EXPECT_NEAR(DxfUnitToMetres(2, 1), 0.30479, 1e-9); // the reader's foot, not the international one
}

TEST(DxfErrors, TextsAndMessages) {
    const std::int32_t line = 20;
    EXPECT_EQ(DxfErrorText(4, &line), "Parse error. Stopped on line 20");
    // A null line pointer leaves out the part about the line.
    EXPECT_EQ(DxfErrorText(4, static_cast<const std::int32_t*>(nullptr)), "Parse error");
    EXPECT_EQ(DxfErrorText(1, static_cast<const std::int32_t*>(nullptr)), "File does not exist");
    // A line is passed here too but does not show up, so only some codes, such as 4 and 19,
    // mention it.
    EXPECT_EQ(DxfErrorText(8, &line), "Could not find text stlye");
    EXPECT_EQ(DxfErrorText(19, &line), "The file ends early. Stopped on line 20");
    // 7 lies between known codes and still has no text of its own.
    for (std::int32_t unknown : {0, 7, 20, -3}) EXPECT_EQ(DxfErrorText(unknown, &line), "Unknown error");
    try {
        DxfRaiseError(18, nullptr);
        FAIL();
    } catch (const EDxfException& e) {
        EXPECT_STREQ(e.what(), "Error: 18 (Could not find block for INSERT element.)");
        EXPECT_EQ(e.Code, 18);
    }
}

TEST(DxfAngles, NormalizeAndVectorAngle) {
    EXPECT_EQ(DxfNormalizeDegrees(725), 5);
    EXPECT_EQ(DxfNormalizeDegrees(-30), 330);
    // One turn is added to a negative angle and no more, so -400 becomes -40. At the other end 360
    // stays 360 and does not become 0.
    EXPECT_EQ(DxfNormalizeDegrees(-400), -40);
    EXPECT_EQ(DxfNormalizeDegrees(360), 360);
    EXPECT_DOUBLE_EQ(DxfVectorAngle(0, -1), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(DxfVectorAngle(-1, 0), kPi);
    EXPECT_DOUBLE_EQ(DxfVectorAngle(0, 0), kPi / 2); // (0, y >= 0), no NaN
    EXPECT_NEAR(DxfVectorAngle(-1, -1), 5 * kPi / 4, 1e-12);
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(DxfRound(2.5), 2);
    EXPECT_EQ(DxfRound(3.5), 4);
    EXPECT_EQ(DxfRound(NAN), 0);
}

TEST(DxfNumbers, GroupValuesUseAPointWhateverTheLocale) {
    // Starts at -1 so that the 0 expected for an empty text must have been written by the call.
    double real = -1;
    EXPECT_TRUE(DxfReadReal("", real));
    EXPECT_EQ(real, 0);
    EXPECT_TRUE(DxfReadReal("+1.5e2", real));
    EXPECT_EQ(real, 150);
    for (const char* bad : {"1,5", "abc", "1.5x", "+", "nan", "inf"}) EXPECT_FALSE(DxfReadReal(bad, real)) << bad;
    std::int32_t whole = 0;
    EXPECT_TRUE(DxfReadInt("-42", whole));
    EXPECT_EQ(whole, -42);
    // The value is beyond the 32-bit range and is refused, not cut.
    EXPECT_FALSE(DxfReadInt("99999999999", whole));
}

TEST(DxfTexts, PercentCodesAndEightBitTextsBecomeUtf8) {
    EXPECT_EQ(DxfDecodePercent("%%176C"), "\xC2\xB0" "C");
    EXPECT_EQ(DxfDecodePercent("%%c1"), "%%c1");
    // Exactly three digits belong to a code: %%065 is A, and the b after it is plain text.
    EXPECT_EQ(DxfDecodePercent("a%%065b%%066"), "aAbB");
    EXPECT_EQ(DxfDecodePercent("%%999x"), "%%999x");
    EXPECT_EQ(DxfDecodePercent("%%12"), "%%12"); // fewer than five characters
    EXPECT_EQ(DxfDecodePercent("%%128"), "\xE2\x82\xAC"); // the euro sign of Windows-1252
    // A lone F6 is not valid UTF-8, so the text is read as Windows-1252. The next line is valid
    // already and stays as it is.
    EXPECT_EQ(DxfTextToUtf8("K\xF6ln"), "K\xC3\xB6ln");
    EXPECT_EQ(DxfTextToUtf8("K\xC3\xB6ln"), "K\xC3\xB6ln");
    // Four hex digits belong to the code, so the C stays a letter although it could be a fifth.
    EXPECT_EQ(DxfTextToUtf8("\\U+00B0C"), "\xC2\xB0" "C");
    EXPECT_EQ(DxfTextToUtf8("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xE2\x82\xAC"); // no surrogates pass
}

} // namespace
} // namespace kq::dxf
