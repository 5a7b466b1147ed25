#include "kernel/services/headless_environment_services.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kernel/interpreter.h"
#include "kernel/lang_texts.h"
#include "kernel/services/trace.h"

namespace kq {

void HeadlessTraceWindows::AddTraceLine(const std::string& text, bool isError) { kq::AddTraceLine(text, isError); }

// The script-built bar ------------------------------------------------------------------------

int HeadlessFloatingBar::Find(const std::string& caption) const {
    for (int i = static_cast<int>(Items_.size()) - 1; i >= 0; --i)
        if (Items_[static_cast<std::size_t>(i)].Caption == caption)
            return i;
    return -1;
}

bool HeadlessFloatingBar::AddMenu(const std::string& caption, const std::string& parentCaption,
                                  const std::string& script, const std::string& shortCutText, bool checked,
                                  bool disabled) {
    if (caption.empty() || (!parentCaption.empty() && Find(parentCaption) < 0))
        return false;
    Items_.push_back({caption, parentCaption, script, shortCutText, checked, disabled});
    return true;
}

bool HeadlessFloatingBar::DeleteMenu(const std::string& caption) {
    int index = Find(caption);
    if (index < 0)
        return false;
    std::vector<std::string> doomed{caption};
    Items_.erase(Items_.begin() + index);
    while (!doomed.empty()) {
        std::string parent = doomed.back();
        doomed.pop_back();
        std::erase_if(Items_, [&](const TMenuItem& item) {
            if (item.Parent != parent)
                return false;
            doomed.push_back(item.Caption);
            return true;
        });
    }
    return true;
}

bool HeadlessFloatingBar::GrayMenu(const std::string& caption, bool gray) {
    int index = Find(caption);
    if (index < 0)
        return false;
    Items_[static_cast<std::size_t>(index)].Disabled = gray;
    return true;
}

bool HeadlessFloatingBar::SpeedBars() {
    Reporter_.Report("Speed bars are");
    return false;
}

void HeadlessMainWindow::ShowMainWindow(const std::string& caption, int, int) {
    Title_ = caption;
    Reporter_.Report("The main window is");
}

bool HeadlessMainWindow::CreateMainMenuBar(const std::string& caption,
                                           std::function<void(const std::string&)> clickHandler) {
    Bar_ = std::make_unique<HeadlessFloatingBar>(Reporter_);
    Title_ = caption;
    ClickHandler_ = std::move(clickHandler);
    return true;
}

// Run control ---------------------------------------------------------------------------------

void HeadlessRunControl::RunCommand(int command) {
    if (Handler_)
        Handler_(command);
}

void HeadlessRunControl::SetSpeedSlider(double speed) {
    RunType = kSliderRunType;
    Speed_ = speed;
    SliderPosition = std::pow(std::max(speed, 0.0) * 1000.0, 0.25);
}

void HeadlessRunControl::SetSynchro(bool synchronised, double speed) {
    Synchronised_ = synchronised;
    if (RunType == kSynchronisedRunType)
        Speed_ = speed;
}

// Debugger ------------------------------------------------------------------------------------

std::uint64_t HeadlessDebugger::Add(unsigned __int128& total, std::uint64_t startTicks) {
    std::uint64_t elapsed = ReadProfilerTicks() - startTicks;
    total += elapsed;
    return elapsed;
}

void HeadlessDebugger::WaitForCommand() {
    if (TInterpreter* interpreter = Interpreter != nullptr ? Interpreter : gInterpreter)
        interpreter->ApplyDebuggerCommand(TDebuggerCommand::Run);
}

void HeadlessDebugger::SetDebugMode(bool on) {
    if (on)
        Unavailable();
}

// Charts and the Gantt chart ------------------------------------------------------------------

bool HeadlessChartHost::Show(TChartForm&) {
    Reporter_.Report("Chart windows are");
    return false;
}

bool HeadlessChartHost::Print(TChartForm&) {
    Reporter_.Report("Chart printing is");
    return false;
}

void HeadlessGanttHost::Warning(const std::string& text) {
    kq::AddTraceLine(text, true);
}

// Other windows -------------------------------------------------------------------------------

bool HeadlessReportSupport::OpenReport(const std::string&) {
    Reporter_.Report("Report preview is");
    return false;
}

void HeadlessClock::ShowClock(bool, bool, double, bool, int refreshRate) {
    if (refreshRate != 0)
        Index_ = std::clamp(refreshRate, 1, 3);
    Reporter_.Report("The clock window is");
}

std::int32_t HeadlessLayerDialog::ShowModal() {
    Reporter_.Report("The layers dialog is");
    return 0;
}

void HeadlessLayerDialog::SetShown(bool shown) {
    if (shown)
        Reporter_.Report("The layers dialog is");
}

TDebugNodeInfo* HeadlessEnvironmentServices::GetDebugNodeInfo(TScriptNode* node) {
    if (!node || !(node->Flags & (kNodeLinked | kNodeDebugRecord)))
        return nullptr;
    while (node->Parent)
        node = node->Parent;
    if (!node->DebugInfo)
        node->DebugInfo = std::make_unique<TDebugNodeInfo>();
    node->Flags |= kNodeLinked | kNodeDebugRecord;
    return node->DebugInfo.get();
}

void HeadlessEnvironmentServices::ShowInformation(const std::string& text) {
    AddTraceLine(text, false);
}

void HeadlessEnvironmentServices::ShowAppearanceError(const std::string& message) {
    AddTraceLine(message, true);
}

void HeadlessEnvironmentServices::TranslateForms() {
    ApplicationTitle_ = TranslateText(100, ApplicationTitle_);
}

void HeadlessEnvironmentServices::AddWatch(const std::string& expression) {
    if (!expression.empty())
        Reporter_.Report("The watch window is");
}

int HeadlessEnvironmentServices::ShowPopupMenu(int, int, const std::string&) {
    Reporter_.Report("Popup menus are");
    return -1;
}

std::unique_ptr<PrintJob> HeadlessEnvironmentServices::NewPrintJob() {
    Reporter_.Report("Printing is");
    return nullptr;
}

TAtom* HeadlessEnvironmentServices::SelectAtom(TAtom*, TAtom*, int& choice, const std::string&,
                                                 bool withChannels) {
    Reporter_.Report("The atom selector is");
    choice = withChannels ? -1 : 0;
    return nullptr;
}

} // namespace kq
