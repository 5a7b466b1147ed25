/*
 * Builds small DXF drawings in memory from pairs of group code and value, loads them, and checks
 * the entities' bounds, colours and styles and what they draw. A RecordingDevice stands in for the
 * screen and keeps the lines, quads and calls it receives, so the tests compare numbers and not
 * pictures. Simple cases go through TLoaded, which loads, computes bounds and draws the first
 * entity in that order. Tests with blocks or several entities load the drawing themselves and walk
 * drawing.Entities, where the entities of block definitions stand before those of the ENTITIES
 * section.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "importers/dxf/dxf_entities.h"
#include "importers/dxf/dxf_model.h"
#include "importers/dxf/dxf_styles.h"
#include "importers/dxf/dxf_text.h"
#include "tests/importers/dxf_test_support.h"

namespace kq::dxf {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A drawing of a 100 × 100 view holding Entity on layer "0", loaded, with its first entity drawn.
struct TLoaded {
    // Passing another header replaces the 100 × 100 extents altogether, so a test that sets its
    // own variables must also give the extents it needs.
    explicit TLoaded(const Pairs& entity, const Pairs& header = test::Extents("100", "100")) {
        drawing.LoadFromBytes("t.dxf", test::Drawing(entity, header));
        if (!drawing.Entities.empty()) {
            first = drawing.Entities.front();
            first->CalcBounds();
            first->Draw(device);
        }
    }
    TDxf drawing;
    // Points to the entity in the drawing's own list, not to a copy, and stays null when loading
    // leaves no entity; table tests assert on it before use.
    TDxfChild* first = nullptr;
    test::RecordingDevice device;
};

TEST(DxfEntities, Bounds) {
    struct TCase {
        const char* Name;
        Pairs Entity;
        // Max stands before Min, and the initialisers below follow that order.
        TVec3 Max, Min;
    };
    // Cosine and sine of 10 degrees, about 0.985 and 0.174: the end points of both arcs below lie
    // at x = c10, y = ±s10.
    const float c10 = std::cos(10 * 3.14159265f / 180), s10 = std::sin(10 * 3.14159265f / 180);
    // The arc from 350 to 10 degrees passes 0, so its largest x is 1 and not that of an end point.
    // The arc from 10 to 350 passes 90, 180 and 270 degrees instead, which gives y = 1, x = -1 and
    // y = -1 and leaves c10 as the largest x. The face with flags 15 keeps zero bounds although
    // three corners are given.
    const TCase cases[] = {
        {"line", {{"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "5"}, {"11", "10"}, {"21", "2"}}, {10, 5, 0}, {0, 2, 0}},
        {"arc over 0 degrees",
         {{"0", "ARC"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"50", "350"}, {"51", "10"}},
         {1, s10, 0}, {c10, -s10, 0}},
        {"arc away from 0 degrees",
         {{"0", "ARC"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"50", "10"}, {"51", "350"}},
         {c10, 1, 0}, {-1, -1, 0}},
        {"circle", {{"0", "CIRCLE"}, {"8", "0"}, {"10", "5"}, {"20", "5"}, {"30", "2"}, {"40", "2"}}, {7, 7, 2}, {3, 3, 2}},
        {"3dface without corners", {{"0", "3DFACE"}, {"8", "0"}, {"10", "1"}, {"20", "1"}, {"30", "1"}, {"11", "2"}, {"21", "2"},
                                    {"31", "2"}, {"12", "3"}, {"22", "3"}, {"32", "3"}, {"70", "15"}}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const TCase& c : cases) {
        TLoaded loaded(c.Entity);
        ASSERT_NE(loaded.first, nullptr) << c.Name;
        EXPECT_NEAR(loaded.first->Max.x, c.Max.x, 1e-5) << c.Name;
        EXPECT_NEAR(loaded.first->Max.y, c.Max.y, 1e-4) << c.Name;
        EXPECT_NEAR(loaded.first->Max.z, c.Max.z, 1e-5) << c.Name;
        EXPECT_NEAR(loaded.first->Min.x, c.Min.x, 1e-5) << c.Name;
        EXPECT_NEAR(loaded.first->Min.y, c.Min.y, 1e-4) << c.Name;
    }
}

TEST(DxfEntities, LineCounts) {
    struct TCase {
        const char* Name;
        Pairs Entity;
        std::size_t Lines;
    };
    // Ellipse angles are in radians. From 3 to 1, the start is about 172 degrees and the end about
    // 57, so a turn is added to the end, to about 417, and 244 lines remain. From 6 to -20, one
    // more turn gives only about -13.7, still before the start, so nothing is drawn. The
    // LWPOLYLINE announces 5 vertices but has 3, and the 2 lines follow the vertices present. The
    // solid's missing fourth corner repeats the third, so its outline still has 4 lines.
    const TCase cases[] = {
        {"full ellipse", {{"0", "ELLIPSE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "4"}, {"21", "0"}, {"40", "0.5"},
                          {"41", "0"}, {"42", "6.283185307"}}, 360},
        {"ellipse through the start", {{"0", "ELLIPSE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "4"}, {"21", "0"},
                                       {"40", "0.5"}, {"41", "3"}, {"42", "1"}}, 416 - 172},
        {"ellipse ending far before its start", {{"0", "ELLIPSE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "4"},
                                                 {"21", "0"}, {"40", "0.5"}, {"41", "6"}, {"42", "-20"}}, 0},
        {"lwpolyline short of its count", {{"0", "LWPOLYLINE"}, {"8", "0"}, {"90", "5"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
                                           {"10", "1"}, {"20", "0"}, {"10", "1"}, {"20", "1"}}, 2},
        {"polygon mesh", {{"0", "POLYLINE"}, {"8", "0"}, {"70", "16"}, {"0", "VERTEX"}, {"8", "0"}, {"10", "0"}, {"20", "0"},
                          {"0", "VERTEX"}, {"8", "0"}, {"10", "1"}, {"20", "1"}, {"0", "SEQEND"}}, 0},
        {"polyline of one vertex", {{"0", "POLYLINE"}, {"8", "0"}, {"70", "0"}, {"0", "VERTEX"}, {"8", "0"}, {"10", "0"},
                                    {"20", "0"}, {"0", "SEQEND"}}, 0},
        {"closed polyline", {{"0", "POLYLINE"}, {"8", "0"}, {"70", "1"}, {"40", "2"}, {"0", "VERTEX"}, {"8", "0"}, {"10", "0"},
                             {"20", "0"}, {"0", "VERTEX"}, {"8", "0"}, {"10", "1"}, {"20", "1"}, {"0", "VERTEX"}, {"8", "0"},
                             {"10", "2"}, {"20", "0"}, {"0", "SEQEND"}}, 3},
        {"3dface of flags 15", {{"0", "3DFACE"}, {"8", "0"}, {"10", "1"}, {"20", "1"}, {"30", "1"}, {"11", "2"}, {"21", "2"},
                                {"31", "2"}, {"12", "3"}, {"22", "3"}, {"32", "3"}, {"70", "15"}}, 0},
        {"solid outline of three corners", {{"0", "SOLID"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "0"},
                                            {"12", "0"}, {"22", "1"}}, 4},
    };
    for (const TCase& c : cases) {
        // A fresh drawing and device for each case, so that the recorded lines of one case do not
        // add to the next.
        TLoaded loaded(c.Entity);
        ASSERT_NE(loaded.first, nullptr) << c.Name;
        EXPECT_EQ(loaded.device.Lines.size(), c.Lines) << c.Name;
    }
}

TEST(DxfEntities, ClosedPolylineUsesDefaultWidthsAndEndsWhereItBegan) {
    TLoaded loaded({{"0", "POLYLINE"}, {"8", "0"}, {"70", "1"}, {"40", "2"}, {"41", "3"}, {"0", "VERTEX"}, {"8", "0"},
                    {"10", "0"}, {"20", "0"}, {"0", "VERTEX"}, {"8", "0"}, {"10", "4"}, {"20", "0"}, {"40", "5"}});
    // No SEQEND: the open sequence is dropped at the end of the file.
    EXPECT_TRUE(loaded.drawing.Entities.empty());
    // The same entity with its SEQEND. Groups 40 and 41 before the first VERTEX are the default
    // start and end widths, 2 and 3.
    TLoaded closed({{"0", "POLYLINE"}, {"8", "0"}, {"70", "1"}, {"40", "2"}, {"41", "3"}, {"0", "VERTEX"}, {"8", "0"},
                    {"10", "0"}, {"20", "0"}, {"0", "VERTEX"}, {"8", "0"}, {"10", "4"}, {"20", "0"}, {"40", "5"},
                    {"0", "SEQEND"}});
    // Two vertices of a closed polyline give two lines, one out and one back.
    ASSERT_EQ(closed.device.Lines.size(), 2u);
    EXPECT_EQ(closed.device.Lines[0].FromWidth, 2);
    EXPECT_EQ(closed.device.Lines[0].ToWidth, 3);
    // The second vertex has its own start width in group 40, which replaces the default 2 for the
    // line that leaves it.
    EXPECT_EQ(closed.device.Lines[1].FromWidth, 5);
    EXPECT_EQ(closed.device.Lines[1].To.x, 0);
}

TEST(DxfEntities, ClosedLwPolylineClosesWithTheLastBulge) {
    // A bulge is the tangent of a quarter of the arc's angle and belongs to the vertex where the
    // arc starts. The 1 on the last vertex therefore makes the closing segment a half circle, as
    // the tangent of 45 degrees is 1.
    TLoaded loaded({{"0", "LWPOLYLINE"}, {"8", "0"}, {"90", "3"}, {"70", "1"}, {"10", "0"}, {"20", "0"}, {"10", "10"},
                    {"20", "0"}, {"42", "0.5"}, {"10", "10"}, {"20", "10"}, {"42", "1"}});
    const auto& lines = loaded.device.Lines;
    ASSERT_GT(lines.size(), 3u);
    // The closing half circle runs from (10, 10) to (0, 0) around the centre (5, 5).
    const TVec3 end = lines.back().To;
    EXPECT_NEAR(end.x, 0, 1e-3);
    EXPECT_NEAR(end.y, 0, 1e-3);
    // Half the chord from (10, 10) to (0, 0): the root of 200 divided by 2 is the root of 50,
    // about 7.07.
    const float radius = std::sqrt(50.0f);
    // The end points of the last five lines must lie on the circle, so a straight closing line
    // would fail here even though it ends at the same place.
    for (std::size_t i = lines.size() - 5; i < lines.size(); ++i)
        EXPECT_NEAR(std::hypot(lines[i].To.x - 5, lines[i].To.y - 5), radius, 1e-3);
}

TEST(DxfEntities, SolidFilledWithFillMode) {
    // This header sets $FILLMODE to 1, which makes the solid arrive as one quad and not as outline
    // lines; it brings its own $EXTMAX because the default header is not used.
    TLoaded loaded({{"0", "SOLID"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "0"}, {"12", "0"}, {"22", "1"}},
                   {{"9", "$FILLMODE"}, {"70", "1"}, {"9", "$EXTMAX"}, {"10", "10"}, {"20", "10"}, {"30", "0"}});
    ASSERT_EQ(loaded.device.Quads.size(), 1u);
    EXPECT_EQ(loaded.device.Quads[0][0].x, 1); // second corner first
    EXPECT_EQ(loaded.device.Quads[0][3].y, 1); // the third corner repeated
}

TEST(DxfEntities, XLineIsClippedToTheViewWindow) {
    // Groups 11 and 21 hold a direction, not a second point: (1, 0) through (30, 50) gives a level
    // line at y = 50. It runs both ways from its base point, so it starts at x = 0 and not at 30.
    TLoaded loaded({{"0", "XLINE"}, {"8", "0"}, {"10", "30"}, {"20", "50"}, {"11", "1"}, {"21", "0"}});
    ASSERT_EQ(loaded.device.Lines.size(), 1u);
    EXPECT_EQ(loaded.device.Lines[0].From.x, 0);
    EXPECT_EQ(loaded.device.Lines[0].To.x, 100);
    EXPECT_EQ(loaded.device.Lines[0].From.y, 50);
}

TEST(DxfEntities, CurvesInAZeroViewStillEnd) {
    // The empty header gives no extents, so the view has no size from which to take the fineness
    // of a curve. The circle must still be drawn, and in a bounded number of lines.
    TLoaded loaded({{"0", "CIRCLE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "5"}}, {});
    EXPECT_GT(loaded.device.Lines.size(), 0u);
    EXPECT_LE(loaded.device.Lines.size(), 3601u);
}

TEST(DxfEntities, EntityColourFollowsTheLayer) {
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", test::Drawing({{"0", "POINT"}, {"8", "L1"}, {"10", "1"}, {"20", "1"},
                                                  {"0", "POINT"}, {"8", "L1"}, {"62", "256"}, {"10", "1"}, {"20", "1"},
                                                  {"0", "POINT"}, {"8", "L1"}, {"62", "5"}, {"10", "1"}, {"20", "1"}}));
    // The first point has no group 62 and the second has 256, which means BYLAYER, so both take
    // the layer's red. The third keeps its own colour 5.
    ASSERT_EQ(drawing.Entities.size(), 3u);
    // Colours are in blue-green-red order with red in the lowest byte: 0x0000FF is red and
    // 0xFF0000 is blue.
    EXPECT_EQ(static_cast<TDxfPoint*>(drawing.Entities[0])->Colour, 0x0000FF);
    EXPECT_EQ(static_cast<TDxfPoint*>(drawing.Entities[1])->Colour, 0x0000FF);
    EXPECT_EQ(static_cast<TDxfPoint*>(drawing.Entities[2])->Colour, 0xFF0000);
}

// BYBLOCK (colour 0) outside a block takes the foreground colour 7, as CAD programs draw it, so that
// a view swapping black and white shows it; inside a block definition it stays 0.
TEST(DxfEntities, ByBlockColourOutsideABlockIsTheForeground) {
    // The LINE has colour 0 inside the definition, where it must stay 0 until an insert draws it.
    const Pairs block = {{"0", "BLOCK"}, {"2", "B"},  {"70", "0"}, {"10", "0"}, {"20", "0"},  {"0", "LINE"},
                         {"8", "0"},     {"62", "0"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                         {"0", "ATTDEF"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"2", "T"},
                         {"1", "d"},     {"3", "P"},  {"70", "0"}, {"0", "ENDBLK"}};
    const Pairs entities = {
        {"0", "LINE"},   {"8", "L1"}, {"62", "0"}, {"10", "0"}, {"20", "0"},  {"11", "1"}, {"21", "1"},
        {"0", "TEXT"},   {"8", "L1"}, {"62", "0"}, {"10", "1"}, {"20", "2"},  {"40", "3"}, {"1", "T"},
        {"0", "MTEXT"},  {"8", "0"},  {"62", "0"}, {"10", "0"}, {"20", "0"},  {"40", "2"}, {"71", "1"}, {"1", "M"}, {"41", "10"},
        {"0", "INSERT"}, {"8", "0"},  {"66", "1"}, {"2", "B"},  {"10", "1"},  {"20", "1"},
        {"0", "ATTRIB"}, {"8", "0"},  {"62", "0"}, {"10", "1"}, {"20", "1"},  {"40", "1"}, {"2", "T"}, {"1", "v"}, {"70", "0"},
        {"0", "SEQEND"}};
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", test::Drawing(entities, test::Extents("10", "10"), block));
    // Collects the colour numbers in drawing order. The INSERT matches none of the casts below and
    // adds nothing, so five values are expected.
    std::vector<std::int32_t> acis;
    for (const TDxfChild* entity : drawing.Entities) {
        if (const auto* line = dynamic_cast<const TDxfLine*>(entity)) acis.push_back(line->Aci);
        else if (const auto* text = dynamic_cast<const TDxfText*>(entity)) acis.push_back(text->Data.Aci);
        else if (const auto* mtext = dynamic_cast<const TDxfMText*>(entity)) acis.push_back(mtext->Aci);
        else if (const auto* attrib = dynamic_cast<const TDxfAttrib*>(entity)) acis.push_back(attrib->Data.Aci);
    }
    EXPECT_EQ(acis, (std::vector<std::int32_t>{0, 7, 7, 7, 7})); // the block's line first
    // Entity 0 is the block's line, so 1 is the first of the ENTITIES section. It is white
    // although its layer L1 is red: BYBLOCK does not fall back to the layer.
    EXPECT_EQ(static_cast<const TDxfLine*>(drawing.Entities.at(1))->Colour, 0xFFFFFF);
}

// An insert with columns and rows draws a copy of its block at each place of the array, along its
// turned axes, and its bounds cover them all.
TEST(DxfEntities, AnArrayInsertDrawsEveryCopy) {
    // The block is one line from (0, 0) to (2, 1), so each copy adds one recorded line and reaches
    // 2 to the right and 1 up.
    const Pairs block = {{"0", "BLOCK"}, {"2", "RACK"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
                         {"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "2"}, {"21", "1"}, {"0", "ENDBLK"}};
    for (const std::string rotation : {"0", "90"}) {
        // Groups 70 and 71 are the columns and rows, 44 and 45 their spacing: 3 columns 5 apart
        // and 2 rows 4 apart, so the last copy is moved by (10, 4).
        const Pairs entities = {{"0", "INSERT"}, {"8", "0"}, {"2", "RACK"}, {"10", "10"}, {"20", "20"}, {"50", rotation},
                                {"70", "3"},     {"71", "2"}, {"44", "5"},   {"45", "4"}};
        TDxf drawing;
        drawing.LoadFromBytes("t.dxf", test::Drawing(entities, test::Extents("100", "100"), block));
        ASSERT_EQ(drawing.Entities.size(), 2u);
        // The cast relies on the order checked by the count above: the block's line is entity 0
        // and the insert entity 1.
        auto& insert = *static_cast<TDxfInsertBlock*>(drawing.Entities[1]);
        insert.CalcBounds();
        if (rotation == "0") {
            // Insertion point 10, two column steps of 5 and the block's width 2 give 22; the
            // height below is 20 + 4 + 1 = 25.
            EXPECT_FLOAT_EQ(insert.Max.x, 10 + 2 * 5 + 2);
            EXPECT_FLOAT_EQ(insert.Max.y, 20 + 4 + 1);
            EXPECT_FLOAT_EQ(insert.Min.x, 10);
        }
        test::RecordingDevice device;
        insert.Draw(device);
        // 3 columns × 2 rows × 1 line, whatever the rotation.
        EXPECT_EQ(device.Lines.size(), 6u) << rotation;
        // The insert's move and turn, then each copy's offset in the turned frame, the last one too.
        EXPECT_EQ(device.Calls.at(1), "translate 10.000000 20.000000 0.000000") << rotation;
        // The same offset is expected for 0 and 90 degrees, because the turn is applied before the
        // copies are moved.
        EXPECT_NE(std::find(device.Calls.begin(), device.Calls.end(), "translate 10.000000 4.000000 0.000000"),
                  device.Calls.end())
            << rotation;
    }
}

// A BYBLOCK entity of a block takes the colour of the insert that draws it (group 62, or its
// layer's); an insert inside a block that is BYBLOCK itself passes the outer insert's colour on.
TEST(DxfEntities, ByBlockInsideABlockTakesTheInsertsColour) {
    // B holds one BYBLOCK line and one green line, so each insert of it should give two colours of
    // which only the first varies. OUTER holds nothing but a BYBLOCK insert of B.
    const Pairs blocks = {{"0", "BLOCK"}, {"2", "B"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
                          {"0", "LINE"}, {"8", "0"}, {"62", "0"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                          {"0", "LINE"}, {"8", "0"}, {"62", "3"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                          {"0", "ENDBLK"},
                          {"0", "BLOCK"}, {"2", "OUTER"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
                          {"0", "INSERT"}, {"8", "0"}, {"62", "0"}, {"2", "B"}, {"10", "0"}, {"20", "0"},
                          {"0", "ENDBLK"}};
    // Three sources of the colour: the insert's own group 62, its layer when there is no group 62,
    // and an outer insert whose colour passes through the one inside OUTER.
    const Pairs entities = {{"0", "INSERT"}, {"8", "0"}, {"62", "1"}, {"2", "B"}, {"10", "0"}, {"20", "0"},
                            {"0", "INSERT"}, {"8", "L1"}, {"2", "B"}, {"10", "0"}, {"20", "0"},
                            {"0", "INSERT"}, {"8", "0"}, {"62", "5"}, {"2", "OUTER"}, {"10", "0"}, {"20", "0"}};
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", test::Drawing(entities, test::Extents("10", "10"), blocks));
    std::vector<std::int32_t> colours;
    bool inOuter = true; // the first insert is OUTER's own
    for (TDxfChild* entity : drawing.Entities) {
        // The flag is exchanged only when the entity is an insert, as || stops at the first true
        // operand. The lines of B that come earlier therefore leave it set, and the first insert
        // met, the one inside OUTER, is the one left out.
        if (entity->Kind() != TDxfKind::Insert || std::exchange(inOuter, false)) continue;
        // A new device for each insert, or the lines of earlier ones would be counted again.
        test::RecordingDevice device;
        entity->Draw(device);
        for (const test::TRecordedLine& line : device.Lines) colours.push_back(line.Colour);
    }
    const std::int32_t red = DxfAciToColorRef(1), green = DxfAciToColorRef(3), blue = DxfAciToColorRef(5);
    // The inserts of the ENTITIES section in order: red by its own colour, red by its layer L1, blue
    // through OUTER; the block's green line keeps its own colour.
    EXPECT_EQ(colours, (std::vector<std::int32_t>{red, green, red, green, blue, green}));
}

// A drawing without a STYLE table draws its texts in a standard style made for them.
TEST(DxfEntities, TextsOfADrawingWithoutStylesTakeTheStandardStyle) {
    // Put together with DxfText and not test::Drawing, so that the bytes hold an ENTITIES section
    // and nothing else. The second text asks for a style NAMED that is not defined anywhere.
    const std::string bytes = test::DxfText({{"0", "SECTION"}, {"2", "ENTITIES"},
                                            {"0", "TEXT"}, {"8", "0"}, {"10", "1"}, {"20", "2"}, {"40", "3"}, {"1", "Hall"},
                                            {"0", "TEXT"}, {"8", "0"}, {"7", "NAMED"}, {"10", "1"}, {"20", "9"}, {"40", "3"},
                                            {"1", "Dock"},
                                            {"0", "ENDSEC"}, {"0", "EOF"}});
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", bytes);
    // One style is made for the whole drawing, and none for the name that was not found.
    ASSERT_EQ(drawing.TextStyles.size(), 1u);
    EXPECT_EQ(drawing.TextStyles[0]->Name, "STANDARD");
    ASSERT_EQ(drawing.Entities.size(), 2u);
    // Compares pointers: both texts must refer to the very style object held in TextStyles, not to
    // one that merely has the same name.
    for (TDxfChild* entity : drawing.Entities) EXPECT_EQ(static_cast<TDxfText*>(entity)->Data.Style, drawing.TextStyles[0].get());
}

} // namespace
} // namespace kq::dxf
