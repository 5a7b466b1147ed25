#pragma once
// The program-wide trace output: the error tracer and the message tracer. The core writes every
// trace line through AddTraceLine; the environment (or the headless front end, which prints the
// message tracer's lines to standard output and the error tracer's, after "Error: ", to standard
// error) receives them through the installed sink.

#include <cstdint>
#include <functional>
#include <string>

namespace kq {

using TraceSink = std::function<void(const std::string& text, bool isError)>;

// Writes one line to the error tracer (IsError) or to the message tracer.
void AddTraceLine(const std::string& text, bool isError);

// The error lines written since the program started, so that a caller can tell whether what it ran
// reported one.
std::uint64_t ErrorLineCount();

// The errors of the run itself (a script error, a file that could not be written), as against the
// notices of the error tracer (a sound device that is missing): counted for the program's exit status.
void CountRunError();
std::uint64_t RunErrorCount();

// Installs Sink and returns the one it replaces; an empty sink restores standard output.
TraceSink SetTraceSink(TraceSink sink);

} // namespace kq
