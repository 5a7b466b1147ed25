/*
 * Steps the import wizard through its pages as a user would: welcome (0), script and drawing (1),
 * routines (2) and settings, from where Next runs the import. Next checks the current page and
 * returns false, with a message, when it cannot go on; the tests fill the wizard's public fields
 * before calling it. ScriptedPrompts stands in for the dialogs, giving preset answers and
 * recording what was asked. Expected messages come from GetLangText, so most checks do not depend
 * on the wording. Two tests compare the wizard with a direct RunCadImport or with a catalogue of
 * their own.
 */
#include "importers/cadimport/cad_import_wizard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kernel/base/lang_texts.h"
#include "kernel/base/program_folder.h"
#include "tests/importers/dxf_test_support.h"
#include "tests/importers/status_window_recorder.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq::cadimport {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Answers the wizard's questions from a script and keeps its messages.
class ScriptedPrompts : public TWizardPrompts {
public:
    // The messages and questions share one list with a prefix for their kind, so that tests can
    // check their order too.
    void ShowError(const std::string& text) override { Messages.push_back("error: " + text); }
    void ShowInformation(const std::string& text) override { Messages.push_back("info: " + text); }
    bool AskYesNo(const std::string& text) override {
        Messages.push_back("ask: " + text);
        return Yes;
    }
    // Records the unit proposed as well; at() throws if the proposed index lies outside the list.
    // The answer -1 stands for a cancelled question.
    int ChooseUnit(const std::string& viewWidth, const std::vector<std::string>& units, int preselected) override {
        Messages.push_back("unit: " + viewWidth + " " + units.at(preselected));
        return Unit;
    }
    // Just the number of routines offered is recorded; the answer is an index into that list or
    // kNoRoutineSelected.
    int ChooseRoutine(const std::vector<std::pair<std::string, std::string>>& routines) override {
        Messages.push_back("routines: " + std::to_string(routines.size()));
        return Routine;
    }
    // Empties the list, so that a later check sees just the messages that came after this one.
    std::vector<std::string> Take() { return std::exchange(Messages, {}); }
    std::vector<std::string> Messages;
    bool Yes = true;
    int Unit = 0, Routine = 0;
};

class CadImportWizardTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        SetTraceSink([this](const std::string& text, bool isError) { (isError ? errors : lines).push_back(text); });
        SetDllObject(KQ_KELVACAD_PATH);
        // The wizard looks for scripts in this folder below the root it is given.
        std::filesystem::create_directories(folder.Path / "CAD" / "Import Scripts");
    }
    // A name used before is overwritten, which lets a test replace a script.
    void AddScript(const std::string& name, const std::string& text) {
        folder.Write("CAD/Import Scripts/" + name + ".cis", text);
    }
    // A drawing of two layers (0, L1) and the block DOOR inserted twice, in metres or unitless.
    std::string Plan(const std::string& name, bool unitless = false) {
        Pairs header = dxf::test::Extents("100", "100");
        // Without this header variable the wizard has to ask for the unit.
        if (!unitless) header.insert(header.end(), {{"9", "$INSUNITS"}, {"70", "6"}});
        const Pairs blocks = {{"0", "BLOCK"}, {"2", "DOOR"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
                              {"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "10"}, {"21", "0"}, {"0", "ENDBLK"}};
        const Pairs entities = {{"0", "INSERT"}, {"8", "L1"}, {"2", "DOOR"}, {"10", "10"}, {"20", "10"},
                                {"0", "INSERT"}, {"8", "L1"}, {"2", "DOOR"}, {"10", "60"}, {"20", "10"},
                                {"0", "LINE"}, {"8", "L1"}, {"10", "0"}, {"20", "0"}, {"11", "100"}, {"21", "100"}};
        return folder.Write(name, dxf::test::Drawing(entities, header, blocks));
    }
    // A wizard on page 2 with the script "walls" and the plan loaded.
    void ToRoutines(TCadImportWizard& wizard, bool unitless = false) {
        // The text in braces after a part's header is the name its routine has in the wizard. DOOR
        // fits both block parts, the exact one and the regex.
        AddScript("walls", "{Walls and doors}\n{{layer:L1}}\n{the walls}\ntrace([wall <layer name>])\n"
                           "{{block:DOOR}}\n{doors}\ntrace([door <block insert number>])\n"
                           "{{block:regex:.}}\n{any block}\ntrace([block])\n");
        // A failed ASSERT leaves just this helper, not the test that called it; the failure is
        // still recorded.
        ASSERT_TRUE(wizard.Next());
        wizard.SelectedScript = 0;
        wizard.FileName = Plan("plan.DXF", unitless);
        ASSERT_TRUE(wizard.Next()) << ::testing::PrintToString(prompts.Messages);
        ASSERT_EQ(wizard.Page(), 2);
    }
    dxf::test::TempFolder folder;
    ScriptedPrompts prompts;
    std::vector<std::string> lines;
};

TEST_F(CadImportWizardTest, WelcomePageNeedsImportScripts) {
    TCadImportWizard wizard(prompts, folder.Path.string());
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(wizard.Page(), 0);
    EXPECT_EQ(prompts.Take(), std::vector<std::string>{"error: " + GetLangText(8548)});
    AddScript("walls", "{Walls and doors}\n");
    // The same wizard succeeds now: the folder is read again on each attempt.
    EXPECT_TRUE(wizard.Next());
    ASSERT_EQ(wizard.Scripts.size(), 1u);
    EXPECT_EQ(wizard.Scripts[0].Name, "walls");
    // The comment at the top of the script is its description.
    EXPECT_EQ(wizard.Scripts[0].Description, "Walls and doors");
}

// A script copied from Windows with its extension in capitals is listed and used, as the script
// folder of Windows, which ignores case, showed it.
TEST_F(CadImportWizardTest, ScriptsWithTheExtensionInCapitalsAreListedAndRead) {
    folder.Write("CAD/Import Scripts/Walls.CIS",
                 "{Walls}\n{{layer:L1}}\n{the walls}\ntrace([wall <layer name>])\n");
    folder.Write("CAD/Import Scripts/notes.txt", "{not a script}\n");
    TCadImportWizard wizard(prompts, folder.Path.string());
    ASSERT_TRUE(wizard.Next()) << ::testing::PrintToString(prompts.Messages);
    // The text file beside it is not listed.
    ASSERT_EQ(wizard.Scripts.size(), 1u);
    EXPECT_EQ(wizard.Scripts[0].Name, "Walls");
    wizard.SelectedScript = 0;
    wizard.FileName = Plan("plan.dxf");
    ASSERT_TRUE(wizard.Next()) << ::testing::PrintToString(prompts.Messages);
    EXPECT_EQ(wizard.Elements[1].Routine, "the walls");
}

// The build lays the example import scripts beside the program, where the wizard looks for them.
TEST_F(CadImportWizardTest, TheProgramFolderHoldsTheExampleImportScripts) {
    // Uses the real program folder and not the temporary one, so this test depends on the build
    // having put the scripts there.
    TCadImportWizard wizard(prompts, ProgramFolder());
    EXPECT_TRUE(wizard.Next()) << ::testing::PrintToString(prompts.Messages);
    ASSERT_FALSE(wizard.Scripts.empty());
    EXPECT_EQ(wizard.Scripts[0].Name, "cad_import_plan");
}

TEST_F(CadImportWizardTest, FilePageChecksScriptAndDrawing) {
    AddScript("walls", "{{layer:L1}}\n");
    TCadImportWizard wizard(prompts, folder.Path.string());
    ASSERT_TRUE(wizard.Next());
    struct TCase {
        int Script;
        std::string File;
        int Message;
    };
    // No script chosen, a file that exists but is no DXF, and a DXF name without a file. The last
    // two share one message.
    const TCase cases[] = {{-1, Plan("plan.dxf"), 8549},
                           {0, folder.Write("plan.dwg", "x"), 8550},
                           {0, (folder.Path / "missing.dxf").string(), 8550}};
    for (const TCase& c : cases) {
        wizard.SelectedScript = c.Script;
        wizard.FileName = c.File;
        EXPECT_FALSE(wizard.Next()) << c.File;
        EXPECT_EQ(prompts.Take(), std::vector<std::string>{"error: " + GetLangText(c.Message)}) << c.File;
    }
    wizard.SelectedScript = 0;
    // The extension is accepted in capitals too.
    wizard.FileName = Plan("plan.DXF");
    EXPECT_TRUE(wizard.Next());
    // The layers come first, 0 and L1, then the block DOOR.
    ASSERT_EQ(wizard.Elements.size(), 3u);
    EXPECT_EQ(wizard.Elements[1].Name, "L1");
    EXPECT_EQ(wizard.Elements[2].KindCaption, GetLangText(8559));
    // The number of inserts of the block.
    EXPECT_EQ(wizard.Elements[2].Count, "2");
    // The script has no block part, so the block has no routine, which is shown as a dash.
    EXPECT_EQ(wizard.Elements[2].Routine, "-");
}

// The status window shows "Loading" and the load's progress while the drawing loads, and the
// import's progress while it runs.
TEST_F(CadImportWizardTest, TheStatusWindowShowsTheLoadAndTheImport) {
    const test::TRecordedStatusWindow status;
    TCadImportWizard wizard(prompts, folder.Path.string());
    ToRoutines(wizard);
    EXPECT_EQ(status->Lines,
              (std::vector<std::string>{"shown: " + GetLangText(8547) + " plan.DXF...", "shown: "}));
    EXPECT_FALSE(status->Shown);
    ASSERT_TRUE(wizard.Next());
    // The lines of the load are checked above; from here just those of the import are wanted.
    status->Lines.clear();
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Finished());
    ASSERT_FALSE(status->Lines.empty());
    for (const std::string& line : status->Lines)
        EXPECT_EQ(line.rfind("shown: ", 0), 0u) << line;
    // The recorder counts both stages, as the number of shows was not reset.
    EXPECT_EQ(status->Shows, 2);
    EXPECT_FALSE(status->Shown);
}

TEST_F(CadImportWizardTest, RoutinesAreAssignedToElementsOfOneKind) {
    TCadImportWizard wizard(prompts, folder.Path.string());
    ToRoutines(wizard);
    EXPECT_EQ(wizard.Elements[1].Routine, "the walls");
    // Both block parts fit, and the one that comes first in the script is taken.
    EXPECT_EQ(wizard.Elements[2].Routine, "doors");
    wizard.Assign({});
    // A layer and a block together are refused before a routine is asked for.
    wizard.Assign({1, 2});
    prompts.Routine = TWizardPrompts::kNoRoutineSelected;
    wizard.Assign({2});
    prompts.Routine = 1;
    wizard.Assign({2});
    // In order: nothing selected, mixed kinds, then the question left without a choice and its
    // message, and last the question answered. Two routines are offered, since the layer routine
    // does not suit a block.
    EXPECT_EQ(prompts.Take(), (std::vector<std::string>{"info: " + GetLangText(8560), "error: " + GetLangText(8561),
                                                        "routines: 2", "info: " + GetLangText(8706), "routines: 2"}));
    EXPECT_EQ(wizard.Elements[2].Routine, "any block");
    // Part is the index in the script: 0 the walls, 1 doors, 2 any block.
    EXPECT_EQ(wizard.Conversions()[2].Part, 2);
    wizard.Unassign({1});
    EXPECT_EQ(wizard.Elements[1].Routine, "-");
    // -1 is the part number of an element without a routine.
    EXPECT_EQ(wizard.Conversions()[1].Part, -1);
}

TEST_F(CadImportWizardTest, GoingBackAsksFirst) {
    TCadImportWizard wizard(prompts, folder.Path.string());
    ToRoutines(wizard);
    prompts.Yes = false;
    wizard.Back();
    // The answer no changes nothing: the page and the assignments stay.
    EXPECT_EQ(wizard.Page(), 2);
    EXPECT_EQ(wizard.Elements[1].Routine, "the walls");
    prompts.Yes = true;
    wizard.Back();
    EXPECT_EQ(wizard.Page(), 1);
    // Going back drops the loaded drawing together with the list made from it, so no element
    // refers to a drawing that is gone.
    EXPECT_TRUE(wizard.Elements.empty());
    EXPECT_EQ(wizard.Drawing(), nullptr);
}

TEST_F(CadImportWizardTest, UnitlessDrawingsAskForTheUnitEveryTime) {
    TCadImportWizard wizard(prompts, folder.Path.string());
    ToRoutines(wizard, true);
    prompts.Take();
    prompts.Unit = -1;
    // A cancelled question keeps the wizard on its page, and the next attempt asks again.
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(wizard.Page(), 2);
    prompts.Unit = 3; // millimetres
    EXPECT_TRUE(wizard.Next());
    EXPECT_EQ(prompts.Take(), (std::vector<std::string>{"unit: 100 Millimeters", "unit: 100 Millimeters"}));
    // 100 mm in metres, with four decimals.
    EXPECT_EQ(wizard.Size, "0.1000");
    // The icon is named after the drawing file, without folder and extension.
    EXPECT_EQ(wizard.IconName, "plan");
}

TEST_F(CadImportWizardTest, SettingsPageConvertsUnitsAndImports) {
    TCadImportWizard wizard(prompts, folder.Path.string());
    ToRoutines(wizard);
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.Size, "100.0000");
    // The settings page numbers its units differently from the question for unitless drawings:
    // here 3 is metres and 0 millimetres, as the change below shows, while there 3 is millimetres.
    EXPECT_EQ(wizard.Unit, 3);
    int drawn = 0;
    // Counts the pixels that are not black, leaving out the top byte: something of the drawing
    // must be in the preview.
    for (std::uint32_t pixel : wizard.Preview) drawn += (pixel & 0xFFFFFFu) != 0;
    EXPECT_GT(drawn, 50);
    wizard.Size = "2.0";
    wizard.ChangeUnit(0);
    // The typed text is converted, not the size first proposed: 2 m are 2000 mm.
    EXPECT_EQ(wizard.Size, "2000.0000");
    EXPECT_EQ(wizard.BeginX, "0.0000");
    wizard.BeginY = "x";
    // A begin point that is not a number stops the import on the settings page; once it is
    // corrected, the same Next runs it.
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(prompts.Take().back(), "error: " + GetLangText(8555));
    wizard.BeginY = "0";
    EXPECT_TRUE(wizard.Next());
    EXPECT_TRUE(wizard.Finished());
    EXPECT_EQ(lines, (std::vector<std::string>{"wall L1", "door 1", "door 2"}));
    wizard.Close();
    // Closing lets go of the drawing, which the settings page still needed for its preview and the
    // import for its data.
    EXPECT_EQ(wizard.Drawing(), nullptr);
}

// A plan 20 m wide and 12 m high in millimetres, a machine inserted at (3000, 3000): the wizard with
// the size it proposes and CadImport with the same size put it at one place, the plan's top at the
// begin point, and the walls keep the size typed.
TEST_F(CadImportWizardTest, TheWizardAndCadImportPlaceAlike) {
    Pairs header = {{"9", "$EXTMIN"}, {"10", "0"},     {"20", "0"},  {"30", "0"},  {"9", "$EXTMAX"}, {"10", "20000"},
                    {"20", "12000"},  {"30", "0"},     {"9", "$INSUNITS"}, {"70", "4"}};
    const Pairs blocks = {{"0", "BLOCK"}, {"2", "MACH"}, {"70", "0"}, {"10", "0"}, {"20", "0"},
                          {"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "500"}, {"21", "0"}, {"0", "ENDBLK"}};
    Pairs entities = {{"0", "INSERT"}, {"8", "L1"}, {"2", "MACH"}, {"10", "3000"}, {"20", "3000"}};
    const char* walls[][2] = {{"0", "0"}, {"20000", "0"}, {"20000", "12000"}, {"0", "12000"}};
    // Joins each corner to the next; the remainder by 4 closes the outline from the last corner to
    // the first.
    for (int i = 0; i < 4; ++i)
        entities.insert(entities.end(), {{"0", "LINE"}, {"8", "L1"}, {"10", walls[i][0]}, {"20", walls[i][1]},
                                         {"11", walls[(i + 1) % 4][0]}, {"21", walls[(i + 1) % 4][1]}});
    const std::string plan = folder.Write("wide.dxf", dxf::test::Drawing(entities, header, blocks));
    AddScript("place", "{Place}\n{{layer:L1}}\n{walls}\ntrace([walls <layer width> <layer height>])\n"
                       "{{block:MACH}}\n{machines}\ntrace([at <block insert pos>])\n");
    TCadImportWizard wizard(prompts, folder.Path.string());
    ASSERT_TRUE(wizard.Next());
    wizard.SelectedScript = 0;
    wizard.FileName = plan;
    ASSERT_TRUE(wizard.Next());
    // From the routines to the settings; the file gives its unit, so no question comes between.
    ASSERT_TRUE(wizard.Next());
    EXPECT_EQ(wizard.Size, "20.0000");
    ASSERT_TRUE(wizard.Next());
    // The scale is 20 / 20000 = 0.001. The machine's x is 3000 * 0.001 = 3 and its y, measured
    // from the top, (12000 - 3000) * 0.001 = 9. A height scaled by itself to the square size would
    // give walls of 20 by 20 instead.
    const std::vector<std::string> expected = {"walls 20 12", "at 3, 9, 0"};
    EXPECT_EQ(lines, expected);
    lines.clear();
    TCadImportSettings settings;
    // The size the wizard proposed, given directly; the scale is not derived in this call.
    settings.Scale = 20;
    EXPECT_TRUE(RunCadImport(plan, (folder.Path / "CAD" / "Import Scripts" / "place.cis").string(), false, settings));
    EXPECT_EQ(lines, expected);
}

// A piece refused for a drawing text: the rest is imported, the wizard is finished and says what it
// left out, and pressing Next again imports nothing a second time.
TEST_F(CadImportWizardTest, AnImportThatLeftAPieceOutFinishesOnce) {
    TCadImportWizard wizard(prompts, folder.Path.string());
    AddScript("walls", "{Walls}\n{{layer:regex:.}}\n{the walls}\ntrace([wall <layer name>])\n");
    ASSERT_TRUE(wizard.Next());
    wizard.SelectedScript = 0;
    const Pairs entities = {{"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "0"}, {"11", "100"}, {"21", "100"},
                            {"0", "LINE"}, {"8", "L1"}, {"10", "0"}, {"20", "0"}, {"11", "50"}, {"21", "50"}};
    Pairs header = dxf::test::Extents("100", "100");
    header.insert(header.end(), {{"9", "$INSUNITS"}, {"70", "6"}});
    std::string drawing = dxf::test::Drawing(entities, header);
    // Renames the layer in the table and in its entity alike, so that the line still belongs to a
    // known layer. The new name does not match the search, so the loop ends.
    for (std::size_t at = drawing.find("\r\nL1\r\n"); at != std::string::npos; at = drawing.find("\r\nL1\r\n", at))
        drawing.replace(at, 6, "\r\nL]1\r\n");
    wizard.FileName = folder.Write("plan.dxf", drawing);
    ASSERT_TRUE(wizard.Next()) << ::testing::PrintToString(prompts.Messages);
    ASSERT_EQ(wizard.Elements.size(), 2u);
    // The name does not hinder the assignment; it is refused when the code is expanded.
    ASSERT_EQ(wizard.Elements[1].Routine, "the walls");
    ASSERT_TRUE(wizard.Next());
    // Drops earlier messages, so that the one checked below comes from the import.
    prompts.Take();
    EXPECT_TRUE(wizard.Next());
    EXPECT_TRUE(wizard.Finished());
    // The layer 0 was imported although the other one was refused.
    EXPECT_EQ(lines, std::vector<std::string>{"wall 0"});
    const std::vector<std::string> messages = prompts.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("error: The import is done, but these pieces", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find("\nregex:. " + GetLangText(8565) + " L]1: <layer name>"), std::string::npos) << messages[0];
    // A finished wizard does nothing more: no trace and no message follow.
    EXPECT_FALSE(wizard.Next());
    EXPECT_EQ(lines, std::vector<std::string>{"wall 0"});
    EXPECT_TRUE(prompts.Take().empty());
}

// The sentence over the pieces left out and the count of those past the first 20 are texts of the
// language catalogue, as the wizard's other messages are.
TEST_F(CadImportWizardTest, TheListOfLeftOutPiecesIsInTheCataloguesLanguage) {
    TCadImportWizard wizard(prompts, folder.Path.string());
    AddScript("doors", "{Doors}\n{{block:regex:.}}\n{each door}\ntrace([door <block name>])\n");
    ASSERT_TRUE(wizard.Next());
    wizard.SelectedScript = 0;
    const Pairs block = {{"0", "BLOCK"}, {"2", "DO]OR"}, {"70", "0"}, {"10", "0"},
                         {"20", "0"},    {"0", "LINE"},  {"8", "0"},  {"10", "0"},
                         {"20", "0"},    {"11", "10"},   {"21", "0"}, {"0", "ENDBLK"}};
    Pairs inserts;
    // 22 inserts are two more than the list shows. Their x runs from 0 to 84, within the drawing's
    // extents.
    for (int i = 0; i < 22; ++i)
        inserts.insert(
            inserts.end(),
            {{"0", "INSERT"}, {"8", "L1"}, {"2", "DO]OR"}, {"10", std::to_string(4 * i)}, {"20", "10"}});
    Pairs header = dxf::test::Extents("100", "100");
    header.insert(header.end(), {{"9", "$INSUNITS"}, {"70", "6"}});
    wizard.FileName = folder.Write("doors.dxf", dxf::test::Drawing(inserts, header, block));
    ASSERT_TRUE(wizard.Next()) << ::testing::PrintToString(prompts.Messages);
    ASSERT_TRUE(wizard.Next());
    prompts.Take();
    // A catalogue line holds a number, a tab and the text. This one has just the two texts of the
    // list, while the word between the part and the block in each entry still reads "for".
    ASSERT_TRUE(
        LoadLanguageCatalogue(folder.Write("other.lang", "8523\tLeft out:\n8524\t%s more left out\n")));
    EXPECT_TRUE(wizard.Next());
    // The catalogue is shared by the process, so the default language is back before the checks
    // that could end the test early.
    ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
    const std::vector<std::string> messages = prompts.Take();
    ASSERT_EQ(messages.size(), 1u);
    std::string expected = "error: Left out:\n";
    for (int i = 1; i <= 20; ++i)
        expected += "\nregex:. for DO]OR #" + std::to_string(i) + ": <block name>";
    // 22 - 20 = 2 takes the place of %s.
    EXPECT_EQ(messages[0], expected + "\n2 more left out");
}

} // namespace
} // namespace kq::cadimport
