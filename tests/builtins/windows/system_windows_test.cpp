/*
 * Runs short scripts of the window, progress, dialog and print built-ins and checks what they ask
 * of the environment. The fixture installs a test environment that answers from its fields and
 * notes calls in a list; a test sets the answers, runs a script, then reads the script's result,
 * the list or the stored placements. A selector such as Clock leaves its window in the global
 * gPrintTarget, where the command around it finds the window. That target outlives a script, so
 * the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "builtins/graphs.h"
#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences_routines.h"
#include "kernel/atoms/atom_references.h"
#include "tests/builtins/model_tree_fixture.h"

namespace kq {
namespace {

// Windows with handles 1 + their number; each window keeps its placement, and every call is noted.
class WindowedEnvironment : public HeadlessEnvironmentServices {
public:
    // The added 1 keeps an enumerator of value 0 off handle 0, which means no selected window in
    // gPrintTarget.Control.
    TWindowHandle SystemWindowHandle(TSystemWindow window) override {
        return static_cast<TWindowHandle>(window) + 1;
    }
    // Graph handles start well above the small system handles; graph 0 gives 1000, the value the
    // selector table expects.
    TWindowHandle GraphWindowHandle(int graph) override { return 1000 + static_cast<TWindowHandle>(graph); }
    // Looking up an unknown window adds an entry with default values, so a window counts as
    // present before anything has placed it. Visible is forced on at each query, whatever was
    // stored.
    std::optional<TWindowPlacement> TargetPlacement(TWindowHandle window) override {
        TWindowPlacement& placement = Placements[window];
        placement.Visible = true;
        return placement;
    }
    // Replaces the whole placement and adds nothing to Calls; tests read Placements to see the
    // effect.
    void PlaceTarget(TWindowHandle window, const TWindowPlacement& placement) override {
        Placements[window] = placement;
    }
    void CloseTarget(TWindowHandle window) override { Calls.push_back("close " + std::to_string(window)); }
    // Notes the enumerator's own number, whereas close and print note the handle, which is one
    // higher for system windows.
    void SetSystemWindowShown(TSystemWindow window, bool shown) override {
        Calls.push_back((shown ? "show " : "hide ") + std::to_string(static_cast<int>(window)));
    }
    // The state is kept besides the note because ProgressWindowExists answers from it.
    void SetProgressWindow(bool on) override {
        Progress = on;
        Calls.push_back(on ? "progress on" : "progress off");
    }
    bool ProgressWindowExists() const override { return Progress; }
    void SetStatusProgressMax(int maximum) override { Calls.push_back("max " + std::to_string(maximum)); }
    void SetStatusProgress(int position) override { Calls.push_back("position " + std::to_string(position)); }
    void SetStatusLine(const std::string& text) override { Calls.push_back("line " + text); }
    // With Chosen null the preselected atom comes back, which is how a test plays a cancelled
    // dialog. A missing preselection is noted as "-", and the channel part is added only for a
    // mode other than 0.
    TAtom* SelectAtom(TAtom* root, TAtom* preselected, int& choice, const std::string& info,
                      int channelMode) override {
        Calls.push_back("select " + root->Name + " " + (preselected ? preselected->Name : "-") + " " + info +
                        (channelMode != 0 ? " channels " + std::to_string(channelMode) : ""));
        choice = Choice;
        return Chosen != nullptr ? Chosen : preselected;
    }
    std::string ExecuteOpenDialog(const std::string& name, const std::string& filter, bool multi,
                                  bool picture) override {
        Calls.push_back("open " + name + " " + filter + (multi ? " multi" : "") + (picture ? " picture" : ""));
        return FileAnswer;
    }
    // A negative ColorAnswer plays a cancelled dialog and leaves the colour as the caller passed
    // it; 0 is a real answer.
    bool ExecuteColorDialog(std::int32_t& color) override {
        if (ColorAnswer < 0) return false;
        color = ColorAnswer;
        return true;
    }
    void ShowInformation(const std::string& text) override { Calls.push_back("info " + text); }
    // Adds no note, so a declined print can be recognised by an empty call list.
    bool ExecutePrintDialog() override { return PrintConfirmed; }
    bool PrintWindow(TWindowHandle window) override {
        Calls.push_back("print " + std::to_string(window));
        return true;
    }

    std::map<TWindowHandle, TWindowPlacement> Placements;
    std::vector<std::string> Calls;
    bool Progress = false;
    int Choice = 0;
    TAtom* Chosen = nullptr;
    std::string FileAnswer;
    std::int32_t ColorAnswer = -1;
    bool PrintConfirmed = true;
};

class SystemWindowsTest : public ModelTreeScriptTest {
protected:
    void SetUp() override {
        ModelTreeScriptTest::SetUp();
        auto environment = std::make_unique<WindowedEnvironment>();
        // The plain pointer has to be taken before the move on the next line empties the
        // unique_ptr. Ownership goes with the move; Env only borrows.
        Env = environment.get();
        InstallEnvironmentServices(std::move(environment));
        SetPrintTarget(0, 0);
        ResetGraphBuiltins(); // "Graph" selects the window of the current graph, 0 here
    }
    void TearDown() override {
        SetPrintTarget(0, 0);
        // Env must not be used from here on, as the environment it points to has been replaced.
        InstallEnvironmentServices(nullptr);
        ModelTreeScriptTest::TearDown();
    }
    // Has to follow the same rule as SystemWindowHandle above, or the expected handles no longer
    // match.
    static constexpr TWindowHandle HandleOf(TSystemWindow window) { return static_cast<TWindowHandle>(window) + 1; }
    WindowedEnvironment* Env = nullptr;
};

TEST_F(SystemWindowsTest, SelectorsChooseTheirWindowWithItsResizableFlag) {
    const struct {
        const char* Script;
        TWindowHandle Window;
        int Flag;
    } cases[] = {
        {"Application", HandleOf(TSystemWindow::Main), 1},
        {"Clock", HandleOf(TSystemWindow::Clock), 0},
        {"Tracer", HandleOf(TSystemWindow::Tracer), 1},
        {"ErrorTracer", HandleOf(TSystemWindow::ErrorTracer), 1},
        {"RunControl", HandleOf(TSystemWindow::RunControl), 0},
        {"Watches", HandleOf(TSystemWindow::Watches), 0},
        {"ProgressBarWindow", HandleOf(TSystemWindow::Progress), 1},
        {"Graph", 1000, 1},
    };
    for (const auto& c : cases) {
        // Clears the previous case's window, so a selector that sets nothing cannot pass on an old
        // value.
        SetPrintTarget(0, 0);
        EXPECT_EQ(Run(c.Script).Number, 0) << c.Script;
        EXPECT_EQ(gPrintTarget.Control, c.Window) << c.Script;
        EXPECT_EQ(gPrintTarget.Flag, c.Flag) << c.Script;
    }
    SetPrintTarget(0, 0);
    // IconBrowser is accepted as a script but selects no window, so the target stays at 0.
    Run("IconBrowser");
    EXPECT_EQ(gPrintTarget.Control, 0u);
}

TEST_F(SystemWindowsTest, WindowCommandsActOnTheSelectedWindowOnce) {
    // The command reports 1 although the clock's flag of 0 keeps its size from changing.
    EXPECT_EQ(Run("Size(Clock, 500, 500)").Number, 1);
    EXPECT_EQ(Env->Placements[HandleOf(TSystemWindow::Clock)].Width, 0) << "the clock is not resizable";
    // A size below the minimum is raised: 50 by 20 becomes 100 by 50.
    EXPECT_EQ(Run("Size(Tracer, 50, 20)").Number, 1);
    EXPECT_EQ(Env->Placements[HandleOf(TSystemWindow::Tracer)].Width, 100);
    EXPECT_EQ(Env->Placements[HandleOf(TSystemWindow::Tracer)].Height, 50);
    // Positions are limited as well: -10 becomes 0 and 5000 becomes 1200.
    EXPECT_EQ(Run("Move(Application, -10, 5000)").Number, 1);
    EXPECT_EQ(Env->Placements[HandleOf(TSystemWindow::Main)].Left, 0);
    EXPECT_EQ(Env->Placements[HandleOf(TSystemWindow::Main)].Top, 1200);
    EXPECT_EQ(Run("WindowLeft(Application)").Number, 0);
    EXPECT_EQ(Run("WindowTop(Application)").Number, 1200);
    EXPECT_EQ(Run("WindowWidth(IconBrowser)").Number, 0);
    Run("Application");
    // The environment reports any window as visible, so the 0 of the next command can only come
    // from a missing target: this command has used up the selection.
    EXPECT_EQ(Run("WindowVisible(Application)").Number, 1);
    EXPECT_EQ(Run("WindowVisible(1)").Number, 0) << "the second command has no selected window";
}

TEST_F(SystemWindowsTest, DisplayBuiltinsShowAndHideTheirWindows) {
    Run("DisplayWatches(1)");
    Run("DisplayWatches(0)");
    // The argument 2 hides the window, so a nonzero value is not enough to show it; the next call
    // shows its window with no argument at all.
    Run("DisplayAppVar(2)");
    Run("DisplayRunControl");
    const std::vector<std::string> expected{
        "show " + std::to_string(static_cast<int>(TSystemWindow::Watches)),
        "hide " + std::to_string(static_cast<int>(TSystemWindow::Watches)),
        "hide " + std::to_string(static_cast<int>(TSystemWindow::ApplicationVariables)),
        "show " + std::to_string(static_cast<int>(TSystemWindow::RunControl)),
    };
    EXPECT_EQ(Env->Calls, expected);
}

TEST_F(SystemWindowsTest, ProgressBarSetsWhatItIsGivenAndOffIgnoresTheRest) {
    Run("ProgressBar(1, 10, 4, [Busy])");
    // The maximum of 10 is given here too, yet switching off must leave just "progress off" in the
    // list.
    Run("ProgressBar(0, 10)");
    EXPECT_EQ(Env->Calls,
              (std::vector<std::string>{"progress on", "max 10", "position 4", "line Busy", "progress off"}));
    Env->Calls.clear();
    Run("ProgressBarForOpen(1, [c:\\models\\plant.mod])");
    EXPECT_TRUE(gProgressBarForOpen);
    Run("ProgressBarForOpen(0)");
    EXPECT_FALSE(gProgressBarForOpen);
    // The compiler advances the bar while the flag is on; only the window and its line count here.
    std::erase_if(Env->Calls, [](const std::string& call) { return call.rfind("position", 0) == 0; });
    // The wording is fetched by its number, so the expectation holds whichever language is loaded.
    // Of the path, only plant.mod appears in the line.
    const std::string reading = GetLangText(9904);
    EXPECT_EQ(Env->Calls, (std::vector<std::string>{"progress on", "line " + reading + "...",
                                                    "line " + reading + " plant.mod...", "progress off"}));
}

TEST_F(SystemWindowsTest, SelectAtomHandsOverPreselectionInfoAndChannelMode) {
    Env->Choice = 2;
    Env->Chosen = P2;
    const TScriptResult result = Run("SelectAtom(" + Ref(Queue) + ", " + Ref(P1) + ", [Pick], 1)");
    EXPECT_EQ(result.Number, 2);
    EXPECT_EQ(Env->Calls.back(), "select Queue P1 Pick channels 1");
    // 258 is 256 + 2, so its lowest byte is 2 and that is the mode the dialog receives.
    Run("SelectAtom(" + Ref(Queue) + ", " + Ref(P1) + ", [Pick], 258)");
    EXPECT_EQ(Env->Calls.back(), "select Queue P1 Pick channels 2") << "the lowest byte: the output channels";
    // The script's result is the choice number; the atom itself is read back through a.
    EXPECT_EQ(Run("a").Number, AtomValue(P2));
    Env->Chosen = nullptr;
    Env->Choice = 0;
    Run("SelectAtom(" + Ref(Queue) + ", " + Ref(P3) + ", [Pick])");
    EXPECT_EQ(Run("a").Number, AtomValue(P3)) << "a cancelled choice keeps the preselected atom";
}

TEST_F(SystemWindowsTest, FileAndColourDialogsGiveTheChoiceOrTheDefault) {
    // FileAnswer is still empty, which gives 0; the two trailing ones turn on multi and picture.
    EXPECT_EQ(Run("GetFileOpen([a.txt], [Text|*.txt], 1, 1)").Number, 0);
    EXPECT_EQ(Env->Calls.back(), "open a.txt Text|*.txt multi picture");
    // The list of names must reach the script unchanged, including the bar at its end.
    Env->FileAnswer = "/x/a.txt|/x/b.txt|";
    const TScriptResult chosen = Run("GetFileOpen([a.txt])");
    EXPECT_EQ(chosen.Number, 1);
    EXPECT_EQ(chosen.Text, "/x/a.txt|/x/b.txt|");
    EXPECT_EQ(Run("SelectColor(255)").Number, 255);
    Env->ColorAnswer = 65280;
    EXPECT_EQ(Run("SelectColor(255)").Number, 65280);
}

TEST_F(SystemWindowsTest, PrintNeedsATargetAndAConfirmedDialog) {
    // A plain number selects no window, so the user gets a message instead of a print.
    EXPECT_EQ(Run("Print(1)").Number, 0);
    EXPECT_EQ(Env->Calls.back(), "info Nothing to print");
    EXPECT_EQ(Run("Print(Clock)").Number, 1);
    EXPECT_EQ(Env->Calls.back(), "print " + std::to_string(HandleOf(TSystemWindow::Clock)));
    Env->PrintConfirmed = false;
    // Without clearing, the notes of the earlier prints would hide whether the declined one did
    // anything.
    Env->Calls.clear();
    EXPECT_EQ(Run("Print(Clock)").Number, 0);
    EXPECT_TRUE(Env->Calls.empty());
}

TEST_F(SystemWindowsTest, DisplayLayersWithoutADisplayGivesNoLayer) {
    EXPECT_EQ(Run("DisplayLayers(2)").Number, 0);
}

} // namespace
} // namespace kq
