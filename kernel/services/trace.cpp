/*
 * Sends each trace line to the one installed sink and keeps two separate counters: error lines,
 * counted by AddTraceLine whichever sink is installed, and run errors, raised only through
 * CountRunError.
 */
#include "kernel/services/trace.h"

#include <cstdio>

namespace kq {

namespace {

// Without windows: the trace on standard output among the results, the errors on standard error.
void PrintTraceLine(const std::string& text, bool isError) {
    std::FILE* out = isError ? stderr : stdout;
    std::fprintf(out, "%s%s\n", isError ? "Error: " : "", text.c_str());
    std::fflush(out);
}

// Built on first use, so lines traced during static initialisation already have a sink.
TraceSink& CurrentSink() {
    static TraceSink sink = PrintTraceLine;
    return sink;
}

std::uint64_t gErrorLines = 0;
std::uint64_t gRunErrors = 0;

} // namespace

void AddTraceLine(const std::string& text, bool isError) {
    if (isError) ++gErrorLines;
    CurrentSink()(text, isError);
}

std::uint64_t ErrorLineCount() {
    return gErrorLines;
}

void CountRunError() {
    ++gRunErrors;
}

std::uint64_t RunErrorCount() {
    return gRunErrors;
}

TraceSink SetTraceSink(TraceSink sink) {
    TraceSink previous = std::move(CurrentSink());
    // A moved-from std::function has an unspecified content, so a new target must be assigned in
    // either case.
    CurrentSink() = sink ? std::move(sink) : TraceSink(PrintTraceLine);
    return previous;
}

} // namespace kq
