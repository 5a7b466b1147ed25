/*
 * Tests the DXF import from its small conversions up to whole runs with script code. A run loads
 * the drawing through the converter library, parses the import script, pairs its parts with the
 * drawing's layers and blocks in BuildConversions, and expands and executes the code in
 * ExecuteImport; RunCadImport does this from two file names. What the code traces lands in lines
 * and what fails lands in errors, which TakeErrors hands over and empties. The library path, the
 * trace sink, gSimulator and the view services are shared by the process, so tests set them before
 * a run, and those that make atoms put the last two back.
 */
#include "importers/cadimport/cad_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <variant>

#include "builtins/function_table.h"
#include "importers/cadimport/library_loader.h"
#include "kernel/atoms/atom.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/simulation/simulator.h"
#include "tests/importers/dxf_test_support.h"
#include "tests/importers/status_window_recorder.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq::cadimport {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(CadImportValues, PositionsAndSizesInModelCoordinates) {
    TModelFrame frame;
    frame.ViewWidth = frame.ViewHeight = 100;
    frame.Size = 10;
    frame.Bx = 5, frame.By = 7;
    // Begin point plus the scaled distance: 5 + 50 * 10 / 100 = 10.
    EXPECT_EQ(ConvertPositionX(frame, 50), "10");
    // Y is measured from the top of the view, so the drawing's top edge lands on the begin point:
    // 7 + (100 - 100) * 10 / 100 = 7.
    EXPECT_EQ(ConvertPositionY(frame, 100), "7");
    EXPECT_EQ(ConvertPositionZ(frame, 0), "0");
    EXPECT_EQ(ConvertSizeX(frame, 25), "2.5");
    EXPECT_EQ(ConvertSizeZ(frame, 3), "0"); // no depth
    frame.ViewWidth = 0;
    // Without a width there is no scale; the result is plain 0, not even the begin point 5.
    EXPECT_EQ(ConvertPositionX(frame, 50), "0");
}

TEST(CadImportValues, UnitsNamesAndErrorTexts) {
    EXPECT_NEAR(CadUnitToMetres(4, 2500), 2.5, 1e-12);
    // One foot in metres.
    EXPECT_NEAR(CadUnitToMetres(2, 1), 0.3048, 1e-6);
    // A code without a known unit leaves the value as it is.
    EXPECT_EQ(CadUnitToMetres(21, 7), 7);
    EXPECT_EQ(DxfUnitName(15), "Decameters");
    EXPECT_EQ(DxfUnitName(21), "Unknown unit type");
    EXPECT_EQ(DxfLibraryErrorText(4, nullptr), "Parse error");
    EXPECT_EQ(DxfLibraryErrorText(0, nullptr), "Unknown error");
    // Filled beforehand, so that the check below proves a null source clears the target.
    std::string text = "old";
    CopyPCharToString(nullptr, reinterpret_cast<kelvacad::THostText*>(&text));
    EXPECT_EQ(text, "");
}

TEST(CadImportValues, DrawingTextsOnlyAsValuesInsideTextConstants) {
    struct TCase {
        const char* Code;
        const char* Value;
        bool Expanded;
        const char* Result;
    };
    // In order: the name matches in either case; a value outside brackets is refused; so is one
    // holding a closing bracket, an opening brace or another placeholder; a bracket closed before
    // the placeholder does not count as around it; and a bad value does no harm when the code does
    // not use it.
    const TCase cases[] = {{"set([<LAYER NAME>])", "Walls", true, "set([Walls])"},
                           {"set(<layer name>)", "Walls", false, ""},
                           {"set([<layer name>])", "x]),destroyall([", false, ""},
                           {"set([<layer name>])", "a{b", false, ""},
                           {"set([<layer name>])", "<block name>", false, ""},
                           {"set([a], <layer name>)", "x", false, ""},
                           {"none here", "x]", true, "none here"}};
    for (const TCase& c : cases) {
        TPlaceholders placeholders;
        placeholders.Value("<layer name>", c.Value);
        std::string code = c.Code, refused;
        EXPECT_EQ(placeholders.Expand(code, refused), c.Expanded) << c.Code;
        if (c.Expanded) EXPECT_EQ(code, c.Result);
        else EXPECT_EQ(refused, "<layer name>");
    }
    TPlaceholders numbers;
    // Unlike a Value, a Number may stand outside brackets. Both spellings in the code below are
    // replaced.
    numbers.Number("<iterator>", "3");
    std::string code = "a(<iterator>,<Iterator>)", refused;
    EXPECT_TRUE(numbers.Expand(code, refused));
    EXPECT_EQ(code, "a(3,3)");
}

TEST(CadImportLoader, AMissingLibraryCanBePutInPlaceLater) {
    dxf::test::TempFolder folder;
    const std::filesystem::path library = folder.Path / "libKelvacad.so";
    TDllObject loader(library.string());
    // Not null at first, so that the null check below shows the failed call cleared it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(loader.GetObject(kelvacad::kClassDxf, kelvacad::kIidDxf, &object), kelvacad::E_FAIL);
    EXPECT_EQ(object, nullptr);
    std::filesystem::copy_file(KQ_KELVACAD_PATH, library);
    // The same loader is used again: a failed attempt must not be remembered, or the library
    // copied in since would not be found.
    TDxfDrawing drawing = TDxfDrawing::Create(loader);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->GetLayerCount(), 0);
}

// The preview sizes its picture and mask itself, whatever size they had, and paints the drawing.
TEST(CadImportLoader, ThePreviewSizesItsPictures) {
    dxf::test::TempFolder folder;
    TDllObject loader(KQ_KELVACAD_PATH);
    TDxfDrawing drawing = TDxfDrawing::Create(loader);
    ASSERT_TRUE(drawing);
    const std::string file = folder.Write(
        "d.dxf", dxf::test::Drawing({{"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "50"}, {"11", "100"}, {"21", "50"}},
                                    dxf::test::Extents("100", "100")));
    ASSERT_EQ(drawing->LoadFromFile(file.c_str()), 0);
    // Both sizes are wrong on purpose, 7 pixels and none; 60 by 50 must give 3000 in each.
    std::vector<std::uint32_t> bitmap(7, 1), mask;
    EXPECT_EQ(DxfPreview(drawing.Get(), bitmap, 60, 50, 0, 0, 1.0f, 0, kPreviewTransparent, &mask), 0);
    ASSERT_EQ(bitmap.size(), 3000u);
    ASSERT_EQ(mask.size(), 3000u);
    // The top byte is masked off, so that just the three colour bytes are compared.
    const auto white = [](std::uint32_t pixel) { return (pixel & 0xFFFFFFu) == 0xFFFFFFu; };
    EXPECT_NE(std::count_if(bitmap.begin(), bitmap.end(), white), 0);
    // Compared with its own first pixel, the mask is shown to hold two values at least, whichever
    // of them means transparent.
    EXPECT_NE(std::count_if(mask.begin(), mask.end(), [&mask](std::uint32_t pixel) { return pixel != mask.front(); }), 0);
    // A smaller picture without a mask: the bitmap must shrink to 20 * 30 = 600 pixels.
    EXPECT_EQ(DxfPreview(drawing.Get(), bitmap, 20, 30, 0, 0, 1.0f, 0, 0, nullptr), 0);
    EXPECT_EQ(bitmap.size(), 600u);
}

// The import through the library, with the interpreter running the script code; the message
// tracer lines of "trace" show what ran.
class CadImportRun : public InterpreterTest {
protected:
    void SetUp() override {
        // The base class goes first, because the sink set below replaces whatever sink it
        // installed.
        InterpreterTest::SetUp();
        SetTraceSink([this](const std::string& text, bool isError) { (isError ? errors : lines).push_back(text); });
        SetDllObject(KQ_KELVACAD_PATH);
    }
    // Runs an import with a model size of 10 and the begin point (5, 7). A non-empty name also
    // asks for the background with an icon of that name. The files are always d.dxf and s.cis in
    // the test's folder, which lets tests build the paths they expect in messages; a second run
    // overwrites them.
    bool Run(const std::string& drawing, const std::string& script, bool deriveScale = false, std::string name = "") {
        TCadImportSettings settings;
        settings.Scale = 10;
        settings.Value1 = 5, settings.Value2 = 7;
        settings.Flag = !name.empty();
        settings.Name = name;
        return RunCadImport(folder.Write("d.dxf", drawing), folder.Write("s.cis", script), deriveScale, settings);
    }
    dxf::test::TempFolder folder;
    std::vector<std::string> lines;
};

// A block with one line and the attribute W, whose default is 90. The inserts below bring their
// own W, so the default must not show up in the results.
const Pairs kDoor = {{"0", "BLOCK"},  {"2", "DOOR"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
                     {"0", "LINE"},   {"8", "0"},    {"10", "0"}, {"20", "0"}, {"11", "10"}, {"21", "0"},
                     {"0", "ATTDEF"}, {"8", "0"},    {"10", "0"}, {"20", "0"}, {"40", "1"}, {"2", "W"},
                     {"1", "90"},     {"3", "Width"}, {"70", "0"},
                     {"0", "ENDBLK"}};

// Three doors along the top edge of a 100 by 100 drawing, at x 0, 50 and 100, turned by 90
// degrees, with the attribute texts w0, w50 and w100. Group 66 announces the attributes that
// follow an insert and SEQEND ends them. The diagonal line gives layer L1 the full extents.
Pairs Inserts() {
    Pairs pairs;
    for (const char* x : {"0", "50", "100"})
        pairs.insert(pairs.end(), {{"0", "INSERT"}, {"8", "L1"}, {"66", "1"}, {"2", "DOOR"}, {"10", x}, {"20", "100"},
                                   {"50", "90"},
                                   {"0", "ATTRIB"}, {"8", "L1"}, {"10", x}, {"20", "100"}, {"40", "1"}, {"2", "W"},
                                   {"1", std::string("w") + x}, {"70", "0"},
                                   {"0", "SEQEND"}});
    pairs.insert(pairs.end(), {{"0", "LINE"}, {"8", "L1"}, {"10", "0"}, {"20", "0"}, {"11", "100"}, {"21", "100"}});
    return pairs;
}

TEST_F(CadImportRun, PartsRunForTheirLayersAndForEachInsert) {
    // The plain {…} texts are descriptions and comments, not code. The post section follows the
    // block part and belongs to it, so it sees the block name.
    const std::string script = "{Test import}\r\n"
                               "{{OnStartup}}\r\ntrace([start <dxf layer count> <SquareModelSize>])\r\n"
                               "{{layer:regex:^L}}\r\n{the layers}\r\ntrace([layer <layer name> <layer iterator> <iterator>])\r\n"
                               "{{block:DOOR}}\r\ntrace([door <block insert number> at <block insert pos> \r\n"
                               "turned <block insert rotation> w <block insert attribute W>])\r\n"
                               "{{post}}\r\ntrace([post <block name>])\r\n"
                               "{{OnClose}}\r\ntrace([close])\r\n";
    ASSERT_TRUE(Run(dxf::test::Drawing(Inserts(), dxf::test::Extents("100", "100"), kDoor), script));
    // The drawing has the layers 0 and L1, and ^L matches just the second. The doors' x values are
    // 5 + 0, 5 + 50 * 10 / 100 = 10 and 5 + 100 * 10 / 100 = 15; their y is the drawing's top,
    // hence 7. The angle changes sign because the model's y runs the other way. The post code runs
    // once for each insert, but after the last door, not between the doors.
    const std::vector<std::string> expected = {"start 2 10",
                                               "layer L1 1 1",
                                               "door 1 at 5, 7, 0 turned -90 w w0",
                                               "door 2 at 10, 7, 0 turned -90 w w50",
                                               "door 3 at 15, 7, 0 turned -90 w w100",
                                               "post DOOR",
                                               "post DOOR",
                                               "post DOOR",
                                               "close"};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(CadImportRun, ADrawingTextThatWouldBreakOutIsRefused) {
    const Pairs layers = {{"0", "LINE"}, {"8", "L1"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "1"}};
    std::string drawing = dxf::test::Drawing(layers, dxf::test::Extents("100", "100"));
    const std::string name = "L1\r\n";
    // The layer's name in the LAYER table and the entity's reference to it are changed alike;
    // otherwise the line would belong to a missing layer and the test would check something else.
    drawing.replace(drawing.find("2\r\nL1\r\n"), 7, "2\r\nL1]),trace([pwned\r\n");
    drawing.replace(drawing.find("8\r\nL1\r\n"), 7, "8\r\nL1]),trace([pwned\r\n");
    EXPECT_FALSE(Run(drawing, "{{layer:regex:^L}}\r\ntrace([layer <layer name>])\r\n"));
    // The piece is dropped whole: put in as it stands, the name would have closed the bracket and
    // made a second trace call.
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("<layer name>"), std::string::npos);
}

// The run goes on past a refused piece and lists each one: the pieces of a layer, of one insert of
// a block and of an event section, each with the placeholder that refused it.
TEST_F(CadImportRun, ARunListsThePiecesItLeftOut) {
    std::string drawing = dxf::test::Drawing(Inserts(), dxf::test::Extents("100", "100"), kDoor);
    // The replacement no longer contains the text searched for, so going on from the same place
    // finds the next occurrence and the loop ends.
    for (std::size_t at = drawing.find("\r\nL1\r\n"); at != std::string::npos; at = drawing.find("\r\nL1\r\n", at))
        drawing.replace(at, 6, "\r\nL}1\r\n");
    drawing.replace(drawing.find("1\r\nw50\r\n"), 9, "1\r\nw<50\r\n");
    TDxfDrawing dxf = TDxfDrawing::Create(*DllObject());
    ASSERT_TRUE(dxf);
    ASSERT_EQ(dxf->LoadFromFile(folder.Write("d.dxf", drawing).c_str()), 0);
    // The file name stands outside brackets here, which refuses it whatever its value is.
    TCIS script(folder.Write("s.cis", "{{OnStartup}}\r\ntrace(<dxf filename>)\r\n"
                                      "{{layer:regex:^L}}\r\ntrace([layer <layer name>])\r\n"
                                      "{{block:DOOR}}\r\ntrace([door <block insert attribute W>])\r\n"));
    ASSERT_EQ(script.Parse(), kCisOk);
    const TLeftOutPieces leftOut = ExecuteImport(dxf.Get(), script, script.BuildConversions(dxf.Get()), {}).LeftOut;
    const std::string forText = " " + GetLangText(8565) + " ";
    // An entry names the section, then for a layer or block the element it ran for, with the
    // insert's number where there is one, and last the placeholder.
    EXPECT_EQ(leftOut, (TLeftOutPieces{"OnStartup: <dxf filename>", "regex:^L" + forText + "L}1: <layer name>",
                                       "DOOR" + forText + "DOOR #2: <block insert attribute W>"}));
    // Just the second insert is skipped; the first and third still run.
    EXPECT_EQ(lines, (std::vector<std::string>{"door w0", "door w100"}));
    // Each piece left out is also reported as an error of its own.
    EXPECT_EQ(TakeErrors().size(), 3u);
}

// The status window shows while the drawing loads and while the import runs, and is hidden after
// each: its lines and progress would otherwise go to no window.
TEST_F(CadImportRun, TheStatusWindowShowsTheLoadAndTheImport) {
    const test::TRecordedStatusWindow status;
    EXPECT_TRUE(
        Run(dxf::test::Drawing({}, dxf::test::Extents("100", "100")), "{{OnStartup}}\r\ntrace([x])\r\n"));
    // Both stages end by setting an empty text, so no old line is left for the next time the
    // window shows.
    EXPECT_EQ(status->Lines,
              (std::vector<std::string>{"shown: " + GetLangText(8547) + " d.dxf...",
                                        "shown: ", "shown: " + GetLangText(8564) + " onstartup", "shown: "}));
    // Once for the load and once for the import.
    EXPECT_EQ(status->Shows, 2);
    EXPECT_FALSE(status->Shown);
}

TEST_F(CadImportRun, FailuresAreReportedAndGiveFalse) {
    const std::string drawing = dxf::test::Drawing({}, dxf::test::Extents("100", "100"));
    EXPECT_FALSE(Run("0\r\nSECTION\r\n2\r\nENTITIES\r\nA\r\nx\r\n", "{{OnStartup}}\r\ntrace([x])\r\n"));
    // Walls is neither an event section nor a layer or block part, so the script does not parse.
    EXPECT_FALSE(Run(drawing, "{{Walls}}\r\n"));
    // The scale is to be derived, but the drawing names no unit. The message checked below quotes
    // its width of 100.
    EXPECT_FALSE(Run(drawing, "{{OnStartup}}\r\ntrace([x])\r\n", true));
    const std::vector<std::string> reported = TakeErrors();
    ASSERT_EQ(reported.size(), 3u);
    // Searching backwards from position 0 can match at the start alone, so this checks how the
    // message begins; the text after it is free.
    EXPECT_EQ(reported[0].rfind((folder.Path / "d.dxf").string() + ": Parse error. Stopped on line 6", 0), 0u)
        << reported[0];
    EXPECT_NE(reported[1].find(GetLangText(8545)), std::string::npos);
    EXPECT_NE(reported[2].find(GetLangText(8568) + " 100 " + GetLangText(8569)), std::string::npos);
    EXPECT_TRUE(lines.empty());
    // From here on the converter library itself is missing.
    SetDllObject((folder.Path / "nothing.so").string());
    EXPECT_FALSE(Run(drawing, "{{OnStartup}}\r\ntrace([x])\r\n"));
    EXPECT_NE(TakeErrors().at(0).find(GetLangText(8567)), std::string::npos);
}

// The converter library's warning of entities left out for a missing layer reaches the error tracer.
TEST_F(CadImportRun, EntitiesOfMissingLayersAreNamedInTheErrorTracer) {
    // No LAYER entry exists for NONE. That is a warning and not a failure: the import returns
    // true.
    EXPECT_TRUE(Run(dxf::test::Drawing({{"0", "LINE"}, {"8", "NONE"}, {"10", "0"}, {"20", "0"}, {"11", "5"}, {"21", "0"}},
                                       dxf::test::Extents("100", "100")),
                    "{{OnStartup}}\r\ntrace([x])\r\n"));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{(folder.Path / "d.dxf").string() +
                                                      ": 1 entities were left out because the layer they name is not in"
                                                      " the drawing's LAYER table."});
}

TEST_F(CadImportRun, DerivedScaleComesFromTheUnits) {
    Pairs header = dxf::test::Extents("2500", "2500");
    header.insert(header.end(), {{"9", "$INSUNITS"}, {"70", "4"}});
    ASSERT_TRUE(Run(dxf::test::Drawing({}, header), "{{OnStartup}}\r\ntrace([<squaremodelsize> <dxf header insunits>])\r\n", true));
    // 2500 mm are 2.5 m. The derived scale replaces the 10 that Run puts into the settings.
    EXPECT_EQ(lines, std::vector<std::string>{"2.5 4"});
}

// Each form of unusable header extents: the scale comes from what is drawn, the frame on layer L1
// from (10, 20) to (90, 60) in millimetres: the square model is 80 mm, the layer 80 by 40 mm.
TEST_F(CadImportRun, BadHeaderExtentsScaleByWhatIsDrawn) {
    const std::string script = "{{OnStartup}}\r\ntrace([<squaremodelsize>])\r\n"
                               "{{layer:L1}}\r\ntrace([<layer width> <layer height>])\r\n";
    for (const dxf::test::TBadExtents& bad : dxf::test::BadExtents()) {
        Pairs header = bad.Header;
        // The unit is needed to derive a scale at all; it is added to each form of header.
        header.insert(header.end(), {{"9", "$INSUNITS"}, {"70", "4"}});
        // The rounds share one list, so the lines of the round before must go first.
        lines.clear();
        ASSERT_TRUE(Run(dxf::test::Drawing(dxf::test::FrameFrom10x20To90x60(), header), script, true)) << bad.Form;
        EXPECT_EQ(lines, (std::vector<std::string>{"0.08", "0.08 0.04"})) << bad.Form;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

// Without views the icon keeps its natural size; its name, file and inversion are the settings'. The
// background atom is made from the script's BaseClass in its model at the begin point and draws the
// icon with its 2D draw code.
TEST_F(CadImportRun, TheBackgroundGetsTheDrawingAsItsNamedIcon) {
    InitFunctionTable(interpreter);
    TSimulator simulator(interpreter);
    gSimulator = &simulator;
    // Clears the global pointer however the test ends, also when an ASSERT returns early. Declared
    // after the simulator, it is destroyed before it, so gSimulator does not point to a dead
    // object.
    const std::unique_ptr<TSimulator*, void (*)(TSimulator**)> unset(&gSimulator, [](TSimulator** s) { *s = nullptr; });
    const auto make = [&](TAtom* container, const std::string& name) {
        return simulator.CreateAtom(nullptr, container, name, false, {}, false, nullptr, false);
    };
    TAtom* model = make(simulator.Handler.MainRoot, "Model");
    // The import finds its model and the background's class through these script variables.
    BindAtomVariable(interpreter, "model", model);
    BindAtomVariable(interpreter, "BaseClass", make(simulator.Handler.MainRoot, "Base"));
    const std::string drawing = folder.Write("d.dxf", dxf::test::Drawing({}, dxf::test::Extents("100", "100")));
    TDxfDrawing dxf = TDxfDrawing::Create(*DllObject());
    ASSERT_TRUE(dxf);
    ASSERT_EQ(dxf->LoadFromFile(drawing.c_str()), 0);
    TCIS script(folder.Write("s.cis", "{{OnStartup}}\r\ntrace([start])\r\n"));
    ASSERT_EQ(script.Parse(), kCisOk);
    // Returns the services in use until now; they are kept here and installed again at the end.
    auto saved = InstallViewServices(nullptr);
    TCadImportSettings settings;
    settings.Flag = true;
    settings.Value1 = 2, settings.Value2 = 3;
    // Two rounds with one drawing: the second must make an icon and a background of its own and
    // not reuse those of the first.
    for (const auto& [name, invert] : {std::pair{"Plan", true}, std::pair{"Other", false}}) {
        settings.Name = name;
        settings.Switch2 = invert;
        EXPECT_TRUE(ExecuteImport(dxf.Get(), script, script.BuildConversions(dxf.Get()), settings).Done());
        EXPECT_TRUE(TakeErrors().empty()) << name;
        // 0 means that there is no icon of that name.
        const std::int32_t id = Views().Icons2D().IndexOfName(name);
        ASSERT_NE(id, 0) << name;
        EXPECT_EQ(Views().Icons2D().GetFileName(id), drawing);
        // std::get throws unless the extra information is that of a vector drawing, so the kind of
        // icon is checked along with its flag.
        EXPECT_EQ(std::get<TVectorInfo>(Views().Icons2D().Get(id)->ExtraInfo).Flag, invert ? 1 : 0);
        // New atoms are appended, so the last child is this round's background.
        const TAtom* background = model->LastChild;
        ASSERT_NE(background, nullptr) << name;
        EXPECT_EQ(background->Name, "BackgroundAtom");
        EXPECT_EQ(background->Icon, id);
        EXPECT_NE(background->DrawFlags & kDraw2DCode, 0u);
        EXPECT_EQ(background->Location.X, 2);
        EXPECT_EQ(background->Location.Y, 3);
    }
    InstallViewServices(std::move(saved));
}

// The background's drawing is its icon alone: in a model without icons it does not take icon 1, which
// every atom shows that was given no icon, the model and the classes, those the script makes and
// those made after the import.
TEST_F(CadImportRun, TheBackgroundsIconIsNotTheIconOfEveryAtom) {
    InitFunctionTable(interpreter);
    TSimulator simulator(interpreter);
    gSimulator = &simulator;
    const std::unique_ptr<TSimulator*, void (*)(TSimulator**)> unset(&gSimulator, [](TSimulator** s) { *s = nullptr; });
    TAtom* model = simulator.CreateAtom(nullptr, simulator.Handler.MainRoot, "Model", false, {}, false, nullptr, false);
    TAtom* base = simulator.CreateAtom(nullptr, simulator.Handler.MainRoot, "Base", false, {}, false, nullptr, false);
    BindAtomVariable(interpreter, "model", model);
    BindAtomVariable(interpreter, "BaseClass", base);
    auto saved = InstallViewServices(nullptr);
    // The test depends on an empty list: the first icon added would otherwise get a number above
    // the default one anyway.
    ASSERT_EQ(Views().Icons2D().Count(), 0);
    const std::string script = "{{layer:L1}}\r\ncreateatom(BaseClass, model, [Press])\r\n";
    ASSERT_TRUE(Run(dxf::test::Drawing(Inserts(), dxf::test::Extents("100", "100"), kDoor), script, false, "Plan"));
    EXPECT_TRUE(TakeErrors().empty());
    const std::int32_t plan = Views().Icons2D().IndexOfName("Plan");
    ASSERT_NE(plan, 0);
    EXPECT_NE(plan, kDefaultAtomIcon);
    // The number stays unused, so atoms that carry it still show no picture.
    EXPECT_FALSE(Views().Icons2D().Exists(kDefaultAtomIcon));
    // Made after the import, to show that later atoms do not pick up the plan either.
    simulator.CreateAtom(base, model, "After", false, {}, false, nullptr, false);
    std::vector<const TAtom*> atoms{model, base};
    for (const TAtom* atom = model->FirstChild; atom != nullptr; atom = atom->NextSibling) atoms.push_back(atom);
    std::vector<std::string> names;
    for (const TAtom* atom : atoms) {
        names.push_back(atom->Name);
        // The other atoms may hold an icon number, but no picture may exist under it.
        if (atom->Name == "BackgroundAtom") EXPECT_EQ(atom->Icon, plan);
        else EXPECT_FALSE(Views().Icons2D().Exists(atom->Icon)) << atom->Name;
    }
    // The children stand in the order they were made: the background comes before the atom of the
    // layer part.
    EXPECT_EQ(names, (std::vector<std::string>{"Model", "Base", "BackgroundAtom", "Press", "After"}));
    InstallViewServices(std::move(saved));
}

// A background asked for with no model open: made right after the script's OnStartup when that
// makes the model; without a model then, one clear error and a failed import.
TEST_F(CadImportRun, TheBackgroundGoesIntoTheModelOnceItExists) {
    InitFunctionTable(interpreter);
    TSimulator simulator(interpreter);
    gSimulator = &simulator;
    const std::unique_ptr<TSimulator*, void (*)(TSimulator**)> unset(&gSimulator, [](TSimulator** s) { *s = nullptr; });
    // Just the class is bound; there is no model yet.
    BindAtomVariable(interpreter, "BaseClass",
                     simulator.CreateAtom(nullptr, simulator.Handler.MainRoot, "Base", false, {}, false, nullptr, false));
    const std::string drawing = folder.Write("d.dxf", dxf::test::Drawing({}, dxf::test::Extents("100", "100")));
    TDxfDrawing dxf = TDxfDrawing::Create(*DllObject());
    ASSERT_TRUE(dxf);
    ASSERT_EQ(dxf->LoadFromFile(drawing.c_str()), 0);
    auto saved = InstallViewServices(nullptr);
    TCadImportSettings settings;
    settings.Flag = true;
    settings.Name = "Plan";
    TCIS none(folder.Write("none.cis", "{{OnStartup}}\r\ntrace([start])\r\n"));
    ASSERT_EQ(none.Parse(), kCisOk);
    // This script traces but makes no model, so the background has nowhere to go.
    const TImportResult refused = ExecuteImport(dxf.Get(), none, none.BuildConversions(dxf.Get()), settings);
    EXPECT_FALSE(refused.Done());
    EXPECT_EQ(refused.Failure, GetLangText(8570));
    const std::vector<std::string> reported = TakeErrors();
    ASSERT_EQ(reported.size(), 1u) << ::testing::PrintToString(reported);
    EXPECT_EQ(reported[0].rfind(GetLangText(8570), 0), 0u) << reported[0];
    // The failure comes after OnStartup has run, since that section might have made the model.
    EXPECT_EQ(lines, std::vector<std::string>{"start"});
    TCIS makes(folder.Write("makes.cis", "{{OnStartup}}\r\nCreateModel\r\n"));
    ASSERT_EQ(makes.Parse(), kCisOk);
    // The same drawing and settings now succeed, because OnStartup creates the model first.
    EXPECT_TRUE(ExecuteImport(dxf.Get(), makes, makes.BuildConversions(dxf.Get()), settings).Done());
    EXPECT_TRUE(TakeErrors().empty());
    ASSERT_NE(simulator.Handler.ModelAtom, nullptr);
    // No variable was bound to the model by the test; the background is looked for in the one the
    // script made.
    const TAtom* background = simulator.Handler.ModelAtom->LastChild;
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->Name, "BackgroundAtom");
    InstallViewServices(std::move(saved));
}

// An error in the import script's code names the script file and its piece, not the line of the
// script file that called the import; a script that cannot be read is named.
TEST_F(CadImportRun, ErrorsNameTheImportScriptAndItsPiece) {
    const std::string script = "{{OnStartup}}\r\nnosuchfunction(1)\r\n"
                               "{{layer:L1}}\r\nnosuchfunction(2)\r\n";
    // Errors inside the code do not stop the import.
    EXPECT_TRUE(Run(dxf::test::Drawing(Inserts(), dxf::test::Extents("100", "100"), kDoor), script));
    const std::vector<std::string> reported = TakeErrors();
    const std::string file = (folder.Path / "s.cis").string();
    ASSERT_EQ(reported.size(), 2u) << ::testing::PrintToString(reported);
    // The position is given as file, section and statement within the section.
    EXPECT_NE(reported[0].find("(file " + file + ", section OnStartup, statement 1)"), std::string::npos) << reported[0];
    // The code of a layer before its post section is named with "pre".
    EXPECT_NE(reported[1].find("(file " + file + ", section L1 pre, statement 1)"), std::string::npos) << reported[1];
    // Here the script file does not exist, and the one error below must name it and not the
    // drawing.
    EXPECT_FALSE(RunCadImport(folder.Write("d.dxf", dxf::test::Drawing({})), (folder.Path / "none.cis").string(), false, {}));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{(folder.Path / "none.cis").string() + ": " + GetLangText(8543)});
}

TEST_F(CadImportRun, AReusedScriptExpandsItsEventSectionsAfresh) {
    TDxfDrawing dxf = TDxfDrawing::Create(*DllObject());
    ASSERT_TRUE(dxf);
    ASSERT_EQ(dxf->LoadFromFile(folder.Write("d.dxf", dxf::test::Drawing({}, dxf::test::Extents("100", "100"))).c_str()), 0);
    TCIS script(folder.Write("s.cis", "{{OnStartup}}\r\ntrace([size <squaremodelsize>])\r\n"));
    ASSERT_EQ(script.Parse(), kCisOk);
    TCadImportSettings settings;
    // One parsed script serves both runs. If the first run had written its size into the stored
    // section, the second would trace 10 again instead of 20.
    for (int size : {10, 20}) {
        settings.Scale = size;
        EXPECT_TRUE(ExecuteImport(dxf.Get(), script, script.BuildConversions(dxf.Get()), settings).Done());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"size 10", "size 20"}));
}

} // namespace
} // namespace kq::cadimport
