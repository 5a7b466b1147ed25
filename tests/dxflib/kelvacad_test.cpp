/*
 * Loads small drawings, written as DXF group code and value pairs, through the library's
 * interfaces and checks both what the getters report and which pixels Paint leaves. The fixture
 * takes a drawing from GetObject, writes each text to a temporary file for LoadFromFile and paints
 * into a square buffer. Many picture tests show 100 units in 101 pixels, so a unit is a pixel and
 * drawing height y falls in row 100 - y. Texts reach a test only after SetStringAllocator has been
 * given CopyText. Colours are compared without their top byte.
 */
#include "dxflib/kelvacad_interface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "tests/importers/dxf_test_support.h"

namespace kq::kelvacad {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Treats the opaque host text as the std::string that Host disguised, so it must not be given any
// other kind of pointer. The library passes null for an empty text.
void CopyText(const char* source, THostText* destination) {
    auto& text = *reinterpret_cast<std::string*>(destination);
    if (!source) {
        text.clear();
        return;
    }
    // The length stands in the four bytes just before the first character. Copying it out with
    // memcpy avoids a read through a pointer of the wrong type or alignment.
    std::int32_t length = 0;
    std::memcpy(&length, source - sizeof length, sizeof length);
    text.assign(source, static_cast<std::size_t>(length));
}

// The counterpart of the cast in CopyText; the two must agree on std::string, and the string has
// to live until the getter returns.
THostText* Host(std::string& text) { return reinterpret_cast<THostText*>(&text); }

// One drawing from GetObject, released twice at the end as its host does.
class KelvacadTest : public ::testing::Test {
protected:
    void SetUp() override {
        void* object = nullptr;
        ASSERT_EQ(GetObject(kClassDxf, kIidDxf, &object), S_OK);
        dxf = static_cast<IDxf*>(object);
    }
    void TearDown() override {
        // GetObject hands out the drawing with two references, so it takes the second call to
        // bring the count to 0.
        dxf->Release();
        dxf->Release();
    }
    // Rewrites the same t.dxf each time and loads it into the same drawing, so a test can load
    // repeatedly and see whether anything of the earlier drawing remains. Returns the library's
    // code, 0 for success.
    std::int32_t Load(const std::string& bytes) { return dxf->LoadFromFile(folder.Write("t.dxf", bytes).c_str()); }

    // Paints the whole view into a side by side picture. The buffer starts with 0xFF010203, a
    // colour the tests' drawings do not use, so untouched pixels can be told from painted black.
    // The check is an EXPECT because ASSERT needs a function that returns void.
    std::vector<std::uint32_t> PaintPixels(int side, std::uint8_t mode = 0) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side, 0xFF010203u);
        TCanvas canvas{side, side, side, pixels.data()};
        EXPECT_EQ(dxf->Paint(&canvas, nullptr, 0, 0, side, side, 1.0f, 0, 0, side, side, 0, mode), 0);
        return pixels;
    }

    IDxf* dxf = nullptr;
    dxf::test::TempFolder folder;
};

TEST(KelvacadEntry, RefusesOtherIds) {
    // Starting from a non-null pointer proves that a refusal writes null instead of leaving the
    // argument alone.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(GetObject(kClassDxf, kIidDxfLayer, &object), E_INVALIDARG);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(1);
    // Here an interface id stands where the class id belongs; the interface asked for is a valid
    // one.
    EXPECT_EQ(GetObject(kIidDxf, kIidDxf, &object), E_INVALIDARG);
    EXPECT_EQ(object, nullptr);
}

TEST_F(KelvacadTest, TextsCrossThroughTheHostsCopyProcedure) {
    ASSERT_EQ(Load(dxf::test::Drawing({})), 0);
    std::string name = "unchanged";
    // No copy procedure is set yet, so the getter leaves the host's string as it was.
    dxf->GetFileName(Host(name));
    EXPECT_EQ(name, "unchanged");
    dxf->SetStringAllocator(CopyText);
    dxf->GetFileName(Host(name));
    EXPECT_EQ(name, (folder.Path / "t.dxf").string());
    IDxfLayer* layer = nullptr;
    dxf->GetLayer(1, layer);
    ASSERT_NE(layer, nullptr);
    layer->GetName(Host(name));
    EXPECT_EQ(name, "L1");
    EXPECT_EQ(layer->GetColor(), 1);
    EXPECT_TRUE(layer->IsVisible());
    void* same = nullptr;
    // A layer also answers as a child of the drawing, but not as a block.
    EXPECT_EQ(layer->QueryInterface(kIidDxfChild, &same), S_OK);
    EXPECT_EQ(layer->QueryInterface(kIidDxfBlock, &same), E_NOINTERFACE);
}

TEST_F(KelvacadTest, IndexedGettersCheckTheirIndex) {
    ASSERT_EQ(Load(dxf::test::Drawing({})), 0);
    IDxfLayer* layer = reinterpret_cast<IDxfLayer*>(1);
    // The drawing has two layers, so 2 is the first index past the end. The invalid start values
    // show that the getter itself writes null.
    dxf->GetLayer(2, layer);
    EXPECT_EQ(layer, nullptr);
    layer = reinterpret_cast<IDxfLayer*>(1);
    dxf->GetLayer(-1, layer);
    EXPECT_EQ(layer, nullptr);
    IDxfBlock* block = reinterpret_cast<IDxfBlock*>(1);
    dxf->GetBlock(0, block);
    EXPECT_EQ(block, nullptr);
}

TEST_F(KelvacadTest, BlocksInsertsAndAttributesThroughTheInterfaces) {
    // A block with base point (1, 2) and its description in group 4. Its ATTDEF has the tag W, the
    // prompt in group 3 and flag 2 in group 70, which marks it constant.
    const Pairs blocks = {{"0", "BLOCK"},  {"2", "DOOR"}, {"70", "0"}, {"10", "1"}, {"20", "2"}, {"4", "a door"},
                          {"0", "LINE"},   {"8", "0"},    {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                          {"0", "ATTDEF"}, {"8", "0"},    {"10", "0"}, {"20", "0"}, {"40", "1"}, {"2", "W"},
                          {"1", "90"},     {"3", "Width"}, {"70", "2"},
                          {"0", "ENDBLK"}};
    // Group 66 announces that attributes follow, up to SEQEND. The ATTRIB repeats the tag W,
    // through which GetAttdef finds its definition in the block.
    const Pairs entities = {{"0", "INSERT"}, {"5", "2F"}, {"8", "L1"}, {"66", "1"}, {"2", "DOOR"}, {"10", "5"},
                            {"20", "6"},     {"50", "30"}, {"70", "3"},
                            {"0", "ATTRIB"}, {"8", "L1"}, {"10", "5"}, {"20", "6"}, {"40", "1"}, {"2", "W"}, {"1", "%%0568%%048"},
                            {"70", "0"}, {"0", "SEQEND"}};
    ASSERT_EQ(Load(dxf::test::Drawing(entities, dxf::test::Extents("100", "100"), blocks)), 0);
    dxf->SetStringAllocator(CopyText);
    ASSERT_EQ(dxf->GetBlockCount(), 1);
    IDxfBlock* block = nullptr;
    dxf->GetBlock(0, block);
    std::string text;
    block->GetDescription(Host(text));
    EXPECT_EQ(text, "a door");
    TPoint3 base;
    block->GetBaseCoord(base);
    EXPECT_EQ(base.Y, 2);
    ASSERT_EQ(block->GetInsertCount(), 1);
    IDxfInsertBlock* insert = nullptr;
    block->GetInsert(0, insert);
    ASSERT_NE(insert, nullptr);
    // The handle goes into a buffer of the caller and does not pass through the copy procedure.
    THandleBuffer handle;
    insert->GetHandle(handle);
    EXPECT_STREQ(handle.Text, "2F");
    EXPECT_EQ(insert->GetRotation(), 30);
    EXPECT_EQ(insert->GetColumnCount(), 3);
    IDxfBlock* again = nullptr;
    insert->GetBlock(again);
    // Comparing pointers requires that the block has one interface object, however it is reached.
    EXPECT_EQ(again, block);
    IDxfLayer* layer = nullptr;
    insert->GetLayer(layer);
    layer->GetName(Host(text));
    EXPECT_EQ(text, "L1");
    ASSERT_EQ(insert->GetAttribCount(), 1);
    IDxfAttrib* attrib = nullptr;
    insert->GetAttrib(0, attrib);
    attrib->GetValue(Host(text));
    EXPECT_EQ(text, "%%0568%%048"); // kept as written, as TEXT entities keep it
    IDxfAttdef* attdef = nullptr;
    attrib->GetAttdef(attdef);
    attdef->GetPrompt(Host(text));
    EXPECT_EQ(text, "Width");
    EXPECT_TRUE(attdef->IsConstant());
    // With one attribute, index 1 is past the end; the pointer still held the first attribute, so
    // null must have been written.
    insert->GetAttrib(1, attrib);
    EXPECT_EQ(attrib, nullptr);
}

// Entities left out for a layer the drawing lacks: the load's warning counts them for the host; a
// load without such entities has none.
TEST_F(KelvacadTest, TheLoadWarningCountsEntitiesOfMissingLayers) {
    dxf->SetStringAllocator(CopyText);
    std::string warning = "old";
    // NONE and GONE are not declared and L1 is, so two of the three entities are dropped. The load
    // still succeeds with 0.
    ASSERT_EQ(Load(dxf::test::Drawing({{"0", "LINE"}, {"8", "NONE"}, {"10", "0"}, {"20", "0"}, {"11", "5"}, {"21", "0"},
                                       {"0", "POINT"}, {"8", "GONE"}, {"10", "1"}, {"20", "1"},
                                       {"0", "POINT"}, {"8", "L1"}, {"10", "1"}, {"20", "1"}})),
              0);
    dxf->GetLoadWarning(Host(warning));
    EXPECT_EQ(warning, (folder.Path / "t.dxf").string() +
                           ": 2 entities were left out because the layer they name is not in the drawing's LAYER table.");
    // The second load must start its count afresh; otherwise the two entities of the first would
    // still be reported.
    ASSERT_EQ(Load(dxf::test::Drawing({{"0", "POINT"}, {"8", "L1"}, {"10", "1"}, {"20", "1"}})), 0);
    dxf->GetLoadWarning(Host(warning));
    EXPECT_EQ(warning, "");
}

TEST_F(KelvacadTest, LoadFailuresReturnTheirCodes) {
    EXPECT_EQ(dxf->LoadFromFile((folder.Path / "none.dxf").string().c_str()), 1);
    std::string bytes;
    for (int i = 0; i < 9; ++i) bytes += "999\r\nx\r\n";
    bytes += "A\r\nx\r\n";
    EXPECT_EQ(Load(bytes), 4);
    EXPECT_EQ(dxf->GetParseLine(), 20);
}

// The window is made square keeping its top-left corner: the drawing's top stands at the top of
// the window, as the program's own 2D icon of the drawing puts it at the icon's place.
TEST_F(KelvacadTest, TheViewWindowIsMadeSquareKeepingItsTopLeftCorner) {
    struct TCase {
        const char* Width;
        const char* Height;
        float MinY, MaxX;
    };
    // For 100 by 40 the top stays at 40 and the bottom drops to 40 - 100 = -60. For 40 by 100 the
    // left edge stays at 0 and the right one moves out to 100.
    for (const TCase c : {TCase{"100", "40", -60, 100}, TCase{"40", "100", 0, 100}}) {
        ASSERT_EQ(Load(dxf::test::Drawing({}, dxf::test::Extents(c.Width, c.Height))), 0);
        EXPECT_EQ(dxf->GetViewWidth(), 100);
        EXPECT_EQ(dxf->GetViewHeight(), 100);
        dxf::TDxfHeaderInfo header;
        dxf->GetHeaderInfo(header);
        EXPECT_EQ(header.Real(dxf::kHeaderExtMin), 0) << c.Width;
        // Header reals are four bytes wide, so the offset plus 4 reaches the Y that follows the X.
        EXPECT_EQ(header.Real(dxf::kHeaderExtMin + 4), c.MinY) << c.Width;
        EXPECT_EQ(header.Real(dxf::kHeaderExtMax), c.MaxX) << c.Width;
        EXPECT_EQ(header.Real(dxf::kHeaderExtMax + 4), std::stof(c.Height)) << c.Width;
    }
    // Painted, the wide drawing's top line lies in the picture's top row.
    ASSERT_EQ(Load(dxf::test::Drawing({{"0", "LINE"}, {"8", "L1"}, {"10", "0"}, {"20", "40"}, {"11", "100"}, {"21", "40"}},
                                      dxf::test::Extents("100", "40"))),
              0);
    const std::vector<std::uint32_t> pixels = PaintPixels(101);
    // Index 50 is row 0, column 50. The line has no colour of its own and takes red from its layer
    // L1.
    EXPECT_EQ(pixels[50] & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(KelvacadTest, PaintWithoutAViewLeavesTheTarget) {
    // No extents in the header and nothing drawn (the line's layer is not declared): no view window.
    ASSERT_EQ(Load(dxf::test::Drawing({{"0", "LINE"}, {"8", "NONE"}, {"10", "0"}, {"20", "0"}, {"11", "5"}, {"21", "0"}})), 0);
    // Without this the test could pass or fail for another reason: the untouched buffer is
    // expected only when there is no view.
    ASSERT_EQ(dxf->GetViewWidth(), 0);
    const std::vector<std::uint32_t> pixels = PaintPixels(20);
    // Not even the black ground may be painted.
    for (std::uint32_t pixel : pixels) EXPECT_EQ(pixel, 0xFF010203u);
}

TEST_F(KelvacadTest, PaintPutsGeometryWhereTheViewSaysAndTopUp) {
    // View 0..100 in a 101 × 101 picture: one pixel per unit, y upwards in the drawing.
    ASSERT_EQ(Load(dxf::test::Drawing({{"0", "LINE"}, {"8", "L1"}, {"10", "10"}, {"20", "80"}, {"11", "90"}, {"21", "80"},
                                       {"0", "CIRCLE"}, {"8", "0"}, {"62", "3"}, {"10", "50"}, {"20", "40"}, {"40", "20"},
                                       {"0", "POINT"}, {"8", "0"}, {"62", "5"}, {"10", "5"}, {"20", "5"}},
                                      dxf::test::Extents("100", "100"))),
              0);
    const std::vector<std::uint32_t> pixels = PaintPixels(101);
    // Takes picture coordinates, with y counted downwards, and drops the top byte of the pixel.
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 101 + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(50, 20), 0xFF0000u); // the red line at y 80 lies 20 rows below the top
    // This spot lies inside the circle, 10 pixels above its centre in row 60, so black here also
    // shows that the circle is not filled.
    EXPECT_EQ(at(50, 50), 0x000000u);
    EXPECT_EQ(at(70, 60), 0x00FF00u); // the circle's right end
    EXPECT_EQ(at(50, 40), 0x00FF00u); // its top
    EXPECT_EQ(at(5, 95), 0x0000FFu);
    int onCircle = 0;
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 101; ++x)
            if (at(x, y) == 0x00FF00u) {
                EXPECT_NEAR(std::hypot(x - 50, y - 60), 20, 1.5);
                ++onCircle;
            }
    // A ring of radius 20 takes about 113 pixels (4 times the root of 2 times 20), so more than
    // 100 rules out a circle with a large part missing.
    EXPECT_GT(onCircle, 100);
}

TEST_F(KelvacadTest, TextIsPaintedNearItsAnchor) {
    ASSERT_EQ(Load(dxf::test::Drawing({{"0", "TEXT"}, {"8", "0"}, {"10", "10"}, {"20", "50"}, {"40", "10"}, {"1", "HHHH"}},
                                      dxf::test::Extents("100", "100"))),
              0);
    const std::vector<std::uint32_t> pixels = PaintPixels(101);
    int inside = 0, outside = 0;
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 101; ++x) {
            // White is the colour of text that names none on layer 0. The baseline is at row 50
            // and the letters are 10 high, so rows 38 to 56 leave a small margin for the font.
            if ((pixels[static_cast<std::size_t>(y) * 101 + x] & 0xFFFFFFu) != 0xFFFFFFu) continue;
            (x >= 8 && x <= 100 && y >= 38 && y <= 56 ? inside : outside)++;
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
}

TEST_F(KelvacadTest, MTextAttachedInTheMiddleCentresOnItsInsertionPointUnlessTurned) {
    struct TCase {
        const char* Text;
        const char* Rotation;
    };
    // Two cases: two lines parted by \P and not turned, and one line turned by a quarter. The
    // rotation of an MTEXT is in radians here, unlike the degrees of an INSERT.
    for (const TCase& c : {TCase{"HHHH\\PHHHH", "0"}, TCase{"HHHH", "1.5707963"}}) {
        ASSERT_EQ(Load(dxf::test::Drawing({{"0", "MTEXT"}, {"8", "0"}, {"10", "50"}, {"20", "50"}, {"40", "8"}, {"71", "5"},
                                           {"1", c.Text}, {"41", "0"}, {"50", c.Rotation}},
                                          dxf::test::Extents("100", "100"))),
                  0);
        const std::vector<std::uint32_t> pixels = PaintPixels(101);
        // The bounds start inside out so that the first white pixel sets all four; right stays at
        // -1 if nothing was drawn.
        int left = 101, right = -1, top = 101, bottom = -1;
        for (int y = 0; y < 101; ++y)
            for (int x = 0; x < 101; ++x)
                if ((pixels[static_cast<std::size_t>(y) * 101 + x] & 0xFFFFFFu) == 0xFFFFFFu) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << c.Text;
        // A turned text moves by the library's shift of turned texts: left by (sin 45 - 1/2) of its
        // length, down by half its height (which lie across once turned).
        const bool turned = std::string(c.Rotation) != "0";
        // Once turned, the length of the text runs from top to bottom. A length of 40 gives a
        // shift of about 0.207 * 40 = 8.3 pixels to the left.
        const double shiftX = turned ? -(std::sin(std::numbers::pi / 4) - 0.5) * (bottom - top) : 0;
        const double shiftY = turned ? (right - left) / 2.0 : 0;
        EXPECT_NEAR((left + right) / 2.0, 50 + shiftX, 5) << c.Text;
        EXPECT_NEAR((top + bottom) / 2.0, 50 + shiftY, 6) << c.Text;
        EXPECT_EQ(bottom - top > right - left, turned) << c.Text; // a turned line stands upright
    }
}

// MTEXT of a reference width 50 wide: a piece after a colour code mid-line is broken only when it
// alone is wider than the reference width, and then goes on below the white first line.
TEST_F(KelvacadTest, MTextPiecesAreBrokenWhenWiderThanTheReferenceWidthAlone) {
    struct TCase {
        const char* Text;
        bool RedBelowWhite;
    };
    // The code \C1 makes the piece red. In the first case the white and red pieces together may
    // pass the width of 50, but the red one alone fits and stays on the line; in the second it
    // does not fit.
    for (const TCase& c : {TCase{"HHHH {\\C1;HH HH}", false}, TCase{"HHHH {\\C1;HH HH HH HH HH}", true}}) {
        ASSERT_EQ(Load(dxf::test::Drawing({{"0", "MTEXT"}, {"8", "0"}, {"10", "10"}, {"20", "80"}, {"40", "8"}, {"71", "1"},
                                           {"1", c.Text}, {"41", "50"}},
                                          dxf::test::Extents("100", "100"))),
                  0);
        const std::vector<std::uint32_t> pixels = PaintPixels(101);
        int whiteBottom = -1, redTop = 101, redBottom = -1;
        for (int y = 0; y < 101; ++y)
            for (int x = 0; x < 101; ++x) {
                const std::uint32_t colour = pixels[static_cast<std::size_t>(y) * 101 + x] & 0xFFFFFFu;
                if (colour == 0xFFFFFFu) whiteBottom = std::max(whiteBottom, y);
                if (colour == 0xFF0000u) redTop = std::min(redTop, y), redBottom = std::max(redBottom, y);
            }
        ASSERT_GE(redBottom, 0) << c.Text;
        EXPECT_LE(redTop, whiteBottom) << c.Text; // the red piece starts on the white line
        // Two pixels of slack keep small differences at the foot of the letters from counting as a
        // second line.
        EXPECT_EQ(redBottom > whiteBottom + 2, c.RedBelowWhite) << c.Text;
    }
}

// Line-type elements draw their dashes, gaps and dots; a shape element is not drawn: a line of
// shapes and gaps shows nothing, one of dashes and gaps its dashes.
TEST_F(KelvacadTest, LineTypeShapesAreNotDrawn) {
    for (const char* type : {"0", "4"}) {
        // A pattern of length 40: an element of 30, then a gap of 10. Group 74 decides what the
        // first element is, with 0 for a plain dash and 4 for a shape.
        const Pairs lineTypes = {{"0", "TABLE"}, {"2", "LTYPE"}, {"0", "LTYPE"}, {"2", "MARKS"}, {"70", "0"},
                                 {"40", "40"},   {"73", "2"},    {"49", "30"},  {"74", type},   {"75", "1"},
                                 {"49", "-10"},  {"74", "0"},    {"0", "ENDTAB"}};
        std::string bytes = dxf::test::Drawing({{"0", "LINE"}, {"8", "0"}, {"6", "MARKS"}, {"10", "10"}, {"20", "50"},
                                                {"11", "90"}, {"21", "50"}},
                                               dxf::test::Extents("100", "100"));
        // The line types go in ahead of the first table already in the drawing. The search text
        // must match the helper's line ends exactly.
        bytes.insert(bytes.find("0\r\nTABLE\r\n"), dxf::test::DxfText(lineTypes));
        ASSERT_EQ(Load(bytes), 0) << type;
        const std::vector<std::uint32_t> pixels = PaintPixels(101);
        int lit = 0;
        // The line lies at y 50, hence row 50. Its 80 units hold the pattern twice, so about 60
        // pixels are lit with dashes.
        for (int x = 0; x < 101; ++x) lit += (pixels[50u * 101 + static_cast<std::size_t>(x)] & 0xFFFFFFu) == 0xFFFFFFu;
        if (std::string(type) == "0") EXPECT_GT(lit, 40);
        else EXPECT_EQ(lit, 0);
    }
}

// A block whose base point (10, 0) holds a point of its own: inserted at (50, 50) the point lands on
// the insertion point whatever the insert's scale and rotation.
TEST_F(KelvacadTest, AnInsertPutsTheBlocksBasePointOnTheInsertionPoint) {
    const Pairs blocks = {{"0", "BLOCK"}, {"2", "MARK"}, {"70", "0"}, {"10", "10"}, {"20", "0"},
                          {"0", "POINT"}, {"8", "0"},    {"62", "1"}, {"10", "10"}, {"20", "0"},
                          {"0", "ENDBLK"}};
    const struct {
        const char *Scale, *Rotation;
    } cases[] = {{"1", "0"}, {"2", "0"}, {"1", "90"}, {"3", "45"}};
    // The base point has to be subtracted before scaling and turning. If it were not, scale 2
    // would put the point at x = 50 + 2 * 10 = 70.
    for (const auto& c : cases) {
        const Pairs entities = {{"0", "INSERT"}, {"8", "0"}, {"2", "MARK"}, {"10", "50"}, {"20", "50"},
                                {"41", c.Scale}, {"42", c.Scale}, {"50", c.Rotation}};
        ASSERT_EQ(Load(dxf::test::Drawing(entities, dxf::test::Extents("100", "100"), blocks)), 0);
        const std::vector<std::uint32_t> pixels = PaintPixels(101);
        EXPECT_EQ(pixels[50u * 101 + 50u] & 0xFFFFFFu, 0xFF0000u) << c.Scale << " " << c.Rotation;
    }
}

// An array insert paints a copy of its block at every place of the array; the block's BYBLOCK line
// takes the insert's colour.
TEST_F(KelvacadTest, AnArrayInsertPaintsEveryCopyInItsColour) {
    const Pairs blocks = {{"0", "BLOCK"}, {"2", "RACK"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
                          {"0", "POINT"}, {"8", "0"}, {"62", "0"}, {"10", "0"}, {"20", "0"}, {"0", "ENDBLK"}};
    // Groups 70 and 71 give 3 columns and 2 rows, 44 and 45 their spacing of 20 and 30.
    const Pairs entities = {{"0", "INSERT"}, {"8", "0"}, {"62", "5"}, {"2", "RACK"}, {"10", "10"}, {"20", "10"},
                            {"70", "3"},     {"71", "2"}, {"44", "20"}, {"45", "30"}};
    ASSERT_EQ(Load(dxf::test::Drawing(entities, dxf::test::Extents("100", "100"), blocks)), 0);
    const std::vector<std::uint32_t> pixels = PaintPixels(101);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 2; ++row) {
            // The last copy, column 2 and row 1, is at (50, 40) in the drawing and so in row 60 of
            // the picture.
            const int x = 10 + 20 * column, y = 100 - (10 + 30 * row);
            EXPECT_EQ(pixels[static_cast<std::size_t>(y) * 101 + static_cast<std::size_t>(x)] & 0xFFFFFFu, 0x0000FFu)
                << column << " " << row;
        }
}

// Each thread paints its own drawing with texts: the library's one font engine serves them in turn.
TEST(KelvacadThreads, DrawingsWithTextPaintOnTheirOwnThreads) {
    dxf::test::TempFolder folder;
    const std::string file = folder.Write(
        "t.dxf", dxf::test::Drawing({{"0", "TEXT"}, {"8", "0"}, {"10", "10"}, {"20", "50"}, {"40", "10"}, {"1", "HALL A"},
                                     {"0", "MTEXT"}, {"8", "0"}, {"10", "10"}, {"20", "90"}, {"40", "8"}, {"71", "1"},
                                     {"1", "{\\fSerif|b1;Dock}\\PGate"}, {"41", "80"}},
                                    dxf::test::Extents("100", "100")));
    std::atomic<int> painted{0};
    // Runs on several threads at once. They share the file, which is just read, and the atomic
    // counter; the drawing and the pixels belong to each thread. A failure simply adds nothing to
    // the counter, so the final total reveals it.
    auto work = [&] {
        void* object = nullptr;
        if (GetObject(kClassDxf, kIidDxf, &object) != S_OK) return;
        auto* dxf = static_cast<IDxf*>(object);
        std::vector<std::uint32_t> pixels(400u * 400u);
        TCanvas canvas{400, 400, 400, pixels.data()};
        if (dxf->LoadFromFile(file.c_str()) == 0)
            for (int i = 0; i < 50; ++i) {
                // Each size lays the texts out again, in fonts of another size.
                const std::int32_t side = 200 + 4 * i;
                if (dxf->Paint(&canvas, nullptr, 0, 0, side, side, 1.0f, 0, 0, side, side, 0, 0) == 0) ++painted;
            }
        dxf->Release();
        dxf->Release();
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back(work);
    // The threads use local variables by reference, so they must end before the function does.
    for (std::thread& thread : threads) thread.join();
    // Four threads with 50 pictures each.
    EXPECT_EQ(painted.load(), 200);
}

TEST_F(KelvacadTest, ZoomExtentsOfAnEmptyDrawingGrowsTheWindow) {
    ASSERT_EQ(Load(dxf::test::Drawing({}, dxf::test::Extents("99", "99"))), 0);
    dxf->ZoomExtents();
    dxf::TDxfHeaderInfo header;
    dxf->GetHeaderInfo(header);
    EXPECT_EQ(header.Real(dxf::kHeaderExtMin), 0);
    EXPECT_EQ(header.Real(dxf::kHeaderExtMax + 4), 99);
    // The window grows from 99 to 99 * 500 / 495 = 100, while the header extents checked above
    // keep their 99.
    EXPECT_NEAR(dxf->GetViewWidth(), 99 * 500.0 / 495, 1e-3);
}

TEST_F(KelvacadTest, ZoomExtentsFitsTheDrawnPart) {
    ASSERT_EQ(Load(dxf::test::Drawing({{"0", "LINE"}, {"8", "0"}, {"10", "10"}, {"20", "10"}, {"11", "30"}, {"21", "30"}},
                                      dxf::test::Extents("100", "100"))),
              0);
    dxf->ZoomExtents();
    // The line spans 10 to 30 in both directions, so the window shrinks from 100 to about 20.
    // Unlike in the empty drawing, the header extents follow what is drawn.
    EXPECT_NEAR(dxf->GetViewWidth(), 20, 1);
    dxf::TDxfHeaderInfo header;
    dxf->GetHeaderInfo(header);
    EXPECT_NEAR(header.Real(dxf::kHeaderExtMin), 10, 1);
}

// Each form of unusable header extents: the library's window comes from what is drawn (made
// square), Paint shows the drawing and ZoomExtents keeps it.
TEST_F(KelvacadTest, BadHeaderExtentsShowWhatIsDrawn) {
    auto redPixels = [&] {
        int red = 0;
        // A view of 80 units in 81 pixels again gives one pixel for a unit.
        for (std::uint32_t pixel : PaintPixels(81)) red += (pixel & 0xFFFFFFu) == 0xFF0000u;
        return red;
    };
    for (const dxf::test::TBadExtents& bad : dxf::test::BadExtents()) {
        // The cases share one drawing, so each load also has to replace the window left by the
        // ZoomExtents of the case before.
        ASSERT_EQ(Load(dxf::test::Drawing(dxf::test::FrameFrom10x20To90x60(), bad.Header)), 0) << bad.Form;
        EXPECT_EQ(dxf->GetViewWidth(), 80) << bad.Form;
        EXPECT_EQ(dxf->GetViewHeight(), 80) << bad.Form;
        dxf::TDxfHeaderInfo header;
        dxf->GetHeaderInfo(header);
        EXPECT_EQ(header.Real(dxf::kHeaderExtMin), 10) << bad.Form;
        // The drawn part is 80 wide and reaches up to 60, so the square window ends at 60 - 80 =
        // -20.
        EXPECT_EQ(header.Real(dxf::kHeaderExtMin + 4), -20) << bad.Form; // square below the top at 60
        EXPECT_GT(redPixels(), 100) << bad.Form;
        dxf->ZoomExtents();
        EXPECT_NEAR(dxf->GetViewWidth(), 80, 2) << bad.Form;
        EXPECT_GT(redPixels(), 100) << bad.Form;
    }
}

// An MTEXT a thousand million million times taller than the window: its glyphs lie far off the
// picture and are neither rasterised nor plotted; the small text beside it still shows.
TEST_F(KelvacadTest, AnEnormousTextBesideThePictureIsSkipped) {
    ASSERT_EQ(Load(dxf::test::Drawing({{"0", "MTEXT"}, {"8", "0"}, {"10", "-50"}, {"20", "50"}, {"40", "1e30"},
                                       {"1", std::string(400, 'W')}, {"41", "0"},
                                       {"0", "TEXT"}, {"8", "0"}, {"10", "10"}, {"20", "50"}, {"40", "10"}, {"1", "HH"}},
                                      dxf::test::Extents("100", "100"))),
              0);
    int white = 0;
    for (std::uint32_t pixel : PaintPixels(101)) white += (pixel & 0xFFFFFFu) == 0xFFFFFFu;
    // The white pixels counted here come from the small HH.
    EXPECT_GT(white, 20);
}

TEST_F(KelvacadTest, TransparentPaintWritesTheMask) {
    ASSERT_EQ(Load(dxf::test::Drawing({{"0", "POINT"}, {"8", "0"}, {"10", "5"}, {"20", "5"}}, dxf::test::Extents("10", "10"))), 0);
    // Both buffers hold 11 * 11 = 121 pixels and start at 0, so the white expected in the mask
    // must have been written by Paint.
    std::vector<std::uint32_t> colour(121, 0), mask(121, 0);
    TCanvas target{11, 11, 11, colour.data()}, maskCanvas{11, 11, 11, mask.data()};
    ASSERT_EQ(dxf->Paint(&target, &maskCanvas, 0, 0, 11, 11, 1.0f, 0, 0, 11, 11, 0,
                         kPaintTransparent | kPaintSwapBlackWhite),
              0);
    // The mask is black where something is drawn and white elsewhere. The point (5, 5) falls in
    // the middle of the picture.
    EXPECT_EQ(mask[5 * 11 + 5], 0xFF000000u);
    EXPECT_EQ(mask[0], 0xFFFFFFFFu);
    EXPECT_EQ(colour[5 * 11 + 5] & 0xFFFFFFu, 0u); // colour 7 drawn black
}

TEST_F(KelvacadTest, RealDrawingsFromTheTestDataPackage) {
    const std::filesystem::path folderOfFiles = "/usr/share/openscad/testdata/dxf";
    // The files come from an optional package; without it the test is skipped and does not fail.
    if (!std::filesystem::is_directory(folderOfFiles)) GTEST_SKIP() << "openscad-testing-data is not installed";
    struct TCase {
        const char* File;
        std::int32_t Code, Layers, Blocks;
    };
    const TCase cases[] = {{"circle.dxf", 0, 1, 3},          {"multiple-layers.dxf", 0, 3, 3},
                           {"transform-insert.dxf", 0, 1, 5}, {"nothing-decimal-comma-separated.dxf", 4, 0, 0},
                           {"ellipse-arc-rot.dxf", 0, 1, 3},  {"lwpolyline-closed.dxf", 0, 1, 3}};
    for (const TCase& c : cases) {
        // The files are loaded one after another into the same drawing, so those after the refused
        // one also show that a failed load does not spoil the next.
        EXPECT_EQ(dxf->LoadFromFile((folderOfFiles / c.File).string().c_str()), c.Code) << c.File;
        // For a refused file just the code is checked; its layer and block numbers in the table
        // are fillers.
        if (c.Code != 0) continue;
        EXPECT_EQ(dxf->GetLayerCount(), c.Layers) << c.File;
        EXPECT_EQ(dxf->GetBlockCount(), c.Blocks) << c.File;
        EXPECT_GT(dxf->GetViewWidth(), 0) << c.File;
        const std::vector<std::uint32_t> pixels = PaintPixels(64);
        int drawn = 0;
        // The ground is black, so any other colour counts as drawn, whatever colours the file
        // uses.
        for (std::uint32_t pixel : pixels) drawn += (pixel & 0xFFFFFFu) != 0;
        EXPECT_GT(drawn, 20) << c.File;
    }
}

} // namespace
} // namespace kq::kelvacad
