/*
 * Tests the commands a script can send to a window, and the printing of a bitmap, against a fake
 * environment. The fixture installs that environment, which keeps window placements in a map and
 * records close, focus and print calls. A command acts on a global target that SetPrintTarget
 * selects and that the command clears, so each command needs a new selection. Printing goes
 * through a job that the environment creates, and its calls land in one ordered log.
 */
#include "kernel/documents/window_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/settings/preferences_routines.h"

namespace kq {
namespace {

constexpr TWindowHandle kTracer = 11;
constexpr TWindowHandle kClock = 12;

// One print job's calls, in order.
struct TPrintLog {
    std::vector<std::string> Calls;
    int Copies = 1;
    int AbortAfterDraws = 0; // 0: never
    int Draws = 0;
};

// The job is created and destroyed inside the call under test, so it writes to a log owned by the
// environment, which is still there to be checked afterwards.
class RecordingPrintJob : public PrintJob {
public:
    explicit RecordingPrintJob(TPrintLog& log) : Log_(log) {}
    void SetTitle(const std::string& title) override { Log_.Calls.push_back("title " + title); }
    // The expected draw rectangles below depend on this page of 1000 by 800.
    int PageWidth() const override { return 1000; }
    int PageHeight() const override { return 800; }
    int Copies() const override { return Log_.Copies; }
    // Becomes true once enough draws are logged, which imitates a user who cancels midway through
    // the copies.
    bool Aborted() const override { return Log_.AbortAfterDraws != 0 && Log_.Draws >= Log_.AbortAfterDraws; }
    void Refresh() override { Log_.Calls.push_back("refresh"); }
    void BeginDoc() override { Log_.Calls.push_back("begin"); }
    void NewPage() override { Log_.Calls.push_back("page"); }
    void StretchDraw(int left, int top, int right, int bottom, const TBitmap&) override {
        ++Log_.Draws;
        Log_.Calls.push_back("draw " + std::to_string(left) + "," + std::to_string(top) + "," +
                             std::to_string(right) + "," + std::to_string(bottom));
    }
    void EndDoc() override { Log_.Calls.push_back("end"); }

private:
    TPrintLog& Log_;
};

// Windows by handle, and a printer that records what it is asked to do.
class WindowsAndPrinter : public HeadlessEnvironmentServices {
public:
    // No value stands for a handle that names no window; the commands then answer 0.
    std::optional<TWindowPlacement> TargetPlacement(TWindowHandle window) override {
        auto found = Windows.find(window);
        if (found == Windows.end()) return std::nullopt;
        return found->second;
    }
    void PlaceTarget(TWindowHandle window, const TWindowPlacement& placement) override {
        Windows[window] = placement;
    }
    void CloseTarget(TWindowHandle window) override { Closed.push_back(window); }
    void FocusTarget(TWindowHandle window) override { Focused.push_back(window); }
    // Logged among the print calls, so the test can check that messages are processed before the
    // document begins.
    void ProcessMessages() override { Print.Calls.push_back("messages"); }
    std::unique_ptr<PrintJob> NewPrintJob() override { return std::make_unique<RecordingPrintJob>(Print); }

    std::map<TWindowHandle, TWindowPlacement> Windows;
    std::vector<TWindowHandle> Closed;
    std::vector<TWindowHandle> Focused;
    TPrintLog Print;
};

class WindowCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto services = std::make_unique<WindowsAndPrinter>();
        // The raw pointer is taken before ownership moves to the registry. It stays valid until
        // TearDown installs the previous services again.
        Env = services.get();
        previous_ = InstallEnvironmentServices(std::move(services));
        Env->Windows[kTracer] = {10, 20, 300, 200, kWindowNormal, true, true};
        Env->Windows[kClock] = {5, 6, 142, 48, kWindowNormal, false, false};
    }
    void TearDown() override {
        // The target is global state and would otherwise carry over into the next test.
        SetPrintTarget(0, 0);
        InstallEnvironmentServices(std::move(previous_));
    }

    // Selects the target anew for each command. The result starts at -1, a value that no test
    // expects, so a command that leaves it unwritten is noticed.
    double Command(TWindowHandle window, std::uint8_t flag, int command, double x = 0, double y = 0) {
        SetPrintTarget(window, flag);
        double result = -1;
        WindowCommand(command, x, y, result);
        EXPECT_EQ(gPrintTarget.Control, 0u) << "every command clears the target";
        return result;
    }

    WindowsAndPrinter* Env = nullptr;

private:
    std::unique_ptr<EnvironmentServices> previous_;
};

TEST_F(WindowCommandTest, QueriesReadThePlacement) {
    const std::pair<int, double> cases[] = {
        {kWindowVisible, 1}, {kWindowWidth, 300}, {kWindowHeight, 200}, {kWindowLeft, 10}, {kWindowTop, 20},
    };
    for (const auto& [command, expected] : cases)
        EXPECT_EQ(Command(kTracer, 1, command), expected) << command;
    EXPECT_EQ(Command(kClock, 0, kWindowVisible), 0);
}

// Positions are held within 0 to 1600 and 0 to 1200, sizes within 100 to 1600 and 50 to 1200.
// Values are rounded, not cut off: 50.6 becomes 51.
TEST_F(WindowCommandTest, MoveAndSizeAreClamped) {
    struct Case {
        int Command;
        double X, Y;
        int Left, Top, Width, Height;
    };
    const Case cases[] = {
        {kWindowMove, 100.4, 50.6, 100, 51, 300, 200},
        {kWindowMove, -5, 5000, 0, 1200, 300, 200},
        {kWindowMove, 1700, -1, 1600, 0, 300, 200},
        {kWindowSize, 10, 10, 10, 20, 100, 50},
        {kWindowSize, 2000, 2000, 10, 20, 1600, 1200},
        {kWindowSize, 640.5, 480, 10, 20, 640, 480}, // a tie rounds to the even number
    };
    for (const Case& c : cases) {
        // Each case starts from the same placement, so the fields a command should leave alone can
        // be checked too.
        Env->Windows[kTracer] = {10, 20, 300, 200, kWindowNormal, true, true};
        EXPECT_EQ(Command(kTracer, 1, c.Command, c.X, c.Y), 1);
        const TWindowPlacement& p = Env->Windows[kTracer];
        EXPECT_EQ(p.Left, c.Left);
        EXPECT_EQ(p.Top, c.Top);
        EXPECT_EQ(p.Width, c.Width);
        EXPECT_EQ(p.Height, c.Height);
    }
}

// A command that the target does not support still answers 1; only the unchanged placement shows
// that it was ignored.
TEST_F(WindowCommandTest, StatesChangeOnlyOnResizableTargets) {
    EXPECT_EQ(Command(kTracer, 1, kWindowMaximize), 1);
    EXPECT_EQ(Env->Windows[kTracer].State, kWindowMaximized);
    EXPECT_EQ(Command(kTracer, 1, kWindowMinimize), 1);
    EXPECT_EQ(Env->Windows[kTracer].State, kWindowMinimized);
    EXPECT_EQ(Command(kTracer, 1, kWindowRestore), 1);
    EXPECT_EQ(Env->Windows[kTracer].State, kWindowNormal);

    for (int command : {kWindowMinimize, kWindowMaximize})
        EXPECT_EQ(Command(kClock, 0, command), 1);
    EXPECT_EQ(Command(kClock, 0, kWindowSize, 500, 500), 1); // the clock keeps its size, result still 1
    EXPECT_EQ(Env->Windows[kClock].Width, 142);
    EXPECT_EQ(Env->Windows[kClock].State, kWindowNormal);
    EXPECT_EQ(Command(kClock, 0, kWindowMove, 30, 40), 1); // moving needs no resizable flag
    EXPECT_EQ(Env->Windows[kClock].Left, 30);
}

// Closing the hidden clock answers 1 but does not reach the environment, so only the tracer is in
// Closed. Activating has no such condition and focuses the hidden clock.
TEST_F(WindowCommandTest, CloseOnlyVisibleWindowsAndActivate) {
    EXPECT_EQ(Command(kClock, 0, kWindowClose), 1);
    EXPECT_EQ(Command(kTracer, 1, kWindowClose), 1);
    EXPECT_EQ(Env->Closed, std::vector<TWindowHandle>{kTracer});
    EXPECT_EQ(Command(kClock, 0, kWindowActivate), 1);
    EXPECT_EQ(Env->Focused, std::vector<TWindowHandle>{kClock});
}

TEST_F(WindowCommandTest, WithoutTargetTheResultIsZero) {
    EXPECT_EQ(Command(kClock, 0, kWindowSize, 500, 500), 1);
    double result = -1;
    // Called directly, because the Command helper would select a target again. The command before
    // has cleared it, so the result is 0.
    WindowCommand(kWindowSize, 500, 500, result); // no new selection
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Command(99, 1, kWindowWidth), 0); // a handle that names no window
    EXPECT_EQ(Command(kTracer, 1, 7), 1);       // no command 7: nothing changes
    EXPECT_EQ(Env->Windows[kTracer].Width, 300);
}

// The smaller of the two page ratios scales both sides. For 100 by 50 these are 1000 / 100 = 10
// and 800 / 50 = 16, so 10 gives 1000 by 500. For 50 by 100 they are 20 and 8, so 8 gives 400 by
// 800.
TEST_F(WindowCommandTest, PrintingFitsTheBitmapToThePage) {
    struct Case {
        int Width, Height;
        const char* Draw;
    };
    const Case cases[] = {
        {100, 50, "draw 1,1,1000,500"}, // wide picture: the page's width
        {50, 100, "draw 1,1,400,800"},  // tall picture: the page's height
        {125, 100, "draw 1,1,1000,800"},
    };
    for (const Case& c : cases) {
        // The log belongs to the environment and outlives a job, so it is emptied before each
        // case.
        Env->Print = {};
        PrintBitmapFitted(TBitmap{c.Width, c.Height, {}});
        EXPECT_EQ(Env->Print.Calls, (std::vector<std::string>{"title Korvantile Velastro", "messages",
                                                              "refresh", "begin", c.Draw, "end"}));
    }
}

TEST_F(WindowCommandTest, EveryCopyGetsItsPageUntilTheJobIsAborted) {
    Env->Print.Copies = 3;
    PrintBitmapFitted(TBitmap{10, 10, {}});
    EXPECT_EQ(Env->Print.Draws, 3);
    // New pages come between copies, not after the last: three copies need two.
    EXPECT_EQ(std::count(Env->Print.Calls.begin(), Env->Print.Calls.end(), "page"), 2);

    Env->Print = {};
    Env->Print.Copies = 3;
    Env->Print.AbortAfterDraws = 1;
    PrintBitmapFitted(TBitmap{10, 10, {}});
    EXPECT_EQ(Env->Print.Draws, 1);
    EXPECT_EQ(std::count(Env->Print.Calls.begin(), Env->Print.Calls.end(), "page"), 0);
    // An aborted job must still be ended, even though no further page or draw follows.
    EXPECT_EQ(Env->Print.Calls.back(), "end");

    Env->Print = {};
    PrintBitmapFitted(TBitmap{}); // an empty picture prints nothing
    EXPECT_EQ(Env->Print.Draws, 0);
}

// Uses no fixture, since the fixture's environment would supply a printer. Without installed
// services, the request must end in a trace line and not in a crash.
TEST(WindowCommandHeadlessTest, PrintingSaysItIsNotAvailable) {
    auto previous = InstallEnvironmentServices(nullptr);
    std::vector<std::string> lines;
    TraceSink sink = SetTraceSink([&](const std::string& text, bool) { lines.push_back(text); });
    PrintBitmapFitted(TBitmap{10, 10, {}});
    // The sink refers to the local vector, so the earlier one has to be back before this function
    // returns.
    SetTraceSink(sink);
    InstallEnvironmentServices(std::move(previous));
    EXPECT_EQ(lines, std::vector<std::string>{"Printing is not available without a display."});
}

} // namespace
} // namespace kq
