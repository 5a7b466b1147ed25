#include "kernel/simulation/application.h"

#include "kernel/simulation/preferences_changes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <typeinfo>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/base/loaded_libraries.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/files/binary_filer.h"
#include "kernel/script/callin.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/services/import_services.h"
#include "kernel/services/link_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/paths.h"
#include "kernel/settings/preferences.h"
#include "kernel/settings/preferences_store.h"
#include "kernel/simulation/core_startup.h"
#include "kernel/simulation/program_end_check.h"
#include "kernel/simulation/simulator.h"
#include "kernel/simulation/table_window.h"
#include "kernel/simulation/timer_event.h"

namespace kq {

TKQApplication* gKQApplication = nullptr;

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultFramesPerSecond = 35;
constexpr int kLowColourDepth = 16;
constexpr int kColourWarningTexts[] = {3521, 3522, 3523, 3524, 3525};
constexpr std::uint8_t kMainLayerFlags = 5;

bool gTerminateRequested = false;

std::function<void()>& TerminateHook() {
    static std::function<void()> hook;
    return hook;
}

// The class name of an exception object as the program spells it, without its namespace.
std::string ExceptionClassName(const std::exception& error) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status),
                                                std::free);
    std::string text = status == 0 && name ? name.get() : typeid(error).name();
    const std::string::size_type colons = text.rfind("::");
    return colons == std::string::npos ? text : text.substr(colons + 2);
}

// The program runs in its own folder; the folder it was started in is kept so that file names
// given on the command line keep meaning what the user meant. A shell hands over names relative to
// the folder it is in: read against the program's folder, "./model.app" would run another file of
// that name there, or none, and a work folder "work" would put the history beside the program.
std::string EnterProgramFolder(const std::string& programFolder) {
    std::error_code error;
    const std::string startFolder = fs::current_path(error).string();
    if (!programFolder.empty()) fs::current_path(programFolder, error);
    return startFolder;
}

// True when the script reader can open File (found as ExecuteFile finds it).
bool CanOpenScriptFile(const std::string& file) {
    TKQReader reader;
    try {
        reader.OpenFile(ResolvePath(file));
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}

// True when the modeller chose to abort.
bool WarnOfLowColourDepth() {
    if (Views().GetScreenBitsPerPixel() >= kLowColourDepth) return false;
    std::string text;
    for (int id : kColourWarningTexts) {
        if (!text.empty()) text += '\r';
        text += GetLangText(id);
    }
    return Environment().InformOrAbort(text);
}

// The user's settings over the defaults; a work folder given on the command line stays in force.
// The internet values reach the links.
void ReadUserSettings(const std::string& workFolder) {
    ReadSettings(Settings(), gPreferences, gAppScheme);
    if (!workFolder.empty()) {
        gPreferences.WorkDirectory = workFolder;
        if (workFolder.back() != '/') gPreferences.WorkDirectory += '/';
    }
    HandLinkDefaults(gPreferences);
}

void PaintViews() {
    // A view may close while another paints: paint from a copy of the list.
    const std::vector<IDrawEngine*> engines = Views().DrawEngines();
    for (IDrawEngine* engine : engines)
        if (engine != nullptr) engine->PaintFrame();
}

} // namespace

std::string FirstScriptFile(const std::string& argument, const std::string& programFolder,
                            const std::string& applicationName) {
    if (argument.empty()) return programFolder + fs::path(applicationName).filename().string() + ".app";
    if (argument.find(kEmbeddingArgument) != std::string::npos) return programFolder + "KQ.APP";
    return argument;
}

void RequestTerminate() {
    gTerminateRequested = true;
    if (TerminateHook()) TerminateHook()();
}

bool TerminateRequested() {
    return gTerminateRequested;
}

std::function<void()> SetTerminateHook(std::function<void()> hook) {
    return std::exchange(TerminateHook(), std::move(hook));
}

namespace {

std::function<bool()>& ProgramEndCheck() {
    static std::function<bool()> check;
    return check;
}

} // namespace

bool ProgramMayEnd() {
    return !ProgramEndCheck() || ProgramEndCheck()();
}

std::function<bool()> SetProgramEndCheck(std::function<bool()> check) {
    return std::exchange(ProgramEndCheck(), std::move(check));
}

// --- Life ---------------------------------------------------------------------------------------

TKQApplication::TKQApplication() {
    gTerminateRequested = false;
    SetFramesPerSecond(kDefaultFramesPerSecond);
    gKQApplication = this;
}

// No view draws any longer when the application object goes.
TKQApplication::~TKQApplication() {
    ReleaseOnce();
    Shutdown();
    if (gInterpreter != nullptr) gTimerEvent.Set(*gInterpreter, "", 0);
    if (OwnsCore_) FinalizeCore();
    if (gKQApplication == this) gKQApplication = nullptr;
}

void TKQApplication::SetFramesPerSecond(int framesPerSecond) {
    FramesPerSecond_ = std::max(framesPerSecond, 1);
    FrameMs_ = 1000 / FramesPerSecond_;
    FrameTicks_ = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1)) /
                  FramesPerSecond_;
}

// --- Start-up -----------------------------------------------------------------------------------

bool TKQApplication::Startup(const TStartupArguments& arguments, TFunctionTableFill fillFunctionTable) {
    StartServices(arguments, fillFunctionTable);
    if (!StartDrawing()) return false;
    Environment().CloseSplash();
    StartupDone_ = true;
    return RunFirstScript(arguments.FirstArgument, arguments.ProgramFolder);
}

// The services in the order the later ones rely on; the windows are the environment's (headless
// ones where there is no display).
void TKQApplication::StartServices(const TStartupArguments& arguments, TFunctionTableFill fillFunctionTable) {
    EnvironmentServices& environment = Environment();
    ViewServices& views = Views();
    environment.SetApplicationTitle(kApplicationTitle);
    views.CreateResourceLists();
    views.InitSoundSystem(0); // without a sound device sound stays off
    TLayerTable& layers = views.Layers();
    layers.Clear();
    layers.RegisterLayer("Main", kMainLayerFlags, 1);
    layers.CurrentLayer = 1;
    StartFolder_ = EnterProgramFolder(arguments.ProgramFolder);
    const std::string workFolder = arguments.WorkFolder.empty() ? "" : FromStartFolder(arguments.WorkFolder);
    if (!workFolder.empty()) environment.SetWorkFolder(workFolder);
    environment.Main().UpdateMainFormHeight();
    GuiBuilder().Inspector().SetEventErrorProc(nullptr);
    gSilentMode = 0;
    if (fs::exists(arguments.ProgramFolder + "kqIntro.spl"))
        environment.ShowApplicationSplash();
    else
        environment.ShowStandardSplash();
    InitializeCore(fillFunctionTable, workFolder);
    OwnsCore_ = true;
    // The remaining windows come after the core, whose start-up loads the language texts they show.
    environment.CreateWindows();
    ReadUserSettings(workFolder);
    views.CreateResourceWindows();
    if (WarnOfLowColourDepth()) Shutdown();
    Links().Serial().InitSerialPorts(EvaluateToTextCallback);
    Links().Web().CreateWebLinks();
    Importers().PrepareDxfLibrary(arguments.ProgramFolder + "libKelvacad.so");
    GuiBuilder().SetVisualization2DDefaults(gPreferences);
    GuiBuilder().SetVisualization3DDefaults(gPreferences);
}

bool TKQApplication::StartDrawing() {
    if (gPreferences.GraphicsApi != 0) {
        Environment().ShowError("Unknown graphics api selected.");
        return false;
    }
    IAnimClassFactory& factory = Views().AnimClassFactory();
    try {
        factory.Initialize();
    } catch (const EAnimEngine& error) {
        Environment().ShowError(std::string("Could not load OpenGL. ") + error.what());
        return false;
    }
    Views().SetTextureFonts(factory.CreateDrawText());
    if (IDrawText* fonts = Views().TextureFonts())
        fonts->SetMemoryBudget(static_cast<std::int64_t>(gPreferences.MaxMemUsagePerFont) * 1024);
    return true;
}

// The file is run by its name: the argument never becomes part of a script text. Unlike ExecFile,
// which passes over a file it cannot open, a first script that cannot be opened ends the program:
// there is nothing else for it to do (an option such as --help lands here too).
bool TKQApplication::RunFirstScript(const std::string& argument, const std::string& programFolder) {
    std::string applicationName;
    if (argument.empty()) gInterpreter->ExecuteCommand("ApplicationName", applicationName);
    const std::string file = FromStartFolder(FirstScriptFile(argument, programFolder, applicationName));
    if (!CanOpenScriptFile(file)) {
        std::cerr << kCanNotOpenFile << " \"" << file << "\"\n";
        return false;
    }
    try {
        gInterpreter->ExecuteFile(file, "");
    } catch (const EDebugger&) {
        // the script was ended
    } catch (const std::exception& error) {
        gInterpreter->ReportError(error.what());
    }
    return true;
}

std::string TKQApplication::FromStartFolder(const std::string& name) const {
    const fs::path path(name);
    return path.is_relative() && !StartFolder_.empty() ? (fs::path(StartFolder_) / path).string() : name;
}

// --- Frames -------------------------------------------------------------------------------------

void TKQApplication::MainLoop(const std::function<bool()>& processEvents) {
    auto frameStart = std::chrono::steady_clock::now();
    ClockFrame_ = 1;
    InMainLoop_ = true;
    while (!TerminateRequested()) {
        // One sleep until the frame's end: the monotonic clock wakes the thread within microseconds,
        // where spinning through the first 2 ms and then sleeping 1 ms at a time would keep a core
        // busy and end the wait up to a millisecond late.
        std::this_thread::sleep_until(frameStart + FrameTicks_);
        frameStart = std::chrono::steady_clock::now();
        if (processEvents() || TerminateRequested()) break;
        RunFrame();
    }
    InMainLoop_ = false;
    // Here no view draws: an Exit from draw code frees what it left, then the host ends.
    if (ShutdownPending_) {
        ReleaseOnce();
        RequestTerminate();
    }
}

void TKQApplication::RunFrame() {
    try {
        RunFrameSteps();
    } catch (const EDebugger&) {
        // an aborted script ends only itself
    } catch (const EAnimEngine& error) {
        gInterpreter->ReportError("AnimEnigne Exception: " + ExceptionClassName(error) + ". " + error.what());
    } catch (const std::exception& error) {
        AddTraceLine(error.what(), true);
    }
}

void TKQApplication::RunFrameSteps() {
    PaintViews();
    TRestoreOnExit<std::uint8_t> kind(gInterpreter->CodeKind, gInterpreter->CodeKind);
    RunSimulatorStep();
    UpdateClockWindow();
    gTimerEvent.RunFrame(*gInterpreter);
    CatchUpTableWindow();
}

// The simulator gets at most one frame of wall-clock time, so that drawing keeps its pace.
void TKQApplication::RunSimulatorStep() {
    TSimulator& simulator = *gSimulator;
    if (!simulator.Running) return;
    gInterpreter->CodeKind = kCodeSimulation;
    if (!simulator.Idle) return;
    const RunControl& run = Environment().Run();
    const double target =
        run.Synchronised()
            ? simulator.WallClockTarget()
            : std::min(FrameMs_ * 0.001 * run.SpeedFactor() + simulator.Time, simulator.StopTime);
    simulator.Run(std::chrono::steady_clock::now() + FrameTicks_, target);
    // The run control shows at once that the run has finished: its Run button up, its status saying why.
    if (simulator.Time == simulator.StopTime) {
        simulator.Running = false;
        Environment().Run().RunCommand(RunControl::kStopTimeReachedCommand);
    }
}

void TKQApplication::UpdateClockWindow() {
    ClockWindow& clock = Environment().Clock();
    if (!clock.Visible()) return;
    if (++ClockFrame_ <= clock.RefreshInterval()) return;
    ClockFrame_ = 1;
    clock.UpdateClock(gSimulator->Time, gSimulator->WallClockStart);
}

// --- Shutdown -----------------------------------------------------------------------------------

// Exit may come from an atom's draw code: the view then ends its frame first. The program counts as
// ending at once, but the host hears of it only once the frame loop has freed the services, so that
// no window of a view closes under a view that still exists.
void TKQApplication::Shutdown() {
    InMainLoop_ = false;
    if (Views().Engines().FramesDrawing > 0) {
        ShutdownPending_ = true;
        gTerminateRequested = true;
        return;
    }
    ReleaseOnce();
    if (!TerminateRequested()) RequestTerminate();
}

void TKQApplication::ReleaseOnce() {
    if (!StartupDone_) return;
    KeepLoadedLibrariesUntilExit();
    try {
        ReleaseServices();
    } catch (...) {
        // shutting down goes on
    }
    StartupDone_ = false;
    ShutdownPending_ = false;
}

// What start-up made, in the reverse order. The resource lists stay, empty, so that a script that
// ends the program and goes on finds no freed list. The core (simulator, random streams,
// interpreter) goes last, in the destructor, as its model may still run code while it is disposed.
void TKQApplication::ReleaseServices() {
    Views().ReleaseViews();
    Links().Opc().Servers().clear();
    Views().DoneSoundSystem();
}

} // namespace kq
