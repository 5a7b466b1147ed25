/*
 * Loads small drawings from memory and checks how their texts and styles are read and painted.
 * Multi-line texts are split into runs by their formatting codes, then placed by line and
 * attachment point. Single texts and attributes are checked for decoding, visibility and rotation,
 * while line types and fonts are checked on the loaded tables. A test inspects the entities after
 * the load or paints them on a recording device and compares the calls. Options and callbacks of a
 * drawing are set before its load, since they take effect there.
 */
#include <gtest/gtest.h>

#include <optional>

#include "importers/dxf/dxf_model.h"
#include "importers/dxf/dxf_styles.h"
#include "importers/dxf/dxf_text.h"
#include "tests/importers/dxf_test_support.h"

namespace kq::dxf {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// An MTEXT of the given text (and extra pairs) on layer "0" at the origin, height 2.
std::unique_ptr<TDxf> MText(const std::string& text, Pairs extra = {}) {
    // The extra pairs come after the defaults, so a repeated code stands twice in the record. The
    // centred text below passes 71 = 5 after the default 71 = 1 and relies on the later value
    // being the one that counts.
    Pairs pairs = {{"0", "MTEXT"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "2"}, {"71", "1"}, {"1", text}, {"41", "10"}};
    pairs.insert(pairs.end(), extra.begin(), extra.end());
    auto drawing = std::make_unique<TDxf>();
    drawing->LoadFromBytes("t.dxf", test::Drawing(pairs, test::Extents("100", "100")));
    return drawing;
}

// The cast is not checked at run time, so the first entity has to be an MTEXT. With no entity at
// all at() throws. The reference is valid as long as the drawing.
const TDxfMText& First(const TDxf& drawing) { return *static_cast<const TDxfMText*>(drawing.Entities.at(0)); }

TEST(DxfMText, FormattingCodesSplitTheTextIntoRuns) {
    // The reader sees A\PB: the code \P ends a line, so B is a part of its own with line number 1.
    auto d = MText("A\\PB");
    ASSERT_EQ(First(*d).Parts.size(), 2u);
    EXPECT_EQ(First(*d).Parts[1].Line, 1);
    d = MText("{\\fTimes New Roman|b1|i0;Title}Body");
    // The reference points into the drawing that d owns. The next assignment to d destroys that
    // drawing, so every case below binds a new name and the old one must not be read again.
    const auto& parts = First(*d).Parts;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].Face, "Times New Roman");
    EXPECT_TRUE(parts[0].Bold);
    EXPECT_FALSE(parts[0].Italic);
    // The face set inside the braces ends with the group, and Body is back at Arial and not bold.
    EXPECT_EQ(parts[1].Face, "Arial");
    EXPECT_FALSE(parts[1].Bold);
    d = MText("a\\H2x;b\\C1;c\\%d\\\\e\\{f");
    const auto& runs = First(*d).Parts;
    ASSERT_EQ(runs.size(), 4u);
    // The x after the number makes it a factor: 2 times the text height 2 gives 4. The other runs
    // show that \C1; sets the colour number from "c" on.
    EXPECT_EQ(runs[1].Height, 4);
    EXPECT_EQ(runs[2].Aci, 1);
    EXPECT_EQ(runs[3].Text, "%d\\e{f");
    // An escaped backslash before a brace leaves the brace a group's: "x\" and then the group "y".
    d = MText("x\\\\{\\H2x;y}z");
    const auto& grouped = First(*d).Parts;
    ASSERT_EQ(grouped.size(), 3u);
    EXPECT_EQ(grouped[0].Text, "x\\");
    EXPECT_EQ(grouped[1].Height, 4);
    // "z" follows the closed group, so it has the record's height 2 again, not the 4 of "y".
    EXPECT_EQ(grouped[2].Height, 2);
    // A group's end takes back everything set inside it, not only the face.
    d = MText("{\\C1;\\L\\fCourier|i1;a}b");
    const auto& closed = First(*d).Parts;
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(closed[0].Aci, 1);
    // Outside the group the colour number is 7 again, the same number that layer 0 has in the test
    // drawing.
    EXPECT_EQ(closed[1].Aci, 7);
    EXPECT_EQ(closed[1].Face, "Arial");
    EXPECT_FALSE(closed[1].Italic);
    EXPECT_FALSE(closed[1].Underline);
}

TEST(DxfMText, MalformedCodesStopTheLoadWithCode9) {
    // In turn: a height without a number, a colour without its semicolon, a face without its
    // semicolon, and a colour that is not a number.
    for (const char* text : {"\\H;x", "\\C1x", "\\fArial", "\\Cx;"}) {
        TDxf drawing;
        try {
            drawing.LoadFromBytes("t.dxf", test::Drawing({{"0", "MTEXT"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "2"},
                                                          {"71", "1"}, {"1", text}, {"41", "10"}}));
            // Records the failure without leaving the test, so the remaining texts are still
            // tried.
            ADD_FAILURE() << text;
        } catch (const EDxfException& e) {
            EXPECT_EQ(e.Code, 9) << text;
        }
    }
}

TEST(DxfMText, LinesStandBelowEachOtherAndAreJustified) {
    auto d = MText("A\\P\\PB");
    test::RecordingDevice device;
    d->Draw(device);
    // The empty line between the two \P draws no text, so two texts are recorded for three lines.
    ASSERT_EQ(device.Texts.size(), 2u);
    // B stands 2.2 below A, and y grows upwards, so the first position is the larger one.
    EXPECT_FLOAT_EQ(device.Texts[0].Position.y - device.Texts[1].Position.y, 2 * 1.1f);
    auto centred = MText("ABCD", {{"71", "5"}});
    test::RecordingDevice centredDevice;
    centred->Draw(centredDevice);
    // Attachment 5, width 10, one line 4 × 0.5 wide at height 2... the recording device measures
    // a text as its length × height: 8 wide, so from -4 to 4.
    ASSERT_EQ(centredDevice.Texts.size(), 1u);
    EXPECT_FLOAT_EQ(centredDevice.Texts[0].Position.x, -4);
}

// The attachment point is taken as written, also outside 1 to 9 (0 when the record has none): its
// column still says where a line stands. The line "ABCD" is 8 wide, the reference width 10.
TEST(DxfMText, AttachmentPointsOutsideOneToNinePlaceTheTextByTheirColumn) {
    const struct {
        std::optional<const char*> Attachment;
        // The expected X follows the remainder of the number by 3, taken as non-negative: 1 is
        // left at 0, 2 is centred at -4 and 0 is right at -8. So 10 gives 0, -1 gives -4, and the
        // lowest int, from which not even 1 can be subtracted without overflow, gives 0.
        float X;
    } cases[] = {{std::nullopt, -8}, {"3", -8}, {"10", 0}, {"-1", -4}, {"-2147483648", 0}};
    for (const auto& c : cases) {
        // Built here and not with MText, which always writes a group 71 and so could not show the
        // case without one.
        Pairs pairs = {{"0", "MTEXT"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "2"}, {"1", "ABCD"}, {"41", "10"}};
        if (c.Attachment) pairs.push_back({"71", *c.Attachment});
        TDxf drawing;
        drawing.LoadFromBytes("t.dxf", test::Drawing(pairs, test::Extents("100", "100")));
        test::RecordingDevice device;
        drawing.Draw(device);
        ASSERT_EQ(device.Texts.size(), 1u) << c.Attachment.value_or("none");
        EXPECT_FLOAT_EQ(device.Texts[0].Position.x, c.X) << c.Attachment.value_or("none");
        EXPECT_FLOAT_EQ(device.Texts[0].Position.y, 0) << c.Attachment.value_or("none");
    }
}

TEST(DxfMText, DirectionGivesTheRotation) {
    // The drawing is a temporary that lives to the end of the full expression, long enough for its
    // rotation to be compared.
    EXPECT_EQ(First(*MText("x", {{"11", "0"}, {"21", "1"}})).Rotation, 90);
    auto d = MText("x", {{"11", "1"}, {"21", "0"}});
    // A direction along the x axis gives a full turn of 360, not 0, and the value reaches the
    // device unchanged.
    EXPECT_EQ(First(*d).Rotation, 360);
    test::RecordingDevice device;
    d->Draw(device);
    EXPECT_NE(std::find(device.Calls.begin(), device.Calls.end(), "rotate 360.000000"), device.Calls.end());
    // Group 50 is in radians here. The shortened π / 2 is about 89.9999985 degrees, so the exact
    // 90 shows that the result is rounded.
    EXPECT_EQ(First(*MText("x", {{"50", "1.5707963"}})).Rotation, 90);
}

TEST(DxfText, TextDrawsAtItsTopWithDecodedPercentCodes) {
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", test::Drawing({{"0", "TEXT"}, {"8", "L1"}, {"10", "1"}, {"20", "2"}, {"40", "3"},
                                                  {"1", "%%176C"}, {"50", "45"}},
                                                 test::Extents("10", "10")));
    test::RecordingDevice device;
    drawing.Draw(device);
    ASSERT_EQ(device.Texts.size(), 1u);
    // The literal is split because a C right after \xB0 would be read as another hex digit.
    EXPECT_EQ(device.Texts[0].Text, "\xC2\xB0" "C");
    // The record's y is 2 and its height 3, so the top of the text is at 5.
    EXPECT_EQ(device.Texts[0].Position.y, 5);
    EXPECT_EQ(device.Texts[0].Rotation, 45);
    // Red of layer L1 in the order blue, green, red, with red in the lowest byte.
    EXPECT_EQ(device.Texts[0].Colour, 0x0000FF);
}

// The converter library's TEXT keeps "%%" sequences as written.
TEST(DxfText, WithoutDecodingTheTextStaysAsWritten) {
    TDxf drawing;
    // Has to be set before the load, because the text is decoded or kept while the record is read.
    drawing.DecodeTextPercent = false;
    drawing.LoadFromBytes("t.dxf", test::Drawing({{"0", "TEXT"}, {"8", "L1"}, {"10", "1"}, {"20", "2"}, {"40", "3"},
                                                  {"1", "%%176C"}}));
    ASSERT_EQ(drawing.Entities.size(), 1u);
    EXPECT_EQ(static_cast<const TDxfText*>(drawing.Entities[0])->Data.Text, "%%176C");
}

TEST(DxfText, InvisibleAttributeHasNoText) {
    // Group 70 = 1 marks the definition as invisible here, and the ATTRIB below carries the same
    // flag. Group 66 = 1 on the INSERT announces the attributes, and SEQEND closes them.
    const Pairs blocks = {{"0", "BLOCK"}, {"2", "B"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
                          {"0", "ATTDEF"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"2", "T"}, {"1", "d"}, {"3", "p"}, {"70", "1"},
                          {"0", "ENDBLK"}};
    const Pairs entities = {{"0", "INSERT"}, {"8", "0"}, {"66", "1"}, {"2", "B"}, {"10", "0"}, {"20", "0"},
                            {"0", "ATTRIB"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"2", "T"}, {"1", "v"}, {"70", "1"},
                            {"0", "SEQEND"}};
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", test::Drawing(entities, test::Extents("10", "10"), blocks));
    test::RecordingDevice device;
    drawing.Draw(device);
    EXPECT_TRUE(device.Texts.empty());
    // The definition in the block is checked apart from the painting, since an empty list of texts
    // would not tell which record was held back.
    EXPECT_FALSE(drawing.Attdefs[0]->Drawable);
}

// An attribute's text turns by its own angle plus the insert's, brought into one turn; angles at the
// ends of the int range still draw the text (their sum lies beyond the range).
TEST(DxfText, AttributeTextTurnsWithItsInsert) {
    const Pairs blocks = {{"0", "BLOCK"}, {"2", "B"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
                          {"0", "ATTDEF"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"2", "T"}, {"1", "d"}, {"3", "p"}, {"70", "0"},
                          {"0", "ENDBLK"}};
    const struct {
        const char* Insert;
        const char* Attribute;
        std::optional<float> Rotation; // none: any angle
    } cases[] = {{"30", "20", 50.0f}, {"350", "20", 10.0f}, {"-2147483000", "-10000", std::nullopt}};
    // 350 + 20 is 370 and comes out as 10. The last pair adds up to -2147493000, below the lowest
    // int of -2147483648, so there the test only asks that the text is drawn.
    for (const auto& c : cases) {
        const Pairs entities = {{"0", "INSERT"}, {"8", "0"}, {"66", "1"}, {"2", "B"}, {"10", "0"}, {"20", "0"}, {"50", c.Insert},
                                {"0", "ATTRIB"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"40", "1"}, {"2", "T"}, {"1", "v"},
                                {"70", "0"}, {"50", c.Attribute}, {"0", "SEQEND"}};
        TDxf drawing;
        drawing.LoadFromBytes("t.dxf", test::Drawing(entities, test::Extents("10", "10"), blocks));
        test::RecordingDevice device;
        drawing.Draw(device);
        ASSERT_EQ(device.Texts.size(), 1u) << c.Insert;
        if (c.Rotation) {
            EXPECT_EQ(device.Texts[0].Rotation, *c.Rotation) << c.Insert;
        }
    }
}

TEST(DxfStyles, LineTypeElementsStopAtTheirCount) {
    // The record always has three elements. A count of 2 drops the third, and a count of 0 drops
    // them all.
    for (auto [count, kept] : {std::pair{"2", 2u}, std::pair{"0", 0u}}) {
        const std::string bytes = test::DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "LTYPE"}, {"2", "DASH"},
                                                 {"40", "1"}, {"73", count}, {"49", "0.5"}, {"49", "-0.25"},
                                                 {"49", "0"}, {"0", "ENDSEC"}});
        TDxf drawing;
        drawing.LoadFromBytes("t.dxf", bytes);
        ASSERT_EQ(drawing.LineTypes.size(), 1u);
        EXPECT_EQ(drawing.LineTypes[0]->Elements.size(), kept);
    }
}

// Real drawings hold line types of a name alone (no pattern length, no element count): a solid line,
// never a reason to refuse the drawing. A line that names it draws plain.
TEST(DxfStyles, LineTypeOfANameAloneIsASolidLine) {
    // The second record lacks even a name and still counts as a line type. There is no layer table
    // either, yet the line on layer 0 has to load.
    const std::string bytes = test::DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "LTYPE"}, {"2", "DOT"}, {"70", "0"},
                                             {"0", "LTYPE"}, {"70", "0"}, {"0", "ENDSEC"}, {"0", "SECTION"},
                                             {"2", "ENTITIES"}, {"0", "LINE"}, {"8", "0"}, {"6", "DOT"}, {"10", "0"},
                                             {"20", "0"}, {"11", "3"}, {"21", "4"}, {"0", "ENDSEC"}, {"0", "EOF"}});
    TDxf drawing;
    drawing.LoadFromBytes("t.dxf", bytes);
    ASSERT_EQ(drawing.LineTypes.size(), 2u);
    EXPECT_EQ(drawing.LineTypes[0]->Name, "DOT");
    EXPECT_EQ(drawing.LineTypes[0]->Length, 0.0f);
    EXPECT_TRUE(drawing.LineTypes[0]->Elements.empty());
    ASSERT_EQ(drawing.Entities.size(), 1u);
}

TEST(DxfStyles, FontFileOfTheFontFolderServesAMissingFace) {
    test::TempFolder folder;
    // The content does not matter, because the AddFont callback below accepts a path without
    // opening the file.
    folder.Write("romans.ttf", "not really a font");
    std::vector<std::string> added, faces;
    TDxf drawing;
    drawing.FontFolder = folder.Path.string();
    // Arial is the one face reported as installed, so each other name has to come from the folder
    // or fall back.
    drawing.FontExists = [](const std::string& face) { return face == "Arial"; };
    drawing.AddFont = [&](const std::string& path, const std::string& face) {
        added.push_back(path);
        faces.push_back(face);
        return true;
    };
    // One STYLE record whose group 3 names the font; the rest stays the same from load to load.
    const auto style = [](const char* font) {
        return test::DxfText({{"0", "SECTION"}, {"2", "TABLES"}, {"0", "STYLE"}, {"2", "S"}, {"70", "0"}, {"40", "0"},
                              {"41", "1"}, {"50", "0"}, {"71", "0"}, {"42", "1"}, {"3", font}, {"0", "ENDSEC"}});
    };
    drawing.LoadFromBytes("t.dxf", style("ROMANS.shx"));
    // The file romans.ttf is found although case and extension differ, and the style keeps the
    // name as the drawing spells it.
    EXPECT_EQ(drawing.TextStyles[0]->FaceName, "ROMANS.shx");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(faces[0], "ROMANS.shx");
    EXPECT_EQ(drawing.TextStyles[0]->AddedFontPath, added[0]);
    // The same object loads again, and index 0 is now the style of the new drawing. An installed
    // face needs no file, so the count of added fonts stays at 1.
    drawing.LoadFromBytes("t.dxf", style("Arial"));
    EXPECT_EQ(drawing.TextStyles[0]->FaceName, "Arial");
    EXPECT_EQ(added.size(), 1u);
    drawing.LoadFromBytes("t.dxf", style("none.shx"));
    // Neither an installed face nor a file has this name, so the style falls back to Arial.
    EXPECT_EQ(drawing.TextStyles[0]->FaceName, "Arial");
    // A font file whose name is written in capitals is found as well.
    folder.Write("TXT.TTF", "not really a font either");
    drawing.LoadFromBytes("t.dxf", style("txt.shx"));
    EXPECT_EQ(drawing.TextStyles[0]->FaceName, "txt.shx");
}

} // namespace
} // namespace kq::dxf
