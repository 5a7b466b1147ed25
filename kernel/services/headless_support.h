#pragma once
// Shared by the headless services: each missing facility says once, through the trace output,
// that it is not available in a run without a display.

#include <set>
#include <string>

namespace kq {

class TUnavailableReporter {
public:
    // Writes "<Facility> not available without a display." once per facility.
    void Report(const std::string& facility);

private:
    std::set<std::string> Reported_;
};

// The extension of a file name, lower case, without the dot; empty when there is none.
std::string LowerExtension(const std::string& fileName);

} // namespace kq
