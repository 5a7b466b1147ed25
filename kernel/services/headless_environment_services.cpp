/*
 * Answers window calls from the modelling core when there is no screen: it stores what can be read
 * back, sends messages to the trace, and returns a fixed refusal or default for the rest. No call
 * here waits for a user, so a script carries on after each one. Absent windows go through the
 * shared reporter, while information and errors go to the program-wide trace function. The main
 * window's bar can be replaced during the run, and its click handler is wrapped so that it may be
 * empty.
 */
#include "kernel/services/headless_environment_services.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "kernel/authoring/statement_text.h"
#include "kernel/services/trace.h"

namespace kq {

// The kq:: prefix picks the free function; without it the name would resolve to this method and
// recurse without end.
void HeadlessTraceWindows::AddTraceLine(const std::string& text, bool isError) { kq::AddTraceLine(text, isError); }

void HeadlessMainWindow::ShowMainWindow(const std::string& caption, int, int) {
    Title_ = caption;
    Reporter_.Report("The main window is");
}

bool HeadlessMainWindow::CreateMainMenuBar(const std::string& caption,
                                           std::function<void(const std::string&)> clickHandler) {
    // Refusing an empty handler first leaves the present bar and title as they were.
    if (!clickHandler) return false;
    // The old bar is destroyed here, so a reference taken earlier from Bar() must not be used
    // afterwards.
    Bar_ = NewBar(std::move(clickHandler));
    Title_ = caption;
    return true;
}

std::unique_ptr<TFloatingBarModel> HeadlessMainWindow::NewBar(std::function<void(const std::string&)> clickHandler) {
    return std::make_unique<TFloatingBarModel>(
        [handler = std::move(clickHandler)](const std::string& code) {
            if (handler) handler(code);
        },
        [](const std::string& fileName) {
            // The error_code overload turns a failed file query into false instead of an
            // exception.
            std::error_code error;
            return std::filesystem::is_regular_file(fileName, error);
        });
}

// Debugger ------------------------------------------------------------------------------------

std::uint64_t HeadlessDebugger::Add(unsigned __int128& total, std::uint64_t startTicks) {
    // startTicks must be an earlier reading of the same counter, or the unsigned difference wraps:
    // 1000 at the start and 1600 now add 600 to the total and return 600.
    std::uint64_t elapsed = ReadProfilerTicks() - startTicks;
    total += elapsed;
    return elapsed;
}

void HeadlessDebugger::WaitForCommand() {
    // An attached interpreter goes before the program-wide one; with neither, the call does
    // nothing.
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

void HeadlessClock::ShowClock(bool, bool, int refreshRate, bool, double) {
    // The index is updated although no window opens, because RefreshRateIndex reads it back.
    Index_ = ClockRateShown(Index_, refreshRate);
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
    return AttachDebugNodeInfo(node, gInterpreter);
}

void HeadlessEnvironmentServices::ShowInformation(const std::string& text) {
    AddTraceLine(text, false);
}

void HeadlessEnvironmentServices::ShowError(const std::string& text) {
    AddTraceLine(text, true);
}

bool HeadlessEnvironmentServices::InformOrAbort(const std::string& text) {
    AddTraceLine(text, false);
    return false;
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

// Callers get null and must test for it before they print.
std::unique_ptr<PrintJob> HeadlessEnvironmentServices::NewPrintJob() {
    Reporter_.Report("Printing is");
    return nullptr;
}

// Nobody can choose: the selector is cancelled, which keeps the preselected atom.
TAtom* HeadlessEnvironmentServices::SelectAtom(TAtom*, TAtom* preselected, int& choice, const std::string&,
                                                 int channelMode) {
    Reporter_.Report("The atom selector is");
    // The choice is written on every call: -1 when channelMode is not 0, otherwise 0. The returned
    // atom is null when none was preselected.
    choice = channelMode != 0 ? -1 : 0;
    return preselected;
}

} // namespace kq
