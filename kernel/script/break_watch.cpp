#include "kernel/script/break_watch.h"

namespace kq {

std::unique_ptr<TBreakWatch> gBreakWatch;

std::atomic<std::atomic<std::int32_t>*> gInterruptCounter{nullptr};
bool gScriptFilesEnding = false;
bool gScriptEndedByBreak = false;

namespace {

static_assert(std::atomic<std::int32_t>::is_always_lock_free);
static_assert(std::atomic<std::atomic<std::int32_t>*>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
    RaiseRunningScriptBreak();
}

} // namespace

TBreakWatch::TBreakWatch(std::atomic<std::int32_t>& counter) : fCounter(counter) {
    fCounter.store(0);
}

void BreakKeyPressed() {
    if (gBreakWatch) gBreakWatch->KeyPressed();
}

void TInterruptWatch::Watch(std::atomic<std::int32_t>& counter) {
    fPreviousCounter = gInterruptCounter.exchange(&counter);
    if (fPreviousCounter != nullptr) return; // an outer run has installed the handler
    gScriptFilesEnding = false; // a break outside any run (a timer's code) ends no later run
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &fPrevious);
}

void TInterruptWatch::Unwatch() {
    if (fPreviousCounter == nullptr) {
        sigaction(SIGINT, &fPrevious, nullptr);
        gScriptFilesEnding = false; // the outermost run has ended
    }
    gInterruptCounter.store(fPreviousCounter);
}

} // namespace kq
