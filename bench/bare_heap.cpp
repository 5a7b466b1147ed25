// The delay model without an interpreter: N entities in a binary heap of (time, entity), each event
// drawing the entity's next delay from Uniform(0, 2N) with the generator the scripts use.
//
//   kq_bare_heap <n> <duration>
//
// Prints the events executed up to the duration and the nanoseconds per event, by the steady clock
// and by the thread's CPU time.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "kernel/stochastics/random_streams.h"

namespace {

// The CPU time of this thread in nanoseconds: unlike the steady clock, it leaves out the time that
// other processes of a loaded machine take.
double ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

using TEvent = std::pair<double, int>; // time, entity

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <n> <duration>\n", argv[0]);
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const double duration = std::atof(argv[2]);
    const double span = 2.0 * n;
    kq::TRandomGenerator random;
    random.SetSeed(1);
    auto uniform = [&] { return static_cast<double>(span * random.NextUniform()); };

    std::priority_queue<TEvent, std::vector<TEvent>, std::greater<>> heap;
    for (int entity = 0; entity < n; ++entity)
        heap.emplace(uniform(), entity);

    const double cpuStart = ThreadCpuNs();
    const auto start = std::chrono::steady_clock::now();
    long events = 0;
    while (!heap.empty() && heap.top().first <= duration) {
        const auto [time, entity] = heap.top();
        heap.pop();
        heap.emplace(time + uniform(), entity);
        ++events;
    }
    const auto stop = std::chrono::steady_clock::now();
    const double cpuNs = ThreadCpuNs() - cpuStart;
    const double ns = std::chrono::duration<double, std::nano>(stop - start).count();
    std::printf("events %ld\nns/event %.1f\ncpu-ns/event %.1f\n", events, ns / static_cast<double>(events),
                cpuNs / static_cast<double>(events));
    return 0;
}
