#include "kernel/services/trace.h"

#include <cstdio>

namespace kq {

namespace {

void PrintTraceLine(const std::string& text, bool isError) {
    std::fprintf(stdout, "%s%s\n", isError ? "Error: " : "", text.c_str());
    std::fflush(stdout);
}

TraceSink& CurrentSink() {
    static TraceSink sink = PrintTraceLine;
    return sink;
}

std::uint64_t gErrorLines = 0;

} // namespace

void AddTraceLine(const std::string& text, bool isError) {
    if (isError) ++gErrorLines;
    CurrentSink()(text, isError);
}

std::uint64_t ErrorLineCount() {
    return gErrorLines;
}

TraceSink SetTraceSink(TraceSink sink) {
    TraceSink previous = std::move(CurrentSink());
    CurrentSink() = sink ? std::move(sink) : TraceSink(PrintTraceLine);
    return previous;
}

} // namespace kq
