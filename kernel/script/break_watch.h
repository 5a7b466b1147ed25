#pragma once
// The two ways a user interrupts a running script; both only raise the interpreter's break counter,
// which the evaluator tests before every node.
//
// - The break key of the windows (Control+Pause): watched while debugging is on or the debugger was
//   opened (gBreakWatch). The window layer reports each press with BreakKeyPressed. With a display,
//   a thread of its own watches the key for the whole session (RaiseRunningScriptBreak), so that a
//   script that keeps the main thread busy is stopped from the keyboard as well.
// - Ctrl+C in a terminal: while a script runs (the outermost TInterruptWatch), SIGINT raises the
//   counter instead of ending the program; outside a run it keeps its usual effect, so an idle
//   program still ends on Ctrl+C.

#include <atomic>
#include <csignal>
#include <cstdint>
#include <memory>

namespace kq {

// Watches the break key for one counter.
class TBreakWatch {
public:
    // Sets the counter to 0.
    explicit TBreakWatch(std::atomic<std::int32_t>& counter);
    void KeyPressed() { fCounter.fetch_add(1); }
    bool Watches(const std::atomic<std::int32_t>& counter) const { return &counter == &fCounter; }

private:
    std::atomic<std::int32_t>& fCounter;
};

// The one watch while debugging is on or the debugger was opened; empty otherwise.
extern std::unique_ptr<TBreakWatch> gBreakWatch;

// The window layer calls this on the main thread for each press of Control+Pause; nothing happens
// while no watch exists.
void BreakKeyPressed();

// While the outermost instance lives, SIGINT raises Counter. The handler does nothing but an atomic
// increment of a lock-free counter, which is safe in a signal handler.
// The counter that SIGINT raises; nil outside a run.
extern std::atomic<std::atomic<std::int32_t>*> gInterruptCounter;

// A break that ends the script (Yes to "End the script?", or a break without a screen to ask on)
// ends every script file being run, not only its statement: each stops after the statement that
// runs, up to the outermost, which clears the flag again when it ends.
extern bool gScriptFilesEnding;
// Set for good once a break without a screen to ask on (Ctrl+C in a terminal) has ended a script: a
// windowless program then ends with kBreakExitStatus (the status of a process that SIGINT ended).
extern bool gScriptEndedByBreak;
inline constexpr int kBreakExitStatus = 130;

// Raises the counter of the running script; nothing while no script runs. Safe on any thread and in
// a signal handler.
inline void RaiseRunningScriptBreak() {
    if (std::atomic<std::int32_t>* counter = gInterruptCounter.load()) counter->fetch_add(1);
}

class TInterruptWatch {
public:
    // Inside a run on the same counter (each statement of a script file) nothing changes.
    explicit TInterruptWatch(std::atomic<std::int32_t>& counter)
        : fNested(gInterruptCounter.load() == &counter) {
        if (!fNested) Watch(counter);
    }
    ~TInterruptWatch() {
        if (!fNested) Unwatch();
    }
    TInterruptWatch(const TInterruptWatch&) = delete;
    TInterruptWatch& operator=(const TInterruptWatch&) = delete;

private:
    void Watch(std::atomic<std::int32_t>& counter);
    void Unwatch();

    bool fNested; // an outer instance watches the same counter
    std::atomic<std::int32_t>* fPreviousCounter = nullptr;
    struct sigaction fPrevious; // filled by sigaction when this instance installs the handler
};

} // namespace kq
