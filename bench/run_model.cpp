// Runs a model script through the interpreter and prints what its run section cost.
//
//   kq_run_model <script.q7> <n> <duration>
//
// The script sees the variables n and duration, and folder: a folder of its own for files. Its
// section {{setup}} runs first, untimed; then its section {{run}} runs under a steady clock. The
// figures printed: the events executed by the run, the nanoseconds per event (by the steady clock,
// and by the thread's CPU time), and, when the script sets the variable atoms, the nanoseconds per
// atom; the milliseconds of the whole run section (steady clock and CPU time); last the peak
// resident memory of the process and how much it grew during the run. With KQ_BENCH_KEEP_FOLDER set
// the folder stays, and its path is printed as "folder <path>".

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "builtins/function_table.h"
#include "kernel/script/interpreter.h"
#include "kernel/simulation/core_startup.h"
#include "kernel/simulation/simulator.h"

namespace {

// The CPU time of this thread in nanoseconds: unlike the steady clock, it leaves out the time that
// other processes of a loaded machine take.
double ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Command(const std::string& text) {
    std::string ignored;
    kq::gInterpreter->ExecuteCommand(text, ignored);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <script.q7> <n> <duration>\n", argv[0]);
        return 2;
    }
    const std::string script = std::filesystem::absolute(argv[1]).string();
    // A folder of this run's own, so that runs side by side do not share files.
    std::string pattern = (std::filesystem::temp_directory_path() / "kq_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    kq::InitializeCore(kq::InitFunctionTable, folder.string());
    Command(std::string("Dim([n], vbValue, ") + argv[2] + ")");
    Command(std::string("Dim([duration], vbValue, ") + argv[3] + ")");
    Command("Dim([folder], vbString, [" + folder.string() + "])");
    kq::gInterpreter->ExecuteFile(script, "setup");

    const long peakBefore = PeakResidentKiB();
    const std::int32_t eventsBefore = kq::gSimulator->EventCount;
    const double cpuStart = ThreadCpuNs();
    const auto start = std::chrono::steady_clock::now();
    kq::gInterpreter->ExecuteFile(script, "run");
    const auto stop = std::chrono::steady_clock::now();
    const double cpuNs = ThreadCpuNs() - cpuStart;
    const double ns = std::chrono::duration<double, std::nano>(stop - start).count();
    const long events = kq::gSimulator->EventCount - eventsBefore;
    const long peakAfter = PeakResidentKiB();

    std::printf("events %ld\n", events);
    if (events > 0)
        std::printf("ns/event %.1f\ncpu-ns/event %.1f\n", ns / static_cast<double>(events),
                    cpuNs / static_cast<double>(events));
    if (const kq::TScriptVariable* atoms = kq::gInterpreter->FindVariable("atoms"))
        if (atoms->Number > 0) std::printf("ns/atom %.1f\n", ns / static_cast<double>(atoms->Number));
    std::printf("run ms %.1f\ncpu-ms %.1f\n", ns / 1e6, cpuNs / 1e6);
    std::printf("peak MiB %.1f\ngrowth MiB %.1f\n", peakAfter / 1024.0, (peakAfter - peakBefore) / 1024.0);
    kq::FinalizeCore();
    if (std::getenv("KQ_BENCH_KEEP_FOLDER") != nullptr)
        std::printf("folder %s\n", folder.c_str());
    else
        std::filesystem::remove_all(folder);
    return 0;
}
