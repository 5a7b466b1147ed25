/*
 * Feeds small drawings, written as pairs of group code and value, to TDxf and checks what a load
 * leaves behind: entities, layers, blocks, header record, view window, or the code and line of a
 * failure. DxfText turns a pair list into bytes as it stands, while Drawing sets entity, header
 * and block pairs into the sections of a fuller file. The bytes go in through LoadFromBytes, or
 * through a temporary file and LoadFromFile, and some tests then pass the result to Draw with a
 * device that records lines. LoadCode turns a raised exception into a number, so that failures fit
 * into tables of cases.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "importers/dxf/dxf_entities.h"
#include "importers/dxf/dxf_model.h"
#include "importers/dxf/dxf_styles.h"
#include "importers/dxf/dxf_text.h"
#include "tests/importers/dxf_test_support.h"

namespace kq::dxf {
namespace {

using test::Drawing;
using test::DxfText;

// The code of the exception a load of Bytes raises, 0 when it loads.
std::int32_t LoadCode(TDxf& drawing, const std::string& bytes, std::string* message = nullptr) {
    // Only EDxfException becomes a code; an exception of another type goes on to the test
    // framework and fails the test.
    try {
        drawing.LoadFromBytes("t.dxf", bytes);
        return 0;
    } catch (const EDxfException& e) {
        // The message is written on failure only. After a load that returns 0 it still holds what
        // the caller put there.
        if (message) *message = e.what();
        return e.Code;
    }
}

// Code 4 covers broken structure as well as missing or malformed values. 15 stands for a VERTEX or
// ATTRIB with no open sequence to join, 16 for a POLYLINE that starts before the SEQEND of the one
// before it, and 18 for an INSERT whose block name is not declared.
TEST(DxfReader, FailuresGiveTheirCodes) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::int32_t Code;
    };
    const TCase cases[] = {
        {"SECTION without 2", DxfText({{"0", "SECTION"}, {"3", "HEADER"}}), 4},
        {"ENDBLK without BLOCK", DxfText({{"0", "SECTION"}, {"2", "BLOCKS"}, {"0", "ENDBLK"}}), 4},
        {"VERTEX before POLYLINE", Drawing({{"0", "VERTEX"}, {"8", "0"}, {"10", "1"}, {"20", "1"}}), 15},
        {"second POLYLINE", Drawing({{"0", "POLYLINE"}, {"8", "0"}, {"0", "POLYLINE"}, {"8", "0"}, {"0", "SEQEND"}}), 16},
        {"INSERT of an unknown block", Drawing({{"0", "INSERT"}, {"8", "0"}, {"2", "NONE"}, {"10", "0"}, {"20", "0"}}), 18},
        {"ATTRIB outside a sequence",
         Drawing({{"0", "ATTRIB"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"2", "T"}, {"1", "v"}, {"70", "0"}}), 15},
        {"too few LINE values", Drawing({{"0", "LINE"}, {"8", "0"}, {"10", "1"}}), 4},
        {"bad number", Drawing({{"0", "LINE"}, {"10", "1,5"}, {"20", "1"}, {"11", "2"}, {"21", "2"}}), 4},
    };
    for (const TCase& c : cases) {
        TDxf drawing;
        EXPECT_EQ(LoadCode(drawing, c.Bytes), c.Code) << c.Name;
        // However far the reader came before the fault, a failed load must not pass for a usable
        // drawing.
        EXPECT_FALSE(drawing.Loaded) << c.Name;
    }
}

// A file cut short in the middle of a pair (the group code of its last line has no value) or between
// two pairs of a section: the load fails, naming the line of that code; empty lines after the end
// are no cut.
TEST(DxfReader, AFileThatEndsInAGroupCodeIsCutShort) {
    // The two lines differ in their end x, 3 and 2, so a search for code 11 with value 2 passes
    // over the first LINE and stops at the second.
    const std::string whole = Drawing({{"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "4"},
                                       {"0", "LINE"}, {"8", "0"}, {"10", "1"}, {"20", "1"}, {"11", "2"}, {"21", "2"}});
    // The match begins at the line end before the 11, so 6 steps over that line end, the two
    // digits and the line end after them.
    const std::size_t cut = whole.find("\r\n11\r\n2\r\n") + 6; // after the last LINE's group code 11
    // The first form keeps the line end after the 11 and the second drops it. Both are a code
    // without a value and must fail alike.
    for (const std::string& bytes : {whole.substr(0, cut), whole.substr(0, cut - 2)}) {
        TDxf drawing;
        std::string message;
        EXPECT_EQ(LoadCode(drawing, bytes, &message), kDxfEndsEarly);
        EXPECT_FALSE(drawing.Loaded);
        // Both forms share their first cut - 2 bytes, which end with the digits 11. The line ends
        // in them count the lines before the 11, and adding 1 gives the line of the 11 itself.
        const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + cut - 2, '\n')) + 1;
        EXPECT_NE(message.find("The file ends early. Stopped on line " + std::to_string(lines)), std::string::npos)
            << message;
    }
    // Cut between two pairs, inside the ENTITIES section: no ENDSEC closes it.
    const std::size_t between = whole.find("0\r\nLINE\r\n", whole.find("ENTITIES")) + 1;
    TDxf partial;
    // The search starts one character past the "0" of the first LINE and so finds the second. What
    // is kept ends with the complete pair 21, 4: no pair is broken here, only the section is left
    // open.
    EXPECT_EQ(LoadCode(partial, whole.substr(0, whole.find("0\r\nLINE\r\n", between))), kDxfEndsEarly);
    // A single line is a group code without its value, whatever it holds: a text file of one line
    // is no empty drawing.
    for (const char* bytes : {"0\r\n", "garbage\n", "this is text\r\n"}) {
        TDxf drawing;
        EXPECT_EQ(LoadCode(drawing, bytes), kDxfEndsEarly) << bytes;
        EXPECT_FALSE(drawing.Loaded) << bytes;
    }
    // Empty lines, or lines of spaces, after the last pair must not count as a group code that
    // lacks its value.
    for (const std::string& bytes : {whole, whole + "\r\n", whole + "  \r\n"}) {
        TDxf drawing;
        EXPECT_EQ(LoadCode(drawing, bytes), 0);
        EXPECT_EQ(drawing.Entities.size(), 2u);
    }
}

// A file without a single pair (no line end, or only empty lines) is an empty drawing.
TEST(DxfReader, AFileWithoutPairsLoadsAsAnEmptyDrawing) {
    // The lone "0" differs from the failing "0\r\n" of the test before only by its line end:
    // without one there is no complete line to read as a code. The long text spells out a section
    // with a LINE, but spaces do not part codes from values, so it yields no entity either.
    for (const char* bytes : {"\r\n", "0", "0 SECTION 2 ENTITIES 0 LINE 8 0 10 0 20 0 11 3 21 4 0 ENDSEC 0 EOF"}) {
        TDxf drawing;
        EXPECT_EQ(LoadCode(drawing, bytes), 0) << bytes;
        EXPECT_TRUE(drawing.Loaded) << bytes;
        EXPECT_TRUE(drawing.Entities.empty()) << bytes;
        EXPECT_EQ(drawing.ViewWidth(), 0) << bytes;
    }
}

// Many writers leave out the tables: layer 0 exists all the same, and entities on layers that
// the drawing lacks are counted for a warning.
TEST(DxfReader, LayerZeroAlwaysExists) {
    // There is no TABLES section, so neither layer is declared. The line on layer 0 must stay, and
    // the one on WALLS must go.
    const std::string entitiesOnly =
        DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "0"},
                 {"11", "3"}, {"21", "4"}, {"0", "LINE"}, {"8", "WALLS"}, {"10", "0"}, {"20", "0"}, {"11", "9"},
                 {"21", "9"}, {"0", "ENDSEC"}, {"0", "EOF"}});
    TDxf drawing;
    drawing.LoadFromBytes("plan.dxf", entitiesOnly);
    ASSERT_EQ(drawing.Layers.size(), 1u);
    EXPECT_EQ(drawing.Layers[0]->Name, "0");
    EXPECT_EQ(drawing.Layers[0]->Colour, 7);
    EXPECT_TRUE(drawing.Layers[0]->Drawable);
    ASSERT_EQ(drawing.Entities.size(), 1u);
    // The kept line runs from 0,0 to 3,4. A size of 9 by 9 would mean that the dropped line was
    // still measured.
    EXPECT_EQ(drawing.ViewSize.x, 3);
    EXPECT_EQ(drawing.ViewSize.y, 4);
    test::RecordingDevice device;
    drawing.Draw(device);
    EXPECT_EQ(device.Lines.size(), 1u);
    EXPECT_EQ(drawing.DroppedForMissingLayer, 1);
    EXPECT_EQ(DxfDroppedEntitiesWarning(drawing),
              "plan.dxf: 1 entities were left out because the layer they name is not in the drawing's LAYER table.");

    // A LAYER table without layer 0 keeps its layers first.
    drawing.LoadFromBytes("t.dxf", DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "LAYER"}, {"2", "L1"},
                                            {"70", "0"}, {"62", "1"}, {"6", "CONTINUOUS"}, {"0", "ENDSEC"},
                                            {"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "POINT"}, {"8", "0"},
                                            {"10", "1"}, {"20", "1"}, {"0", "ENDSEC"}}));
    // Layer 0 is put after the layers of the table, so L1 keeps index 0.
    ASSERT_EQ(drawing.Layers.size(), 2u);
    EXPECT_EQ(drawing.Layers[1]->Name, "0");
    EXPECT_EQ(drawing.Entities.size(), 1u);
    // The same object counted one dropped entity in its first load, so this also checks that each
    // load starts the count again.
    EXPECT_EQ(drawing.DroppedForMissingLayer, 0);
    EXPECT_EQ(DxfDroppedEntitiesWarning(drawing), "");
}

TEST(DxfReader, AParseErrorNamesTheLineOfTheBadGroup) {
    struct TCase {
        const char* Form;
        std::vector<std::pair<std::string, std::string>> Entity;
        std::int32_t Line;
    };
    // The entity's "0" pair is on lines 5 and 6; its record is built only at the ENDSEC after it.
    const TCase cases[] = {
        {"bad number", {{"0", "LINE"}, {"8", "0"}, {"10", "1,5"}, {"20", "1"}, {"11", "2"}, {"21", "2"}}, 10},
        {"too few values", {{"0", "LINE"}, {"8", "0"}, {"10", "1"}}, 6},
        {"bad vertex of a light polyline",
         {{"0", "LWPOLYLINE"}, {"8", "0"}, {"90", "2"}, {"70", "0"}, {"10", "0"}, {"20", "x"}, {"10", "1"}, {"20", "1"}},
         16},
    };
    for (const TCase& c : cases) {
        std::vector<std::pair<std::string, std::string>> pairs = {{"0", "SECTION"}, {"2", "ENTITIES"}};
        pairs.insert(pairs.end(), c.Entity.begin(), c.Entity.end());
        pairs.insert(pairs.end(), {{"0", "ENDSEC"}, {"0", "EOF"}});
        TDxf drawing;
        std::string message;
        EXPECT_EQ(LoadCode(drawing, DxfText(pairs), &message), 4) << c.Form;
        EXPECT_EQ(message, "Error: 4 (Parse error. Stopped on line " + std::to_string(c.Line) + ")") << c.Form;
    }
}

// A missing file and an existing one of no bytes are told apart, by codes 1 and 2. FAIL ends the
// test when the load raises nothing; without it, a load that wrongly succeeds would pass unseen.
TEST(DxfReader, MissingAndEmptyFiles) {
    test::TempFolder folder;
    TDxf drawing;
    try {
        drawing.LoadFromFile((folder.Path / "none.dxf").string());
        FAIL();
    } catch (const EDxfException& e) {
        EXPECT_STREQ(e.what(), "Error: 1 (File does not exist)");
    }
    try {
        drawing.LoadFromFile(folder.Write("empty.dxf", ""));
        FAIL();
    } catch (const EDxfException& e) {
        EXPECT_EQ(e.Code, 2);
    }
}

TEST(DxfReader, ABadGroupCodeNamesTheLineOfItsValue) {
    TDxf drawing;
    std::string message;
    const std::string bytes = DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$ACADVER"}, {"A", "x"}});
    EXPECT_EQ(LoadCode(drawing, bytes, &message), 4);
    EXPECT_EQ(message, "Error: 4 (Parse error. Stopped on line 8)");
    // ParseLine keeps its value after the failure, so a caller can get the line without taking the
    // message apart.
    EXPECT_EQ(drawing.ParseLine, 8);
}

// A file of exactly 510 bytes reports once, with no further call for an empty block. One of 1000
// bytes reports at 510 and then at 1000: the last position is the file's real size, not the next
// multiple, 1020.
TEST(DxfReader, ProgressOncePerBlockOf510Bytes) {
    for (std::size_t size : {std::size_t{510}, std::size_t{1000}}) {
        // A comment as long as the size asks, then the section's end.
        std::string bytes = DxfText({{"0", "SECTION"}, {"2", "ENTITIES"}}) + "999\r\n";
        const std::string end = "\r\n0\r\nENDSEC\r\n";
        // The padding leaves room for the end, so the total comes out exact: for 510 the text
        // grows to 497 bytes and the 13 bytes of the end follow. The exact size matters, since one
        // byte more would ask for a second call.
        bytes.resize(size - end.size(), 'c');
        bytes += end;
        TDxf drawing;
        std::vector<std::pair<int, int>> calls;
        drawing.Progress = [&](std::int32_t position, std::int32_t total) { calls.emplace_back(position, total); };
        test::TempFolder folder;
        drawing.LoadFromFile(folder.Write("p.dxf", bytes));
        std::vector<std::pair<int, int>> expected = {{510, static_cast<int>(size)}};
        if (size == 1000) expected.emplace_back(1000, 1000);
        EXPECT_EQ(calls, expected);
    }
}

// With CRLF the 40 lines alone take about 1,900 bytes, which puts several multiples of 510 inside
// them. The entities differ in length once the index has two digits, so the boundaries do not fall
// at the same place in each.
TEST(DxfReader, PairsSplitAcrossBlocksAndLfOnlyFilesReadTheSame) {
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 40; ++i)
        many.insert(many.end(), {{"0", "LINE"}, {"8", "L1"}, {"10", "1.25"}, {"20", "2"}, {"11", std::to_string(i)}, {"21", "7"}});
    many.insert(many.end(), {{"0", "TEXT"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"1", "two  inner  spaces"}});
    const std::string crlf = Drawing(many);
    std::string lf;
    for (char ch : crlf)
        if (ch != '\r') lf += ch;
    for (const std::string* bytes : std::vector<const std::string*>{&crlf, &lf}) {
        TDxf drawing;
        drawing.LoadFromBytes("t.dxf", *bytes);
        ASSERT_EQ(drawing.Entities.size(), 41u);
        // The cast is unchecked and relies on the list keeping the order of the file: 39 is the
        // last LINE and 40 the TEXT. The size check above must stay fatal, or these indexes could
        // run past the end.
        const auto* last = static_cast<const TDxfLine*>(drawing.Entities[39]);
        // 1.25 has an exact float value, so it can be compared without a tolerance.
        EXPECT_EQ(last->From.x, 1.25f);
        EXPECT_EQ(last->To.x, 39);
        EXPECT_EQ(static_cast<const TDxfText*>(drawing.Entities[40])->Data.Text, "two  inner  spaces");
    }
}

TEST(DxfReader, HeaderExtentsSetTheView) {
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", Drawing({}, {{"9", "$EXTMIN"}, {"10", "0"}, {"20", "0"}, {"30", "0"},
                                               {"9", "$EXTMAX"}, {"10", "100"}, {"20", "50"}, {"30", "10"},
                                               {"9", "$INSUNITS"}, {"70", "4"}, {"9", "$ACADVER"}, {"1", "AC1015"},
                                               {"9", "$UNKNOWNVAR"}, {"70", "3"}}));
    // With nothing drawn to contradict it, the header's box from 0,0,0 to 100,50,10 sets the view
    // as it is: the size is the difference of the corners and the centre is halfway between them.
    EXPECT_EQ(drawing.ViewSize.x, 100);
    EXPECT_EQ(drawing.ViewSize.y, 50);
    EXPECT_EQ(drawing.ViewSize.z, 10);
    EXPECT_EQ(drawing.ViewCentre.x, 50);
    EXPECT_EQ(drawing.ViewCentre.y, 25);
    EXPECT_EQ(drawing.ViewCentre.z, 5);
    // The unknown variable comes last in the header and must be passed over together with its
    // value, without failing the load or disturbing what was read before it.
    EXPECT_EQ(drawing.Header.Int(kHeaderInsUnits), 4);
    EXPECT_STREQ(drawing.Header.Text(0), "AC1015");
}

// Header extents that make no window give way to the extents of what is drawn, in the header
// record as well, so that every user of the drawing sees the same window.
TEST(DxfReader, BadHeaderExtentsGiveWayToTheDrawnExtents) {
    for (const test::TBadExtents& bad : test::BadExtents()) {
        TDxf drawing;
        drawing.LoadFromBytes("t.dxf", Drawing(test::FrameFrom10x20To90x60(), bad.Header));
        // The frame runs from 10,20 to 90,60, so the view must start at 10,20 and measure 80 by
        // 40.
        EXPECT_EQ(drawing.ViewOrigin.x, 10) << bad.Form;
        EXPECT_EQ(drawing.ViewOrigin.y, 20) << bad.Form;
        EXPECT_EQ(drawing.ViewSize.x, 80) << bad.Form;
        EXPECT_EQ(drawing.ViewSize.y, 40) << bad.Form;
        EXPECT_EQ(drawing.ViewSize.z, 0) << bad.Form;
        // The corners are read back from the header record itself, which must have been
        // overwritten and not just bypassed by the view.
        EXPECT_EQ(drawing.HeaderPoint(kHeaderExtMin).x, 10) << bad.Form;
        EXPECT_EQ(drawing.HeaderPoint(kHeaderExtMax).y, 60) << bad.Form;
        test::RecordingDevice device;
        drawing.Draw(device);
        EXPECT_EQ(device.Lines.size(), 5u) << bad.Form;
    }
}

// Header extents that leave out part of what is drawn give way as well; extents with a margin
// around the drawing, or that hold a level line, stay.
TEST(DxfReader, HeaderExtentsThatDoNotHoldTheDrawingGiveWay) {
    struct TCase {
        const char* Form;
        std::vector<std::pair<std::string, std::string>> Entities;
        TVec3 Origin, Size;
    };
    // The header's window runs from 0,0 to 10,10 in all three cases. The first line reaches x -10,
    // outside it, so the drawn box takes over. The second spans 2 to 8 and leaves the window
    // alone. The third has no height, yet it lies inside and must not be mistaken for a drawing
    // without extents.
    const TCase cases[] = {
        {"lines left of the header's window",
         {{"0", "LINE"}, {"8", "0"}, {"10", "-10"}, {"20", "0"}, {"11", "0"}, {"21", "10"}}, {-10, 0, 0}, {10, 10, 0}},
        {"a margin around the drawing",
         {{"0", "LINE"}, {"8", "0"}, {"10", "2"}, {"20", "2"}, {"11", "8"}, {"21", "8"}}, {0, 0, 0}, {10, 10, 0}},
        {"a level line inside",
         {{"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "5"}, {"11", "10"}, {"21", "5"}}, {0, 0, 0}, {10, 10, 0}},
    };
    for (const TCase& c : cases) {
        TDxf drawing;
        drawing.LoadFromBytes("t.dxf", Drawing(c.Entities, test::Extents("10", "10")));
        EXPECT_EQ(drawing.ViewOrigin.x, c.Origin.x) << c.Form;
        EXPECT_EQ(drawing.ViewOrigin.y, c.Origin.y) << c.Form;
        EXPECT_EQ(drawing.ViewSize.x, c.Size.x) << c.Form;
        EXPECT_EQ(drawing.ViewSize.y, c.Size.y) << c.Form;
        EXPECT_EQ(drawing.HeaderPoint(kHeaderExtMin).x, c.Origin.x) << c.Form;
    }
}

TEST(DxfReader, DrawnExtentsOfFlatOrEmptyDrawings) {
    struct TCase {
        const char* Form;
        std::vector<std::pair<std::string, std::string>> Entities;
        TVec3 Origin, Size;
    };
    // A window with no height or width is widened around its middle. For the level line at y 3 the
    // height takes over the width of 10, so y starts at 3 - 5 = -2. A single point has neither, so
    // each side becomes 1 and 5,7 gives an origin of 4.5,6.5. The infinite line must leave that
    // result unchanged, or its base point at 500,500 would stretch the view. With nothing kept,
    // everything stays 0.
    const TCase cases[] = {
        {"nothing drawn", {{"0", "LINE"}, {"8", "NOLAYER"}, {"10", "5"}, {"20", "5"}, {"11", "9"}, {"21", "9"}}, {}, {}},
        {"one point", {{"0", "POINT"}, {"8", "0"}, {"10", "5"}, {"20", "7"}}, {4.5f, 6.5f, 0}, {1, 1, 0}},
        {"a level line", {{"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "3"}, {"11", "10"}, {"21", "3"}},
         {0, -2, 0}, {10, 10, 0}},
        {"an infinite line is not measured",
         {{"0", "XLINE"}, {"8", "0"}, {"10", "500"}, {"20", "500"}, {"11", "1"}, {"21", "0"},
          {"0", "POINT"}, {"8", "0"}, {"10", "5"}, {"20", "7"}},
         {4.5f, 6.5f, 0}, {1, 1, 0}}};
    for (const TCase& c : cases) {
        TDxf drawing;
        // One of the unusable headers is passed in so that the view has to come from the entities.
        drawing.LoadFromBytes("t.dxf", Drawing(c.Entities, test::BadExtents()[4].Header));
        EXPECT_EQ(drawing.ViewOrigin.x, c.Origin.x) << c.Form;
        EXPECT_EQ(drawing.ViewOrigin.y, c.Origin.y) << c.Form;
        EXPECT_EQ(drawing.ViewSize.x, c.Size.x) << c.Form;
        EXPECT_EQ(drawing.ViewSize.y, c.Size.y) << c.Form;
    }
}

TEST(DxfReader, AByteOrderMarkBeforeTheFirstGroupCodeIsSkipped) {
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", "\xEF\xBB\xBF" + Drawing({{"0", "POINT"}, {"8", "0"}, {"10", "1"}, {"20", "2"}}));
    EXPECT_EQ(drawing.Entities.size(), 1u);
    // Only there: the same bytes inside a group code are still a parse error.
    EXPECT_EQ(LoadCode(drawing, "0\r\nSECTION\r\n2\r\nENTITIES\r\n\xEF\xBB\xBF" "0\r\nPOINT\r\n"), 4);
}

// Entities on undeclared layers leave the entity list with everything they hold, and only that.
TEST(DxfReader, DroppedInsertsTakeTheirAttributesOffTheEntityList) {
    // Three rounds of insert, attribute and line, of which only the middle one names a declared
    // layer. The attributes are all on layer 0, so the outer two can only go because their inserts
    // go.
    std::vector<std::pair<std::string, std::string>> entities;
    for (const char* layer : {"NOLAYER", "0", "NOLAYER"})
        entities.insert(entities.end(),
                        {{"0", "INSERT"}, {"8", layer}, {"66", "1"}, {"2", "B"}, {"10", "1"}, {"20", "1"},
                         {"0", "ATTRIB"}, {"8", "0"}, {"10", "1"}, {"20", "1"}, {"40", "1"}, {"2", "T"}, {"1", "v"}, {"70", "0"},
                         {"0", "SEQEND"},
                         {"0", "LINE"}, {"8", layer}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"}});
    const std::vector<std::pair<std::string, std::string>> blocks = {
        {"0", "BLOCK"},  {"2", "B"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
        {"0", "ATTDEF"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"2", "T"}, {"1", "d"}, {"3", "P"}, {"70", "0"},
        {"0", "ENDBLK"}};
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", Drawing(entities, test::Extents("10", "10"), blocks));
    std::vector<TDxfKind> kinds;
    for (const TDxfChild* entity : drawing.Entities) kinds.push_back(entity->Kind());
    // The attribute stands before the insert that holds it. The survivors come from the middle of
    // the list, so removing too much or too little on either side would show.
    EXPECT_EQ(kinds, (std::vector<TDxfKind>{TDxfKind::Attrib, TDxfKind::Insert, TDxfKind::Line}));
}

// An insert with attributes opened inside one block and closed, or never closed, after the next
// block began: dropping either takes everything it held off the entity list, wherever the other
// left its entries.
TEST(DxfReader, SequencesAndBlocksDroppedAcrossEachOther) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Block C is complete and supplies the ATTDEF for the attribute. Block A is left open with a
    // circle, an insert and its attribute in it, and the insert has no SEQEND yet when block B
    // begins.
    const Pairs firstBlock = {
        {"0", "BLOCK"},  {"2", "C"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
        {"0", "ATTDEF"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"2", "T"}, {"1", "d"}, {"3", "P"}, {"70", "0"},
        {"0", "ENDBLK"},
        {"0", "BLOCK"},  {"2", "A"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
        {"0", "CIRCLE"}, {"8", "0"}, {"10", "5"}, {"20", "5"}, {"40", "3"},
        {"0", "INSERT"}, {"8", "0"}, {"66", "1"}, {"2", "C"}, {"10", "1"}, {"20", "1"},
        {"0", "ATTRIB"}, {"8", "0"}, {"10", "1"}, {"20", "1"}, {"40", "1"}, {"2", "T"}, {"1", "v"}, {"70", "0"}};
    const Pairs secondBlock = {{"0", "BLOCK"}, {"2", "B"}, {"70", "0"}, {"10", "0"}, {"20", "0"}};
    const Pairs line = {{"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"}};
    Pairs lineThenEnd = line;
    lineThenEnd.push_back({"0", "ENDBLK"});
    struct TCase {
        const char* Name;
        Pairs Tail; // after the second block began
        std::vector<TDxfKind> Kinds;
    };
    // Block A never gets its ENDBLK, so its circle is missing from every result. The insert and
    // its attribute survive only if a SEQEND closes them and the block open by then, B, ends too.
    // A line drawn in B depends on B's ENDBLK alone, even while the insert is still open.
    const TCase cases[] = {
        {"the insert ends in the second block, which ends", {{"0", "SEQEND"}, {"0", "ENDBLK"}},
         {TDxfKind::Attrib, TDxfKind::Insert}},
        {"the insert ends in the second block, which never ends", {{"0", "SEQEND"}}, {}},
        {"the insert never ends", line, {}},
        {"the insert never ends, the second block ends", lineThenEnd, {TDxfKind::Line}},
    };
    for (const TCase& c : cases) {
        Pairs blocks = firstBlock;
        blocks.insert(blocks.end(), secondBlock.begin(), secondBlock.end());
        blocks.insert(blocks.end(), c.Tail.begin(), c.Tail.end());
        TDxf drawing;
        drawing.LoadFromBytes("t.dxf", Drawing({}, test::Extents("10", "10"), blocks));
        std::vector<TDxfKind> kinds;
        for (const TDxfChild* entity : drawing.Entities) kinds.push_back(entity->Kind());
        EXPECT_EQ(kinds, c.Kinds) << c.Name;
    }
}

TEST(DxfReader, EightBitTextsOfOlderDrawingsAreReadInTheirCodePage) {
    struct TCase {
        const char* Version;
        const char* CodePage;
        std::string Layer, Expected;
    };
    // Names come out as UTF-8. The byte F6 is ö in code page 1252 and becomes C3 B6. The AC1021
    // name is UTF-8 already and must stay as it is, although the header names code page 1251. A
    // code page that is not known is read like 1252.
    const TCase cases[] = {
        {"AC1015", "ANSI_1251", "\xCF\xEB\xE0\xED", "\xD0\x9F\xD0\xBB\xD0\xB0\xD0\xBD"}, // Cyrillic "Plan"
        {"AC1015", "ANSI_1252", "K\xF6ln", "K\xC3\xB6ln"},
        {"AC1021", "ANSI_1251", "K\xC3\xB6ln", "K\xC3\xB6ln"},
        {"AC1015", "ANSI_9999", "K\xF6ln", "K\xC3\xB6ln"},
    };
    for (const TCase& c : cases) {
        const std::string bytes = DxfText({{"0", "SECTION"}, {"2", "HEADER"}, {"9", "$ACADVER"}, {"1", c.Version},
                                           {"9", "$DWGCODEPAGE"}, {"3", c.CodePage}, {"0", "ENDSEC"},
                                           {"0", "SECTION"}, {"2", "TABLES"}, {"0", "LAYER"}, {"2", c.Layer},
                                           {"70", "0"}, {"62", "1"}, {"6", "C"}, {"0", "ENDSEC"}});
        TDxf drawing;
        drawing.LoadFromBytes("t.dxf", bytes);
        // No entity here names layer 0, and the list holds just the layer of the table.
        ASSERT_EQ(drawing.Layers.size(), 1u);
        EXPECT_EQ(drawing.Layers[0]->Name, c.Expected) << c.CodePage;
    }
}

// The last points of the record: their offsets lie beyond the record's first value byte by more
// than its value area holds, which the offset arithmetic must not step past.
TEST(DxfReader, TheUcsPointsAtTheEndOfTheHeaderRecord) {
    // The nine values run from 1 to 9, so a point read from a neighbour's offset, or with its
    // coordinates shifted, gives a wrong number.
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", Drawing({}, {{"9", "$UCSORG"}, {"10", "1"}, {"20", "2"}, {"30", "3"},
                                               {"9", "$UCSXDIR"}, {"10", "4"}, {"20", "5"}, {"30", "6"},
                                               {"9", "$UCSYDIR"}, {"10", "7"}, {"20", "8"}, {"30", "9"}}));
    const std::size_t offsets[] = {FindHeaderVariable("UCSORG")->Offset, FindHeaderVariable("UCSXDIR")->Offset,
                                   FindHeaderVariable("UCSYDIR")->Offset};
    // A point takes three floats of 4 bytes, so the last one ends exactly where the record ends. A
    // variable added behind it would break this check.
    EXPECT_EQ(offsets[2] + 12, kHeaderSize);
    float expected = 1;
    for (std::size_t offset : offsets) {
        const TVec3 p = drawing.HeaderPoint(offset);
        EXPECT_EQ(p.x, expected);
        EXPECT_EQ(p.y, expected + 1);
        EXPECT_EQ(p.z, expected + 2);
        expected += 3;
    }
}

// A point written short takes the next variable's "9" pair as its last pair, and that pair still
// begins the next variable, which is read; one whose name comes before its point is full is left out.
TEST(DxfReader, AShortPointTakesTheNextVariablesNamePairAndTheNextVariableIsRead) {
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", Drawing({}, {{"9", "$EXTMAX"}, {"10", "100"}, {"20", "50"},
                                               {"9", "$INSUNITS"}, {"70", "4"}}));
    // The "9" pair is the third pair after the name, so it fills the place of z and completes the
    // point with z 0. It must then be read again as a name, or INSUNITS would be lost.
    EXPECT_EQ(drawing.HeaderPoint(kHeaderExtMax).z, 0);
    EXPECT_EQ(drawing.Header.Int(kHeaderInsUnits), 4);

    TDxf cut;
    cut.LoadFromBytes("t.dxf", Drawing({}, {{"9", "$PUCSORG"}, {"10", "7"}, {"9", "$INSBASE"}, {"10", "1"},
                                           {"20", "2"}, {"30", "3"}}));
    // Here the next name comes as the second pair, too early to complete the point. The x of 7
    // already read is therefore not stored either.
    EXPECT_EQ(cut.HeaderPoint(FindHeaderVariable("PUCSORG")->Offset).x, 0);
    EXPECT_EQ(cut.HeaderPoint(FindHeaderVariable("INSBASE")->Offset).z, 3);
}

TEST(DxfReader, VisibilityLayersAndDroppedEntities) {
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", Drawing({{"0", "LINE"}, {"8", "0"}, {"60", "1"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                                            {"0", "LINE"}, {"8", "0"}, {"67", "1"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                                            {"0", "LINE"}, {"8", "NOLAYER"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
                                            {"0", "LINE"}, {"8", "L1"}, {"10", "0"}, {"20", "5"}, {"11", "10"}, {"21", "2"}}));
    // Only the line on the undeclared layer is removed. The invisible one (60 = 1) and the one in
    // paper space (67 = 1) stay in the list and are merely marked as not drawable.
    ASSERT_EQ(drawing.Entities.size(), 3u);
    EXPECT_FALSE(drawing.Entities[0]->Drawable);
    EXPECT_FALSE(drawing.Entities[1]->Drawable);
    EXPECT_TRUE(drawing.Entities[2]->Drawable);
    const TDxfLayer* l1 = drawing.FindLayer("L1");
    // The line falls from y 5 to y 2, so the layer's box must sort the two ends and not take the
    // start as its minimum.
    EXPECT_EQ(l1->Max.x, 10);
    EXPECT_EQ(l1->Max.y, 5);
    EXPECT_EQ(l1->Min.y, 2);
}

TEST(DxfReader, SwitchedOffLayerMakesItsEntitiesUndrawable) {
    const std::string bytes = DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "LAYER"}, {"2", "OFF"}, {"70", "0"},
                                       {"62", "-7"}, {"6", "C"}, {"0", "LAYER"}, {"2", "OFF"}, {"70", "0"}, {"62", "3"},
                                       {"6", "C"}, {"0", "ENDSEC"}, {"0", "SECTION"}, {"2", "ENTITIES"}, {"0", "POINT"},
                                       {"8", "OFF"}, {"10", "1"}, {"20", "1"}, {"0", "ENDSEC"}});
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", bytes);
    // A negative colour number means that the layer is off. Both entries named OFF are kept, and
    // the second, with colour 3, would be visible; the point must follow the first, which the
    // lookup by name returns.
    ASSERT_EQ(drawing.Layers.size(), 2u);
    EXPECT_EQ(drawing.FindLayer("OFF"), drawing.Layers[0].get()); // the first of two with one name
    EXPECT_FALSE(drawing.Layers[0]->Drawable);
    ASSERT_EQ(drawing.Entities.size(), 1u);
    EXPECT_FALSE(drawing.Entities[0]->Drawable);
}

TEST(DxfReader, BlocksInsertsAndAttributes) {
    const std::vector<std::pair<std::string, std::string>> blocks = {
        {"0", "BLOCK"},  {"2", "LOST"}, {"70", "0"},  {"10", "0"},  {"20", "0"},
        {"0", "LINE"},   {"8", "0"},    {"10", "0"},  {"20", "0"},  {"11", "1"}, {"21", "1"},
        {"0", "BLOCK"},  {"2", "B"},    {"70", "0"},  {"10", "10"}, {"20", "0"},
        {"0", "LINE"},   {"8", "0"},    {"10", "10"}, {"20", "0"},  {"11", "20"}, {"21", "4"},
        {"0", "ATTDEF"}, {"8", "0"},    {"10", "0"},  {"20", "0"},  {"40", "1"}, {"2", "TAG"}, {"1", "def"}, {"3", "Prompt"}, {"70", "0"},
        {"0", "ENDBLK"}};
    const std::vector<std::pair<std::string, std::string>> entities = {
        {"0", "INSERT"}, {"8", "0"}, {"66", "1"}, {"2", "B"}, {"10", "100"}, {"20", "50"}, {"50", "340"},
        {"0", "ATTRIB"}, {"8", "0"}, {"10", "100"}, {"20", "50"}, {"40", "2"}, {"2", "TAG"}, {"1", "value"}, {"70", "0"}, {"50", "30"},
        {"0", "SEQEND"},
        {"0", "INSERT"}, {"8", "0"}, {"2", "B"}, {"10", "0"}, {"20", "0"}, {"50", "-400"}};
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", Drawing(entities, {}, blocks));
    ASSERT_EQ(drawing.Blocks.size(), 1u); // the block without ENDBLK is gone
    const TDxfBlock* block = drawing.Blocks[0].get();
    EXPECT_EQ(block->Name, "B");
    EXPECT_EQ(block->GetWidth(), 0); // geometry 10..20 with base x 10
    // The block keeps its inserts in file order, so index 0 is the one with the attribute and
    // index 1 the one turned by -400.
    ASSERT_EQ(block->Inserts.size(), 2u);
    // Whole turns are taken off but the sign stays: -400 becomes -40, not 320.
    EXPECT_EQ(block->Inserts[1]->Rotation, -40);
    const TDxfInsertBlock* insert = block->Inserts[0];
    ASSERT_EQ(insert->Children.Items.size(), 1u);
    const auto* attrib = static_cast<const TDxfAttrib*>(insert->Children.Items[0].get());
    // The attribute finds its definition in the inserted block through the tag they share, TAG,
    // and gets its prompt from there.
    ASSERT_NE(attrib->Attdef, nullptr);
    EXPECT_EQ(attrib->Attdef->Prompt, "Prompt");
    ASSERT_TRUE(attrib->Text);
    EXPECT_EQ(attrib->Text->Data.Rotation, 10); // 340 + 30
    EXPECT_EQ(insert->Max.x, 100);              // 100 - 10 + (20 - 10)
    EXPECT_EQ(insert->Min.x, 100);
    // Blocks are kept in their own list; only what they contain appears among the entities.
    for (const TDxfChild* entity : drawing.Entities) EXPECT_NE(entity->Kind(), TDxfKind::Block);
    EXPECT_EQ(drawing.Entities.size(), 4u); // the block's line, two inserts, one attribute
}

TEST(DxfReader, ABlockThatInsertsItselfDrawsOnce) {
    const std::vector<std::pair<std::string, std::string>> blocks = {
        {"0", "BLOCK"},  {"2", "SELF"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
        {"0", "LINE"},   {"8", "0"},    {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"},
        {"0", "INSERT"}, {"8", "0"},    {"2", "SELF"}, {"10", "1"}, {"20", "1"},
        {"0", "ENDBLK"}};
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", Drawing({{"0", "INSERT"}, {"8", "0"}, {"2", "SELF"}, {"10", "0"}, {"20", "0"}},
                                           test::Extents("10", "10"), blocks));
    test::RecordingDevice device;
    drawing.Draw(device);
    // The one line comes from the outer insert. The block's insert of itself must add nothing, as
    // following it would never end.
    EXPECT_EQ(device.Lines.size(), 1u);
}

TEST(DxfReader, ALoadReplacesThePreviousDrawing) {
    TDxf drawing;
    drawing.LoadFromBytes("a.dxf", Drawing({{"0", "POINT"}, {"8", "0"}, {"10", "1"}, {"20", "1"}}));
    // The failed load in between reaches an open ENTITIES section before the bad code x, so the
    // next load has to clear a half-read drawing as well as the point of the first.
    EXPECT_EQ(LoadCode(drawing, "0\r\nSECTION\r\n2\r\nENTITIES\r\nx\r\n1\r\n"), 4);
    drawing.LoadFromBytes("b.dxf", Drawing({}));
    EXPECT_TRUE(drawing.Loaded);
    EXPECT_TRUE(drawing.Entities.empty());
    EXPECT_EQ(drawing.FileName, "b.dxf");
}

TEST(DxfModel, NewDrawingAndStyleLookups) {
    TDxf drawing;
    EXPECT_EQ(drawing.ViewWidth(), 0);
    EXPECT_TRUE(drawing.Layers.empty());
    // Before a load there is no style to fall back on, so the lookup returns null and a caller
    // must check for it.
    EXPECT_EQ(drawing.FindTextStyle("x"), nullptr);
    test::RecordingDevice device;
    drawing.Draw(device);
    EXPECT_TRUE(device.Lines.empty());
    drawing.LoadFromBytes("t.dxf", Drawing({}));
    // After a load, an unknown name gives STANDARD instead of null, and the second lookup shows
    // that case is ignored.
    EXPECT_EQ(drawing.FindTextStyle("nothing")->Name, "STANDARD");
    EXPECT_EQ(drawing.FindTextStyle("standard")->Name, "STANDARD");
}

// A step of 0 would keep a loop along an arc from ever ending, so the result must stay positive
// for a zero, negative or huge radius too. The upper bound of an eighth of a turn keeps a full
// circle from having fewer than eight sides.
TEST(DxfModel, ArcStepNeverReachesZero) {
    TDxf drawing;
    for (double radius : {1.0, 0.0, -5.0, 1e30}) {
        const double step = drawing.ArcStep(radius);
        EXPECT_GT(step, 0) << radius;
        EXPECT_LE(step, 3.14159265358979 / 4) << radius;
    }
}

} // namespace
} // namespace kq::dxf
