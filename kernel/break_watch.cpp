#include "kernel/break_watch.h"

namespace kq {

std::unique_ptr<TBreakWatch> gBreakWatch;

namespace {

static_assert(std::atomic<std::int32_t>::is_always_lock_free);
static_assert(std::atomic<std::atomic<std::int32_t>*>::is_always_lock_free);

// The counter that SIGINT raises; nil outside a run.
std::atomic<std::atomic<std::int32_t>*> gInterruptCounter{nullptr};

extern "C" void OnInterrupt(int) {
    if (std::atomic<std::int32_t>* counter = gInterruptCounter.load()) counter->fetch_add(1);
}

} // namespace

TBreakWatch::TBreakWatch(std::atomic<std::int32_t>& counter) : fCounter(counter) {
    fCounter.store(0);
}

void BreakKeyPressed() {
    if (gBreakWatch) gBreakWatch->KeyPressed();
}

TInterruptWatch::TInterruptWatch(std::atomic<std::int32_t>& counter) {
    // Inside a run on the same counter (each statement of a script file) nothing changes.
    fNested = gInterruptCounter.load() == &counter;
    if (fNested) return;
    fPreviousCounter = gInterruptCounter.exchange(&counter);
    if (fPreviousCounter != nullptr) return; // an outer run has installed the handler
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &fPrevious);
}

TInterruptWatch::~TInterruptWatch() {
    if (fNested) return;
    if (fPreviousCounter == nullptr) sigaction(SIGINT, &fPrevious, nullptr);
    gInterruptCounter.store(fPreviousCounter);
}

} // namespace kq
