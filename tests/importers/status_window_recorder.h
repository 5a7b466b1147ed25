#pragma once
// The status window as a CAD import uses it: whether it is shown, and each status line with whether
// the window was shown when the line was written (a line written to a window not shown is lost).

#include <string>
#include <vector>

#include "kernel/services/headless_environment_services.h"
#include "tests/kernel/services/installed_environment.h"

namespace kq::cadimport::test {

class TStatusWindowRecorder : public HeadlessEnvironmentServices {
public:
    void ShowStatusForm(bool) override {
        Shown = true;
        ++Shows;
    }
    void HideStatusForm(bool) override { Shown = false; }
    void SetStatusLine(const std::string& text) override {
        Lines.push_back((Shown ? "shown: " : "hidden: ") + text);
    }
    bool Shown = false;
    int Shows = 0;
    std::vector<std::string> Lines;
};

// Installs a recorder for the life of the object.
using TRecordedStatusWindow = kq::test::TInstalledEnvironment<TStatusWindowRecorder>;

} // namespace kq::cadimport::test
