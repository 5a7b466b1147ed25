#pragma once
// A table window that is visible and logs what is done to it, in a headless environment that also
// logs the information boxes it is asked to show.

#include <string>
#include <vector>

#include "kernel/services/headless_environment_services.h"

namespace kq::testing {

class TRecordingTableWindow : public TableEditor {
public:
    bool Visible() const override { return true; }
    std::int32_t AtomNumber() const override { return Atom; }
    void SetAtomNumber(std::int32_t atom) override { Atom = atom; }
    TStringGrid& Grid() override { return GridData; }
    void SetCaption(const std::string&) override {}
    void SetCellEditHandlerAttached(bool attached) override { Log.push_back(attached ? "attach" : "detach"); }
    void ShowAndFocus() override { Log.push_back("show and focus"); }
    void SetShown(bool shown) override { Log.push_back(shown ? "show" : "hide"); }
    void SetGridShown(bool shown) override { Log.push_back(shown ? "show grid" : "hide grid"); }

    std::int32_t Atom = 0;
    TStringGrid GridData;
    std::vector<std::string> Log;
};

class TRecordingEnvironment : public HeadlessEnvironmentServices {
public:
    TableEditor& TableEdit() override { return Window; }
    void ShowInformation(const std::string& text) override { Log.push_back("information " + text); }
    TRecordingTableWindow Window;
    std::vector<std::string>& Log = Window.Log;
};

} // namespace kq::testing
