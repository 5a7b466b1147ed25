/*
 * Checks a mixed group of script functions by running scripts and looking at their results, at the
 * simulator and at the main window of the environment. The fixture swaps in its own environment
 * and trace sink before a test and puts the old ones back afterwards. Trace lines are split on the
 * way in: error lines are read with TakeErrors, the others collect in Messages. Rows given to
 * Expect share one interpreter, so a row can read what an earlier one has set.
 */
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "builtins/function_table.h"
#include "builtins/various.h"
#include "kernel/base/lang_texts.h"
#include "kernel/script/callin.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/matrix.h"
#include "tests/builtins/table_model_fixture.h"
#include "tests/kernel/services/error_box_environment.h"

namespace kq {
namespace {

// A fresh headless environment per test, and every trace line, errors or not.
class VariousBuiltinsTest : public TableModelScriptTest {
protected:
    // The base comes first because the script at the end needs its interpreter. That script clears
    // the variables and global slots the tests write, so that no test starts with values left by
    // another.
    void SetUp() override {
        TableModelScriptTest::SetUp();
        previousEnvironment_ = InstallEnvironmentServices(nullptr);
        // The sink captures this, so it must not stay installed after the fixture is gone;
        // TearDown puts the previous one back.
        previousSink_ = SetTraceSink(
            [this](const std::string& text, bool isError) { (isError ? errors : Messages).push_back(text); });
        Run("Do(Set(t, []), Set(v, 0), Set(Maintenance, 0), Set(gString(1), []), Set(gData(3), 0))");
    }
    // Undoes SetUp in reverse order, with the base last.
    void TearDown() override {
        SetTraceSink(previousSink_);
        InstallEnvironmentServices(std::move(previousEnvironment_));
        TableModelScriptTest::TearDown();
    }

    std::vector<std::string> Messages;

private:
    // Owned here for the length of a test, then moved back into the registry.
    std::unique_ptr<EnvironmentServices> previousEnvironment_;
    TraceSink previousSink_;
};

// Slot n of gData is element n - 1 of gCallInParams. Indexes 0 and 65536 lie outside the slots:
// reading them gives 0, and assigning to them still returns the assigned value, without an error.
// Maintenance reads back 1 after 1 is set, but 0 after 2, although that assignment itself returns
// 2.
TEST_F(VariousBuiltinsTest, GlobalSlotsAndValues) {
    gCallInParams[6] = 1.25; // slot 7
    Expect({
        {"gData(7)", 1.25L, ""},
        {"gData(0)", 0, ""},
        {"gData(65536)", 0, ""},
        {"Set(gData(3), 2.5)", 2.5L, ""},
        {"gData(3)", 2.5L, ""},
        {"Set(gData(0), 1)", 1, ""},
        {"Set(gData(65536), 1)", 1, ""},
        {"gData(65535)", 0, ""},
        {"gString(1)", 0, ""},
        {"Set(gString(1), [abc])", 0, "abc"},
        {"gString(1)", 0, "abc"},
        {"gString(65536)", 0, ""},
        {"Set(t, [hello])", 0, "hello"},
        {"t", 0, "hello"},
        {"Set(v, 4)", 4, ""},
        {"v", 4, ""},
        {"Set(Maintenance, 2)", 2, ""},
        {"Maintenance", 0, ""},
        {"Set(Maintenance, 1)", 1, ""},
        {"Maintenance", 1, ""},
    });
    EXPECT_TRUE(TakeErrors().empty());
    // The array is global and SetUp does not clear this slot, so the value would reach later
    // tests.
    gCallInParams[6] = 0;
}

TEST_F(VariousBuiltinsTest, ProgramAndVersionInformation) {
    TAtom* atom = Make(Model, "Versioned");
    atom->Version = 3;
    Sim->EventCount = 5;
    Expect(
        {
            {"Version", 6, "6.0.0.455"},
            {"Version(a)", 3, ""},
            {"Set(Version(a), 4.5)", 4.5L, ""},
            {"Version(a)", 4.5L, ""},
            {"TransactionCount", 5, ""},
            {"ProgramName", 0, "kq_core_tests"},
            {"ApplicationTitle", 0, "Korvantile Velastro 6"},
            {"Set(ApplicationTitle, [Stock control])", 0, "Stock control"},
            {"ApplicationTitle", 0, "Stock control"},
        },
        atom);
    EXPECT_FALSE(Run("ApplicationName").Text.empty());
    // TransactionCount counts the events since the last reset; the simulator's own count runs on.
    Sim->Reset(true);
    EXPECT_EQ(Number("TransactionCount"), 0);
    // The reset left EventCount at 5, so three more events make it 8, while TransactionCount
    // starts again from 0 and gives 3.
    Sim->EventCount += 3;
    EXPECT_EQ(Number("TransactionCount"), 3);
    EXPECT_EQ(Sim->EventCount, 8);
    Run("Set(Title, [Warehouse])");
    EXPECT_EQ(Environment().Main().Title(), "Warehouse"); // the main window's caption
    EXPECT_GT(Number("GetTickCount"), 0);
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(Number("Version(c)"), 0); // c is not set
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(VariousBuiltinsTest, LocalizeLoadsTheTextsAndTranslatesTheTitle) {
    // A title of its own makes the effect of Localize visible: a successful call replaces it with
    // text 100, a failed one leaves it alone.
    Run("Set(ApplicationTitle, [Mine])");
    Run("Localize(9)");
    EXPECT_EQ(Run("ApplicationTitle").Text, GetLangText(100));
    EXPECT_TRUE(TakeErrors().empty());
    Run("Set(ApplicationTitle, [Mine])");
    {
        // Collects the error boxes shown while it is in scope. A missing language module is
        // reported there and not as a trace error, as the empty error list after the block shows.
        TErrorBoxes boxes;
        Run("Localize(5)");
        EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{LanguageModuleMissingText(5)});
    }
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(Run("ApplicationTitle").Text, "Mine");
    EXPECT_EQ(GetLangText(100), "Korvantile Velastro 6"); // the texts held before stay
}

// Unscrambling with another key gives the text "Invalid Password" as an ordinary result, without
// the original. Terminator stores the script for closing the main window, and an empty argument
// removes it.
TEST_F(VariousBuiltinsTest, ScramblersAndTheCloseScript) {
    Expect({
        {"Unscramble(Scramble([abc], [k]), [k])", 0, "abc"},
        {"Unscramble(Scramble([abc], [k]), [j])", 0, "Invalid Password"},
        {"Terminator([Exit])", 0, ""},
    });
    EXPECT_EQ(Environment().Main().CloseScript(), "Exit");
    Run("Terminator([])");
    EXPECT_EQ(Environment().Main().CloseScript(), "");
}

// In both tables the first index is the destination and the second the start. The links are 1 to 2
// with length 4 and 2 to 3 with length 5. The 100 from 1 to 3 has no connection behind it, so the
// result is the route through 2, with length 4 + 5 = 9.
TEST_F(VariousBuiltinsTest, DijkstraWritesTheNextHopsAndLengths) {
    TAtom* distances = Make(Model, "Distances");
    TAtom* connections = Make(Model, "Connections");
    Sim->Handler.SetTableSize(*distances, 3, 3);
    Sim->Handler.SetTableSize(*connections, 3, 3);
    distances->Table->SetCell(2, 1, "4");
    distances->Table->SetCell(3, 2, "5");
    distances->Table->SetCell(3, 1, "100");
    connections->Table->SetCell(2, 1, "1");
    connections->Table->SetCell(3, 2, "1");
    // The script passes the connections table as c, which is resolved from the current atom.
    Sim->Handler.CurrentAtom = connections;
    EXPECT_EQ(Number("Dijkstra(a, c)", distances), 0);
    // The next hop from 1 towards 3 is 2; from 2 it is 3 itself. There is no way from 3 back to 1,
    // so that cell stays empty.
    EXPECT_EQ(connections->Table->GetCell(3, 1), "2");
    EXPECT_EQ(distances->Table->GetCell(3, 1), "9");
    EXPECT_EQ(connections->Table->GetCell(3, 2), "3");
    EXPECT_EQ(connections->Table->GetCell(1, 3), "");
    EXPECT_EQ(Number("Dijkstra(a, i)", distances), 0); // i is not set: reported, nothing done
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(VariousBuiltinsTest, SystemServices) {
    const std::string media = Path("sound.wav");
    std::ofstream(media) << "RIFF";
    Expect({
        {"Sleep(1)", 0, ""},
        {"Beep", 0, ""},
        {"Play([" + Path("missing.wav") + "])", 0, ""},
    });
    // Beep may or may not find a system sound, so both outcomes pass. The check also shows that
    // playing a missing file writes no message.
    EXPECT_TRUE(Messages.empty() ||
                Messages == std::vector<std::string>{"The system sound is not available without a display."});
    // Drops the optional line of Beep, so that the exact comparison below sees only what Play
    // writes.
    Messages.clear();
    Run("Play([" + media + "])");
    EXPECT_EQ(Messages, std::vector<std::string>{"The media player is not available without a display."});
}

// Retired functions still compile and give a fixed result. Their arguments are not evaluated: v is
// 0 from SetUp and is still 0 after two calls that contain Set(v, 9). Hardcode writes an ordinary
// message, while MakeDocumentation, ProtectCode and ProtectedCode report errors, listed below in
// the order of the calls.
TEST_F(VariousBuiltinsTest, RetiredEntries) {
    Expect({
        {"Constant(5)", 5, ""},
        {"Hardcode(1)", 0, ""},
        {"MakeDocumentation", 0, ""},
        {"ProtectCode(1, 2)", 0, ""},
        {"ProtectedCode(1)", 0, ""},
        {"_____obsolete1", 0, ""},
        {"_____obsolete61", 0, ""},
        {"OrganiserAdd(Set(v, 9), 2, 3, 4)", 0, ""},
        {"AutoBrackets(Set(v, 9))", 0, ""},
        {"v", 0, ""},
    });
    EXPECT_EQ(Messages, std::vector<std::string>{
                            "You used the function Hardcode: this function is no longer supported"});
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"This function is no longer available",
                                                      "The function ProtectCode is no longer available",
                                                      "The function ProtectedCode is no longer available"}));
}

TEST_F(VariousBuiltinsTest, EveryVariousBuiltinIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    const int ids[] = {10,  37,  40,   120,  155,  169,  218,  266, 267, 371, 424, 486, 487, 488,
                       532, 533, 534,  602,  633,  641,  642,  712, 731, 732, 733, 734, 760, 761,
                       795, 824, 1036, 1042, 1059, 1081, 1083, 125, 142, 306, 316, 392, 402, 666,
                       676, 909, 911,  915,  917,  919,  926,  931, 932, 935, 936};
    for (int id : ids) {
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
        // A result of 0 from rfind at position 0 means that the syntax text begins with the
        // function's name.
        EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind(interpreter.FunctionName(id), 0), 0u) << id;
        EXPECT_NE(GetLangText(kHelpTextBase + id).front(), '[') << id;
    }
}

} // namespace
} // namespace kq
