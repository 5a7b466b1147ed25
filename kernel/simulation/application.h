#pragma once
// The application object: it builds the program's services in a fixed order at start-up, runs the
// first script, paces the frame loop (events of the host, drawing, the simulated clock against the
// wall clock, the per-frame script) and frees the services again. The host (the program's main, or
// a test) hands it the processing of its window events; nothing here knows the window system.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/simulation/core_startup.h"

namespace kq {

inline constexpr const char* kApplicationTitle = "Korvantile Velastro 6";
// The first argument of a start by automation contains it.
inline constexpr const char* kEmbeddingArgument = "Embedding";

// What the command line gives the start-up.
struct TStartupArguments {
    std::string FirstArgument; // the script file to run first; empty for none
    std::string WorkFolder;    // empty keeps the work folder of the preferences
    std::string ProgramFolder; // the folder of the program, with a trailing "/"
};

// The script file that start-up runs first: an argument containing "Embedding" (a start by
// automation) runs "KQ.APP" of the program folder, another argument names the file itself, and
// without one the application name with ".app" runs from the program folder, wherever the command
// line found the program (through PATH, a relative or a linked name).
std::string FirstScriptFile(const std::string& argument, const std::string& programFolder,
                            const std::string& applicationName);

// The program's request to end. It sets a flag that ends the frame loop and calls the hook that
// the host installed, which ends the host's event loop too.
void RequestTerminate();
bool TerminateRequested();
// Installs Hook and returns the one it replaces.
std::function<void()> SetTerminateHook(std::function<void()> hook);

class TKQApplication {
public:
    // 35 frames per second; no terminate request. Becomes gKQApplication.
    TKQApplication();
    // Shuts down, removes the per-frame script and frees the core when start-up made it.
    ~TKQApplication();
    TKQApplication(const TKQApplication&) = delete;
    TKQApplication& operator=(const TKQApplication&) = delete;

    // Builds the system, the interpreter's function table filled by FillFunctionTable; true when the
    // program may go on to its frame loop. The first script has run when it returns true.
    bool Startup(const TStartupArguments& arguments, TFunctionTableFill fillFunctionTable);
    // Runs frames until the program is asked to end, and then frees the services when an Exit left
    // them to the end of a view's frame. ProcessEvents lets the host's pending events run once and
    // answers whether the host itself has ended.
    void MainLoop(const std::function<bool()>& processEvents);
    // One frame after its wait and the host's events: views paint, the simulator runs its share of
    // the frame, the clock window is refreshed, the per-frame script runs and the table window
    // catches up with its table. An exception is reported and the frame ends there.
    void RunFrame();
    // Frees the services when start-up finished (once; while a view draws a frame, when the frame
    // loop or the application object ends) and asks the program to end.
    void Shutdown();

    // Values below 1 count as 1.
    void SetFramesPerSecond(int framesPerSecond);
    int FramesPerSecond() const { return FramesPerSecond_; }
    std::int32_t FrameMs() const { return FrameMs_; }
    std::chrono::steady_clock::duration FrameTicks() const { return FrameTicks_; }

    bool StartupDone() const { return StartupDone_; }
    bool InMainLoop() const { return InMainLoop_; }

private:
    void StartServices(const TStartupArguments& arguments, TFunctionTableFill fillFunctionTable);
    bool StartDrawing();
    // Name taken from the folder the program was started in when it is relative.
    std::string FromStartFolder(const std::string& name) const;
    void ReleaseServices();
    // ReleaseServices when start-up finished and they were not freed yet.
    void ReleaseOnce();
    // False when the file cannot be opened: start-up fails, and standard error says why.
    bool RunFirstScript(const std::string& argument, const std::string& programFolder);
    void RunSimulatorStep();
    void UpdateClockWindow();
    void RunFrameSteps();

    int FramesPerSecond_ = 0;
    std::int32_t FrameMs_ = 0;
    std::chrono::steady_clock::duration FrameTicks_{};
    bool StartupDone_ = false;
    bool ShutdownPending_ = false; // Shutdown came while a view drew a frame
    bool InMainLoop_ = false;
    bool OwnsCore_ = false;
    int ClockFrame_ = 1;
    std::string StartFolder_; // the current folder before start-up made it the program folder
};

// The one application object; nullptr while none exists.
extern TKQApplication* gKQApplication;

} // namespace kq
