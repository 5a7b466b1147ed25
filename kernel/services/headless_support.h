#pragma once
// Shared by the headless services: each missing facility says once that it is not available in a run
// without a display.

#include <set>
#include <string>

namespace kq {

class TUnavailableReporter {
public:
    // Writes "<Facility> not available without a display." once per facility, through the trace output.
    void Report(const std::string& facility);
    // Writes Notice once on standard error: for facilities that start-up touches in every run, whose
    // notice must not mix with what the model writes to standard output.
    void ReportOnStandardError(const std::string& notice);

private:
    std::set<std::string> Reported_;
};

// The extension of a file name, lower case, without the dot; empty when there is none.
std::string LowerExtension(const std::string& fileName);

} // namespace kq
