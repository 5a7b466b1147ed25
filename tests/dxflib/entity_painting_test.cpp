#include "dxflib/entity_painting.h"

#include <gtest/gtest.h>

#include <cmath>

#include "importers/dxf/dxf_styles.h"
#include "importers/dxf/dxf_vocabulary.h"
#include "tests/importers/dxf_test_support.h"

namespace kq::kelvacad {
namespace {

// One run 40 pixels wide and 10 high (ascent 8, descent 2), its top-left corner at (-20, -5): it
// turns about the anchor, then the whole text moves by dx = [W/2] - [W/2 cos r] - [W sin(r div 2)]
// and dy = [H/2] - [H/2 cos r].
TEST(MTextRuns, TurnAboutTheAnchorThenShiftByTheTextsSize) {
    dxf::DxfFillTrigTables();
    struct TCase {
        std::int32_t Rotation;
        double X, Y;
    };
    const TCase cases[] = {
        {90, -5 - 8, 20 + 5},   // dx = 20 - 0 - 28, dy = 5 - 0
        {30, -20 - 7, 6 + 1},   // dx = 20 - 17 - 10, dy = 5 - 4
        {360, -20, -5},         // a direction of (1, 0) turns by nothing
        {450, -5 - 8, 20 + 5},  // 450 + 360 brought into 0 to 360 is 90
    };
    for (const TCase& c : cases) {
        std::vector<TPreparedRun> runs(1);
        runs[0].X = -20, runs[0].Y = -5, runs[0].Width = 40, runs[0].Height = 10;
        runs[0].Right = 20, runs[0].Bottom = 5;
        TurnMTextRuns(runs, c.Rotation);
        EXPECT_EQ(runs[0].X, c.X) << c.Rotation;
        EXPECT_EQ(runs[0].Y, c.Y) << c.Rotation;
        EXPECT_EQ(runs[0].Width, 40) << c.Rotation;
    }
}

// A line type of a text and then a dash of 20 pixels: the dash starts where the text ends. The
// style's height 2.5 is 16 pixels, 21.33 points, and its font 11 pixels (11.44 to the nearest
// integer).
TEST(LineTypePatterns, TextElementsTakeAFontOfWholePixels) {
    const std::string text = "WWWWWWWWWW";
    const std::vector<std::pair<std::string, std::string>> lineTypes = {
        {"0", "TABLE"}, {"2", "LTYPE"}, {"0", "LTYPE"}, {"2", "TXT"}, {"70", "0"},  {"40", "400"}, {"73", "2"},
        {"49", "0"},    {"74", "2"},    {"75", "0"},    {"340", "11"}, {"9", text}, {"49", "20"},  {"74", "0"},
        {"0", "ENDTAB"}};
    std::string bytes = dxf::test::Drawing({}, dxf::test::Extents("100", "100"));
    bytes.insert(bytes.find("0\r\nTABLE\r\n"), dxf::test::DxfText(lineTypes));
    dxf::test::TempFolder folder;
    dxf::TDxf drawing;
    drawing.LoadFromFile(folder.Write("t.dxf", bytes));
    TDxfPaintDevice device(100, 100, 0, 0, 1.0f, 0, 0);
    ASSERT_EQ(device.Open(), 0);
    const TPaintScales scales{1, -6.4, 0, 0};
    TPreparedLayout layout;
    ASSERT_EQ(TEntityPainter(drawing, device, scales, layout).Prepare(), 0);
    const dxf::TDxfLineType& lineType = *drawing.FindLineType("TXT");
    ASSERT_EQ(lineType.PatternLength, 400);
    std::int32_t last = -1;
    for (std::int32_t x = 0; x < lineType.PatternLength; ++x)
        if (lineType.Pattern[static_cast<std::size_t>(dxf::TDxfLineType::kPatternHeight / 2 - 1) * 400 + x]) last = x;
    TFontRequest font;
    font.Face = drawing.TextStyles.front()->FaceName;
    font.EmPixels = 11;
    TTextMetrics metrics;
    ASSERT_TRUE(TFontEngine::Instance().Measure(font, text, metrics));
    EXPECT_EQ(last, std::lround(metrics.Width) + 19);
}

// A line of MTEXT, placed by its attachment point: its rectangle starts at its first character's
// ink (the left bearing taken off), ends at its last character's ink (the right bearing taken off),
// and its bottom lies a line gap above the font's descent, as its top does above the ascent.
TEST(MTextRuns, TheRectangleOfALineLeavesOutBearingsAndLineGaps) {
    struct TCase {
        const char* Attachment;
        // The expected top-left corner from the run's measures.
        double (*X)(const TTextMetrics&);
        double (*Y)(const TTextMetrics&);
    };
    const TCase cases[] = {
        {"1", [](const TTextMetrics& m) { return -m.LeftBearing; },
         [](const TTextMetrics& m) { return -m.LineGap; }},
        {"7", [](const TTextMetrics& m) { return -m.LeftBearing; },
         [](const TTextMetrics& m) { return -(m.Ascent + m.Descent); }},
        {"3", [](const TTextMetrics& m) { return -m.LeftBearing - (m.Width - m.RightBearing); },
         [](const TTextMetrics& m) { return -m.LineGap; }},
    };
    for (const TCase& c : cases) {
        dxf::test::TempFolder folder;
        dxf::TDxf drawing;
        drawing.LoadFromFile(folder.Write(
            "t.dxf", dxf::test::Drawing({{"0", "MTEXT"}, {"8", "0"}, {"10", "10"}, {"20", "50"}, {"40", "10"},
                                         {"71", c.Attachment}, {"1", "Hall"}, {"41", "0"}},
                                        dxf::test::Extents("100", "100"))));
        TDxfPaintDevice device(100, 100, 0, 0, 1.0f, 0, 0);
        ASSERT_EQ(device.Open(), 0);
        const TPaintScales scales{1, -6.4, 0, 0};
        TPreparedLayout layout;
        ASSERT_EQ(TEntityPainter(drawing, device, scales, layout).Prepare(), 0);
        const std::vector<TPreparedRun>& runs = layout.Texts.at(drawing.Entities.at(0));
        ASSERT_EQ(runs.size(), 1u);
        TTextMetrics metrics;
        ASSERT_TRUE(TFontEngine::Instance().Measure(runs[0].Font, runs[0].Text, metrics));
        ASSERT_GT(metrics.LineGap, 0.5);
        ASSERT_GT(std::fabs(metrics.RightBearing), 0.5);
        EXPECT_NEAR(runs[0].X, c.X(metrics), 1e-9) << c.Attachment;
        EXPECT_NEAR(runs[0].Y, c.Y(metrics), 1e-9) << c.Attachment;
    }
}

} // namespace
} // namespace kq::kelvacad
