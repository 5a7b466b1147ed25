/*
 * Runs the application object without real windows to check how a frame rate becomes a frame
 * length, how frames move the simulation on, and how start-up, termination and shutdown follow one
 * another. A base fixture installs a test environment and a trace sink; of the two fixtures built
 * on it, one makes the core directly and the other lets Startup make it. Tests drive the core with
 * script text through gInterpreter and read the outcome from gSimulator, the fake clock and the
 * collected trace lines. Much of this state is global, so the order in which the destructors
 * restore it matters.
 */
#include "kernel/documents/gantt_chart.h"
#include "kernel/simulation/application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/import_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_services.h"
#include "kernel/services/view_types.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/core_startup.h"
#include "kernel/simulation/run_controller.h"
#include "kernel/simulation/simulator.h"
#include "kernel/simulation/timer_event.h"
#include "tests/test_folder.h"

namespace kq {
namespace {

namespace fs = std::filesystem;

// A clock window that is always visible, refreshes every frame, counts its updates and raises the
// exception the test gives it.
class TFakeClock : public HeadlessClock {
public:
    explicit TFakeClock(TUnavailableReporter& reporter) : HeadlessClock(reporter) {}
    bool Visible() const override { return true; }
    // The time is recorded before Raise is called, so a frame that throws is still counted.
    void UpdateClock(double time, double) override {
        Times.push_back(time);
        if (Raise) Raise();
    }
    std::vector<double> Times;
    std::function<void()> Raise;
};

class TTestEnvironment : public HeadlessEnvironmentServices {
public:
    ClockWindow& Clock() override { return FakeClock; }
    // Abort plays the part of the user's answer, and the text is kept so that a test can check
    // what was asked.
    bool InformOrAbort(const std::string& text) override {
        Informations.push_back(text);
        return Abort;
    }
    std::vector<std::string> Informations;
    bool Abort = false;
    // Must stay declared before FakeClock, which is constructed with a reference to it; members
    // are initialised in the order of declaration.
    TUnavailableReporter Reporter;
    TFakeClock FakeClock{Reporter};
};

// A fresh headless environment with a fake clock window, trace lines kept by kind, and a temporary
// folder; the current folder, the preferences and the per-frame script are put back afterwards.
class ApplicationFixture : public ::testing::Test {
protected:
    ApplicationFixture()
        : Folder(TestFolderPath("kq_app_")),
          savedFolder_(fs::current_path()), savedPreferences_(gPreferences) {
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        auto environment = std::make_unique<TTestEnvironment>();
        // The plain pointer is taken before ownership moves to the registry. It stays usable until
        // the destructor installs the saved environment again.
        Environment_ = environment.get();
        savedEnvironment_ = InstallEnvironmentServices(std::move(environment));
        // The sink captures this fixture, so it has to be replaced before Errors and Messages are
        // destroyed.
        savedSink_ = SetTraceSink([this](const std::string& text, bool isError) {
            (isError ? Errors : Messages).push_back(text);
        });
    }
    ~ApplicationFixture() override {
        // Startup moves the process into a folder below Folder, so the old current folder is
        // restored before Folder is removed at the end.
        fs::current_path(savedFolder_);
        SetTraceSink(savedSink_);
        InstallEnvironmentServices(std::move(savedEnvironment_));
        gPreferences = savedPreferences_;
        fs::remove_all(Folder);
    }

    static void WriteFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Needs a core, because gInterpreter is null without one. The numeric result is returned and
    // the text result is dropped.
    static long double Number(const std::string& script) {
        std::string text;
        return gInterpreter->ExecuteCommand(script, text);
    }

    fs::path Folder;
    TTestEnvironment* Environment_ = nullptr;
    std::vector<std::string> Errors;
    std::vector<std::string> Messages;

private:
    fs::path savedFolder_;
    TPreferences savedPreferences_;
    std::unique_ptr<EnvironmentServices> savedEnvironment_;
    TraceSink savedSink_;
};

// --- Frame rate ---------------------------------------------------------------------------------

TEST(ApplicationFrameRate, FramesPerSecondSetTheFrameLengths) {
    TKQApplication application;
    EXPECT_EQ(application.FramesPerSecond(), 35);
    // 1000 / 35 is 28.57 and is cut to 28 whole milliseconds, while the tick length keeps the
    // finer value of 28,571,428 nanoseconds.
    EXPECT_EQ(application.FrameMs(), 28);
    EXPECT_EQ(application.FrameTicks(), std::chrono::nanoseconds(1'000'000'000 / 35));

    struct TCase {
        int Requested, Kept, FrameMs;
    };
    // Requests below 1 are raised to 1, which also keeps the division defined. At 2000 frames per
    // second the millisecond length is cut to 0, but the tick length is still 500,000 nanoseconds.
    for (const TCase& c : {TCase{100, 100, 10}, TCase{3, 3, 333}, TCase{1, 1, 1000}, TCase{0, 1, 1000},
                           TCase{-7, 1, 1000}, TCase{2000, 2000, 0}}) {
        application.SetFramesPerSecond(c.Requested);
        EXPECT_EQ(application.FramesPerSecond(), c.Kept) << c.Requested;
        EXPECT_EQ(application.FrameMs(), c.FrameMs) << c.Requested;
        EXPECT_EQ(application.FrameTicks(), std::chrono::nanoseconds(1'000'000'000 / c.Kept)) << c.Requested;
    }
}

// --- Frames -------------------------------------------------------------------------------------

// The core as start-up makes it, with a model atom, for frames run one at a time.
class ApplicationFrameTest : public ApplicationFixture {
protected:
    ApplicationFrameTest() {
        // The base constructor has already installed the test environment, so the core is built on
        // top of it.
        InitializeCore(InitFunctionTable, Folder.string());
        Number("CreateModel");
    }
    ~ApplicationFrameTest() override {
        // The timer event is global and is set through the interpreter, so it has to be reset
        // before FinalizeCore; left in place, it could reach into the next test.
        gTimerEvent.Set(*gInterpreter, "", 0);
        FinalizeCore();
    }

    TKQApplication Application;
};

TEST_F(ApplicationFrameTest, SpeedOneAdvancesOneFrameOfTimeUpToTheStopTime) {
    Number("Do(Set(StopTime, 0.1), Run)");
    ASSERT_TRUE(gSimulator->Running);
    // At 35 frames per second a step is 0.028. The fourth step would reach 0.112, so it is cut to
    // the stop time of 0.1 and ends the run.
    const std::vector<double> expected{0.028, 0.056, 0.084, 0.1};
    for (double time : expected) {
        Application.RunFrame();
        EXPECT_DOUBLE_EQ(gSimulator->Time, time);
        EXPECT_EQ(gSimulator->Running, time < 0.1) << "the frame reaching the stop time ends the run";
    }
    // The run control shows the finished run at once, not at its next command.
    const auto& run = dynamic_cast<const TRunController&>(Environment().Run());
    EXPECT_FALSE(run.RunButtonDown());
    EXPECT_EQ(run.StatusLine(), GetLangText(4118));
    // One more frame after the end must leave the time where it is.
    Application.RunFrame();
    EXPECT_DOUBLE_EQ(gSimulator->Time, 0.1);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(ApplicationFrameTest, SpeedScalesTheStepAndAStoppedRunStandsStill) {
    Environment().Run().SetSpeedSlider(10);
    // The factor is read back from the run control, so the test does not depend on how slider
    // positions translate into speeds.
    const double speed = Environment().Run().SpeedFactor();
    Application.RunFrame();
    // The speed is already set, but without Run a frame adds no time.
    EXPECT_EQ(gSimulator->Time, 0) << "not running";
    Number("Run");
    Application.RunFrame();
    EXPECT_DOUBLE_EQ(gSimulator->Time, 0.028 * speed);
}

TEST_F(ApplicationFrameTest, SynchronisedRunNeverFallsBehindTheClock) {
    // Starting from 100 matters: a synchronised run that took its time from zero would show a
    // value below 100 in the frames that follow.
    Number("FastRun(100, 60, 1)");
    ASSERT_EQ(gSimulator->Time, 100);
    Environment().Run().SetSynchro(true, 1);
    Number("Run");
    for (int frame = 0; frame < 3; ++frame) {
        Application.RunFrame();
        EXPECT_GE(gSimulator->Time, 100);
    }
    EXPECT_TRUE(gSimulator->Running);
}

TEST_F(ApplicationFrameTest, TimerEventRunsForItsCountOfFrames) {
    struct TCase {
        int Count, Runs;
    };
    // Counts of 0 and -3 still give one run. Five frames are more than the largest count, so an
    // event that failed to stop would show as n = 5.
    for (const TCase& c : {TCase{0, 1}, TCase{-3, 1}, TCase{1, 1}, TCase{3, 3}}) {
        // Gives n the value 0 again for each case; otherwise the counts would add up from one case
        // to the next.
        Number("Dim([n], vbValue, 0)");
        gTimerEvent.Set(*gInterpreter, "Inc(n)", c.Count);
        for (int frame = 0; frame < 5; ++frame)
            Application.RunFrame();
        EXPECT_EQ(Number("n"), c.Runs) << c.Count;
        EXPECT_FALSE(gTimerEvent.Installed()) << c.Count;
    }
}

TEST_F(ApplicationFrameTest, ClockWindowShowsTheSimulatedTime) {
    // No Run follows, so the time rests at 7 and both frames report the same value: the clock is
    // updated even while the simulation stands still.
    Number("FastRun(7, 60, 1)");
    Application.RunFrame();
    Application.RunFrame();
    EXPECT_EQ(Environment_->FakeClock.Times, (std::vector<double>{7, 7}));
}

// The loop goes on after a frame's exception; the kind of running code is put back.
TEST_F(ApplicationFrameTest, ExceptionInAFrameDoesNotEndTheLoop) {
    struct TCase {
        std::function<void()> Raise;
        std::string Error;
    };
    // The three kinds are reported differently: E2DException with a prefix and its class name, a
    // standard exception with its own text, and EDebugger with no trace line.
    const TCase cases[] = {
        {[] { throw E2DException("no surface"); }, "AnimEnigne Exception: E2DException. no surface"},
        {[] { throw std::runtime_error("disk full"); }, "disk full"},
        {[] { throw EDebugger(0); }, ""},
    };
    // A frame length of one millisecond keeps the time spent in the loop short.
    Application.SetFramesPerSecond(1000);
    for (const TCase& c : cases) {
        Environment_->FakeClock.Times.clear();
        Environment_->FakeClock.Raise = c.Raise;
        Errors.clear();
        gInterpreter->CodeKind = kCodeCommands;
        int events = 0;
        // The callback ends the loop on its fourth call, before a fourth frame, so three frames
        // run and three clock updates are expected although each of them threw.
        Application.MainLoop([&events] { return ++events == 4; });
        EXPECT_EQ(Environment_->FakeClock.Times.size(), 3u) << c.Error;
        EXPECT_EQ(gInterpreter->CodeKind, kCodeCommands) << c.Error;
        EXPECT_FALSE(Application.InMainLoop());
        if (c.Error.empty()) {
            EXPECT_TRUE(Errors.empty());
        } else {
            // Stops the test here if the count is wrong, since the next line reads the first
            // entry.
            ASSERT_EQ(Errors.size(), 3u) << c.Error;
            EXPECT_NE(Errors[0].find(c.Error), std::string::npos) << Errors[0];
        }
    }
}

TEST_F(ApplicationFrameTest, TerminateRequestEndsTheLoop) {
    Application.SetFramesPerSecond(1000);
    int hookCalls = 0;
    // The hook refers to a local variable, so the previous one must be put back before this test
    // returns.
    const auto previous = SetTerminateHook([&hookCalls] { ++hookCalls; });
    int events = 0;
    // With a count of 5 the event could run in later frames too, so a single pass through the loop
    // shows that the request ended it and not the count.
    gTimerEvent.Set(*gInterpreter, "Exit", 5);
    Application.MainLoop([&events] {
        ++events;
        // The callback does not ask the loop to stop, which leaves the terminate request as the
        // way out.
        return false;
    });
    SetTerminateHook(previous);
    EXPECT_EQ(events, 1) << "the frame that ran Exit was the last";
    EXPECT_TRUE(TerminateRequested());
    EXPECT_EQ(hookCalls, 1);
}

// --- Start-up -----------------------------------------------------------------------------------

TEST(ApplicationFirstScript, ChoiceOfTheFile) {
    struct TCase {
        std::string Argument, File;
    };
    // An empty argument selects the script named after the program, in the program folder. The two
    // arguments containing "Embedding" select KQ.APP there, whereas lower-case "embedding" is
    // taken as a file name; other names pass through unchanged.
    for (const TCase& c : {TCase{"", "/prog/kq.app"}, TCase{"line.mod", "line.mod"},
                           TCase{"/models/a b.app", "/models/a b.app"}, TCase{"-Embedding", "/prog/KQ.APP"},
                           TCase{"xEmbeddingy", "/prog/KQ.APP"}, TCase{"embedding", "embedding"}})
        EXPECT_EQ(FirstScriptFile(c.Argument, "/prog/", "/opt/kq/bin/kq"), c.File) << c.Argument;
    // Started through PATH, or by a relative name from another folder: still the program's own.
    for (const char* name : {"kq", "../bin/kq", "./kq"})
        EXPECT_EQ(FirstScriptFile("", "/prog/", name), "/prog/kq.app") << name;
}

// Start-up from a start folder, with the program in its own folder and the work folder given.
class ApplicationStartupTest : public ApplicationFixture {
protected:
    ApplicationStartupTest() {
        fs::create_directories(StartFolder);
        fs::create_directories(ProgramFolder);
        fs::current_path(StartFolder);
        WriteFile(StartFolder / kIdleScript, "");
    }
    ~ApplicationStartupTest() override {
        // The application object in a test body is already gone by now and has freed its core, so
        // gInterpreter may be null.
        if (gInterpreter != nullptr) gTimerEvent.Set(*gInterpreter, "", 0);
    }

    // The work folder is passed as a relative name, so Startup has to complete it from the folder
    // the process started in, before it moves to the program folder.
    bool Start(TKQApplication& application, const std::string& argument) {
        return application.Startup({argument, "work", ProgramFolder.string() + "/"}, InitFunctionTable);
    }

    // A first script that does nothing.
    static constexpr const char* kIdleScript = "idle.app";
    // Initialised after the base class and before the constructor body, so Folder is ready here
    // and both paths are ready there.
    fs::path StartFolder = Folder / "start";
    fs::path ProgramFolder = Folder / "program";
};

TEST_F(ApplicationStartupTest, FirstScriptRunsByItsFileName) {
    struct TCase {
        std::string Argument;
        fs::path File;
    };
    // A name that would end a text constant and start a statement of its own if it were spliced into
    // script text.
    const std::string oddName = "odd]),Dim([spliced],vbValue,1),ExecFile([x.app";
    const TCase cases[] = {
        {oddName, StartFolder / oddName},
        {"sub/line.app", StartFolder / "sub/line.app"},
        {"./line.app", StartFolder / "line.app"},
        {"/Embedding", ProgramFolder / "KQ.APP"},
    };
    // Files of the same names in the program folder, which a relative name does not mean.
    for (const char* name : {"sub/line.app", "line.app"})
        WriteFile(ProgramFolder / name, "Dim([decoy], vbValue, 1);\n");
    for (const TCase& c : cases) {
        WriteFile(c.File, "Dim([ran], vbValue, 1);\nInc(ran);\n");
        // Local to the loop, so its core is freed at the end of the pass and variables from one
        // case cannot satisfy the checks of the next.
        TKQApplication application;
        ASSERT_TRUE(Start(application, c.Argument)) << c.Argument;
        EXPECT_TRUE(application.StartupDone());
        // The script declares ran as 1 and then adds 1, so 2 shows that both of its statements
        // ran.
        EXPECT_EQ(Number("ran"), 2) << c.Argument;
        EXPECT_EQ(gInterpreter->FindVariable("spliced"), nullptr);
        EXPECT_EQ(gInterpreter->FindVariable("decoy"), nullptr) << c.Argument;
        EXPECT_EQ(fs::current_path(), ProgramFolder) << "the program runs in its own folder";
        EXPECT_EQ(gPreferences.WorkDirectory, (StartFolder / "work").string() + "/");
        EXPECT_TRUE(Errors.empty()) << Errors.front();
        fs::remove(c.File);
        // Startup left the process in the program folder, and the next relative argument must
        // again be resolved from the start folder.
        fs::current_path(StartFolder);
    }
    EXPECT_EQ(gInterpreter, nullptr) << "the application object frees the core it made";
}

TEST_F(ApplicationStartupTest, StartupBuildsTheServices) {
    TKQApplication application;
    ASSERT_TRUE(Start(application, kIdleScript));
    EXPECT_EQ(Environment().ApplicationTitle(), "Korvantile Velastro 6");
    const TLayerTable& layers = Views().Layers();
    ASSERT_EQ(layers.Layers().size(), 1u);
    EXPECT_EQ(layers.Layers()[0].Name, "Main");
    EXPECT_EQ(layers.Layers()[0].Id, 1);
    EXPECT_EQ(layers.CurrentLayer, 1);
    EXPECT_EQ(Importers().DxfLibraryFileName(), ProgramFolder.string() + "/libKelvacad.so");
    EXPECT_EQ(dynamic_cast<TGanttChart&>(Environment().Gantt()).Title, "Gantt Chart")
        << "the windows are made after the language texts are loaded";
    ASSERT_NE(gSimulator, nullptr);
    EXPECT_TRUE(gSimulator->Idle);
    EXPECT_FALSE(TerminateRequested());
    EXPECT_TRUE(Errors.empty());
}

TEST_F(ApplicationStartupTest, AFirstScriptThatCannotBeOpenedEndsStartupAndSaysWhich) {
    fs::create_directories(StartFolder / "folder.app");
    // "--help" is treated as a file name like the others, and folder.app exists but is a
    // directory, which must also count as a file that cannot be opened.
    for (const std::string name : {"missing.app", "--help", "folder.app"}) {
        TKQApplication application;
        // GetCapturedStderr ends the capture, so each start needs its own CaptureStderr call
        // before it.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Start(application, name)) << name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Can not open file \"" + (StartFolder / name).string() + "\"\n");
        fs::current_path(StartFolder);
    }
    TKQApplication application;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Start(application, "")) << "the program folder holds no script of the program's name";
    // Checks for the folder alone and leaves open which script name is reported.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(ProgramFolder.string() + "/"), std::string::npos);
}

TEST_F(ApplicationStartupTest, ExitInTheFirstScriptEndsTheProgram) {
    WriteFile(StartFolder / "quit.app", "Exit;\n");
    TKQApplication application;
    // Startup still returns true: the script was found and run, and the end of the program shows
    // in TerminateRequested instead.
    ASSERT_TRUE(Start(application, "quit.app"));
    EXPECT_TRUE(TerminateRequested());
    EXPECT_FALSE(application.StartupDone()) << "Exit shut the program down";
    int events = 0;
    // The callback would stop the loop on its first call, so a loop that overlooked the request
    // fails the check below and does not hang.
    application.MainLoop([&events] { return ++events > 0; });
    EXPECT_EQ(events, 0) << "no frame runs";
}

TEST_F(ApplicationStartupTest, ShutdownReleasesWhatStartupMade) {
    TKQApplication application;
    ASSERT_TRUE(Start(application, kIdleScript));
    // The view services belong to the registry and not to the application object, so this
    // reference can still be used after Shutdown.
    ViewServices& views = Views();
    ASSERT_NE(views.TextureFonts(), nullptr);
    ASSERT_NE(views.SoundSystem(), nullptr);
    views.Materials().AddMaterial("steel", TMaterialSettings{});
    ASSERT_EQ(views.Materials().Count(), 1);

    application.Shutdown();
    EXPECT_FALSE(application.StartupDone());
    EXPECT_TRUE(TerminateRequested());
    EXPECT_EQ(views.TextureFonts(), nullptr);
    EXPECT_EQ(views.SoundSystem(), nullptr);
    EXPECT_EQ(views.Materials().Count(), 0) << "the lists stay, empty";
    EXPECT_NE(gInterpreter, nullptr) << "the core goes with the application object";
    application.Shutdown(); // a second call finds nothing to free
    EXPECT_TRUE(Errors.empty());
}

// Exit from an atom's draw code: the view's frame ends first, with the services it draws with; the
// frame loop then frees them and tells the host.
TEST_F(ApplicationStartupTest, ExitWhileAViewDrawsFreesTheServicesAfterTheFrame) {
    TKQApplication application;
    ASSERT_TRUE(Start(application, kIdleScript));
    int hookCalls = 0;
    const auto previous = SetTerminateHook([&hookCalls] { ++hookCalls; });
    // Stands in for a view in the middle of drawing. While the count is above zero, Exit records
    // the request but leaves the services alone.
    Views().Engines().FramesDrawing = 1;
    std::string text;
    gInterpreter->ExecuteCommand("Exit", text);
    EXPECT_TRUE(TerminateRequested());
    EXPECT_TRUE(application.StartupDone()) << "the frame still draws with the services";
    EXPECT_NE(Views().TextureFonts(), nullptr);
    EXPECT_EQ(hookCalls, 0) << "the host hears of it once the services are gone";
    // Ending the frame frees nothing by itself; the pending shutdown is carried out by the
    // MainLoop call below, which does so without running a frame.
    Views().Engines().FramesDrawing = 0;
    int events = 0;
    application.MainLoop([&events] { return ++events > 0; });
    EXPECT_EQ(events, 0) << "no frame runs";
    EXPECT_FALSE(application.StartupDone());
    EXPECT_EQ(Views().TextureFonts(), nullptr);
    EXPECT_EQ(hookCalls, 1);
    SetTerminateHook(previous);
}

// The script that ends the program goes on to its end and still finds its lists.
TEST_F(ApplicationStartupTest, ScriptGoesOnAfterEndingTheProgram) {
    WriteFile(StartFolder / "quit.app",
              "Exit;\nDim([steel], vbValue, RegisterMaterial([steel], 255, 255, 255, 0, 1, 0, 0, 0));\n");
    TKQApplication application;
    ASSERT_TRUE(Start(application, "quit.app"));
    EXPECT_FALSE(application.StartupDone());
    EXPECT_EQ(Number("steel"), 1) << "the emptied list takes the new material";
}

// A screen of few colours: the warning offers to abort, and aborting ends the program once it runs.
class LowColourViews : public HeadlessViewServices {
public:
    int GetScreenBitsPerPixel() override { return 8; }
};

TEST_F(ApplicationStartupTest, LowColourDepthWarnsAndMayAbort) {
    // Installed before Start, because the colour depth is examined during start-up. The real
    // services are kept and put back at the end.
    auto saved = InstallViewServices(std::make_unique<LowColourViews>());
    for (const bool abort : {false, true}) {
        Environment_->Abort = abort;
        Environment_->Informations.clear();
        TKQApplication application;
        ASSERT_TRUE(Start(application, kIdleScript));
        ASSERT_EQ(Environment_->Informations.size(), 1u);
        // Compares the beginning of the message with the language text, so the message may carry
        // further text after it.
        EXPECT_EQ(Environment_->Informations[0].substr(0, GetLangText(3521).size()), GetLangText(3521));
        // Start succeeds with either answer; choosing to abort shows up as a terminate request.
        EXPECT_EQ(TerminateRequested(), abort);
        fs::current_path(StartFolder);
    }
    InstallViewServices(std::move(saved));
}

} // namespace
} // namespace kq
