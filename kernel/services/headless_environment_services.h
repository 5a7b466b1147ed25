/*
 * Holds the windowless environment in one object: HeadlessEnvironmentServices owns the parts and
 * hands out references to them, so the core works through the base interfaces alone. Setters that
 * matter later store their value for the getters, requests to open something go to one shared
 * reporter, and questions return at once with a fixed value. The parts are built from that
 * reporter, and the charts and the Gantt chart from their hosts, so the owner's declaration order
 * is also the order they need. CreateWindows resets the Gantt chart and belongs after the language
 * texts are loaded.
 */
#pragma once
// The modelling environment in a run without a display. Trace lines go to the program-wide
// trace output (standard output by default). Windows are absent: they report "not shown", and
// what would need a screen says once that it is not available. Dialogs give their default answer
// (cancel). What the core reads back is kept in memory: menus of the script-built bar, chart
// series and points, Gantt jobs, report lists, the table grid, run-control speed settings and
// the profiler totals.

#include <chrono>
#include <memory>

#include "kernel/documents/charts.h"
#include "kernel/documents/clock_display.h"
#include "kernel/documents/floating_bar.h"
#include "kernel/documents/gantt_chart.h"
#include "kernel/documents/report_layout.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/headless_support.h"
#include "kernel/simulation/run_controller.h"

namespace kq {

// Passes each line straight to the trace output with its error flag. There are no windows to
// create, show or clear, so lines already written stay after ClearTracer.
class HeadlessTraceWindows : public TraceWindows {
public:
    void AddTraceLine(const std::string& text, bool isError) override;
    void CreateTracer() override {}
    void CreateErrorTracer() override {}
    void ShowTracer() override {}
    void ShowErrorTracer() override {}
    void ClearTracer() override {}
    // Numbering belongs to the trace window; the plain output stays unnumbered.
    void TraceNumbers(bool on) override { Numbering = on; }
    // AddTraceLine does not look at this flag, so changing it leaves the output as it is.
    bool Numbering = true;
};

// Remembers the title, the close script and the three heights as given, so a script that sets them
// reads the same values back. The heights are independent numbers: with a MaxHeight of 300,
// SetHeight(500) still stores 500, since there is no layout to limit it.
class HeadlessMainWindow : public MainWindow {
public:
    explicit HeadlessMainWindow(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    std::string Title() const override { return Title_; }
    void SetTitle(const std::string& caption) override { Title_ = caption; }
    int Height() const override { return Height_; }
    void SetHeight(int height) override { Height_ = height; }
    int MaxHeight() const override { return MaxHeight_; }
    void SetMaxHeight(int height) override { MaxHeight_ = height; }
    int FrameHeight() const override { return FrameHeight_; }
    void SetFrameHeight(int height) override { FrameHeight_ = height; }
    void ShowMainWindow(const std::string& caption, int, int) override;
    void SetCloseScript(const std::string& script) override { CloseScript_ = script; }
    std::string CloseScript() const override { return CloseScript_; }
    void WaitCursor() override {}
    void NormalCursor() override {}
    void UpdateMainFormHeight() override {}
    bool CreateMainMenuBar(const std::string& caption,
                           std::function<void(const std::string&)> clickHandler) override;
    // Bar_ is set from construction on, so the dereference holds even before CreateMainMenuBar.
    // The reference lasts only until the next successful CreateMainMenuBar, which replaces the
    // object.
    TFloatingBarModel& Bar() override { return *Bar_; }

private:
    // The menus and speed bars are kept in memory; a button's picture must exist.
    static std::unique_ptr<TFloatingBarModel> NewBar(std::function<void(const std::string&)> clickHandler);
    TUnavailableReporter& Reporter_;
    std::string Title_;
    std::string CloseScript_;
    int Height_ = 0, MaxHeight_ = 0, FrameHeight_ = 0;
    // The first bar has an empty click handler; NewBar's wrapper swallows its clicks until
    // CreateMainMenuBar supplies a real one.
    std::unique_ptr<TFloatingBarModel> Bar_ = NewBar(nullptr);
};

// Lets scripts run with their debugger calls in place. Profiler totals and stop kinds are really
// kept, calls that would display a node, result or statement only report, and WaitForCommand
// answers a stop with Run, so the interpreter is not held.
class HeadlessDebugger : public DebuggerForm {
public:
    explicit HeadlessDebugger(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    int ProfilerOptions() const override { return 0; }
    TWordProfileList& WordProfiler() override { return Words_; }
    std::uint8_t StopKinds() const override { return StopKinds_; }
    // Kinds are bits that add up: 1 and then 4 leave 5, and a repeated kind changes nothing.
    // Nothing in this class clears them.
    void TickStopKind(std::uint8_t kind) override { StopKinds_ |= kind; }
    void PressDebugSwitch() override { Unavailable(); }
    std::uint64_t AddSimulationTicks(std::uint64_t startTicks) override { return Add(Simulation_, startTicks); }
    std::uint64_t AddAnimationTicks(std::uint64_t startTicks) override { return Add(Animation_, startTicks); }
    unsigned __int128 SimulationTicks() const override { return Simulation_; }
    unsigned __int128 AnimationTicks() const override { return Animation_; }
    // Stores a plain pointer without taking ownership, so the interpreter must stay alive while
    // attached. Passing null makes WaitForCommand fall back to gInterpreter.
    void AttachInterpreter(TInterpreter* interpreter) override { Interpreter = interpreter; }
    void ClearStatement() override {}
    void RefreshAtoms() override {}
    void SetDebugMode(bool on) override;
    void ShowNode(TScriptNode*) override { Unavailable(); }
    void ShowResult(long double, const std::string&) override { Unavailable(); }
    void ShowStatement(const std::string&, TScriptNode*) override { Unavailable(); }
    void ShowAndFocus() override { Unavailable(); }
    // Nobody can hold a run without a screen: every stop goes on as the Run command does.
    void WaitForCommand() override;

    TInterpreter* Interpreter = nullptr;

private:
    static std::uint64_t Add(unsigned __int128& total, std::uint64_t startTicks);
    void Unavailable() { Reporter_.Report("The script debugger is"); }
    TUnavailableReporter& Reporter_;
    TWordProfileList Words_;
    std::uint8_t StopKinds_ = 0;
    // The totals are 128 bits wide while each span has 64, so even 2 to the power of 64 spans
    // could not overflow them.
    unsigned __int128 Simulation_ = 0, Animation_ = 0;
};

// Charts and the Gantt chart keep their data and files in the core; there is nothing to show
// them on, and their file dialogs are cancelled.
class HeadlessChartHost : public TChartHost {
public:
    explicit HeadlessChartHost(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    void Created(TChartForm&) override {}
    bool Show(TChartForm&) override;
    bool Print(TChartForm&) override;

private:
    TUnavailableReporter& Reporter_;
};

// Show only reports, so Visible stays false afterwards and Handle stays 0; callers must not wait
// for the window to appear.
class HeadlessGanttHost : public TGanttHost {
public:
    explicit HeadlessGanttHost(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    void Show() override { Reporter_.Report("The Gantt chart window is"); }
    bool Visible() const override { return false; }
    void Hide() override {}
    // An empty optional stands for a cancelled dialog, whatever the flag says.
    std::optional<std::string> AskFileName(bool) override { return std::nullopt; }
    // The warning goes to the error tracer.
    void Warning(const std::string& text) override;
    TWindowHandle Handle() const override { return 0; }
    void Changed() override {}

private:
    TUnavailableReporter& Reporter_;
};

// Adds only the screen and printer side; the report lists themselves come from the base class
// TReportLists.
class HeadlessReportSupport : public TReportLists {
public:
    explicit HeadlessReportSupport(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    void Preview() override { Reporter_.Report("Report preview is"); }
    void Print() override { Reporter_.Report("Report printing is"); }

protected:
    bool OpenReport(const std::string&) override;

private:
    TUnavailableReporter& Reporter_;
};

// The grid works as storage although no editor is visible: cells written through Grid() stay there
// for later reads, whether or not ShowAndFocus was called. Changing the atom number neither loads
// nor clears the grid.
class HeadlessTableEditor : public TableEditor {
public:
    explicit HeadlessTableEditor(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    bool Visible() const override { return false; }
    std::int32_t AtomNumber() const override { return Atom_; }
    void SetAtomNumber(std::int32_t atom) override { Atom_ = atom; }
    TStringGrid& Grid() override { return Grid_; }
    void SetCaption(const std::string&) override {}
    void SetCellEditHandlerAttached(bool) override {}
    void ShowAndFocus() override { Reporter_.Report("The table editor is"); }
    void SetShown(bool) override {}
    void SetGridShown(bool) override {}

private:
    TUnavailableReporter& Reporter_;
    std::int32_t Atom_ = 0;
    TStringGrid Grid_;
};

// There is no tree to keep in step with the model, so rebuilding only reports and selecting fails.
// Atoms passed in are neither stored nor changed.
class HeadlessAtomEditor : public AtomEditor {
public:
    explicit HeadlessAtomEditor(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    // Nothing is shown, so nothing is selected.
    std::int32_t SelectedAtom() const override { return kTreeAtomWhenNothingSelected; }
    bool SelectAtomNode(TAtom*) override { return false; }
    int AddTreeIcon(const std::string&) override { return -1; }
    void ShowTree(const std::string&, const std::string&, TAtom*, bool, bool, bool) override { Unavailable(); }
    void RebuildTree(const std::string&, TAtom*) override { Unavailable(); }
    void SelectFont() override {}

private:
    void Unavailable() { Reporter_.Report("The model tree window is"); }
    TUnavailableReporter& Reporter_;
};

// Keeps just the refresh-rate choice, which can change in two ways: SetRefreshRateIndex derives it
// from the given index alone, while ShowClock works from the present index and the requested rate.
// Time updates are dropped, as nothing displays them.
class HeadlessClock : public ClockWindow {
public:
    explicit HeadlessClock(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    bool Visible() const override { return false; }
    int RefreshInterval() const override { return 0; }
    int RefreshRateIndex() const override { return Index_; }
    void SetRefreshRateIndex(int index) override { Index_ = ClockRateSelection(index); }
    void OnChangeProc() override {}
    void ShowClock(bool, bool, int refreshRate, bool, double) override;
    void UpdateClock(double, double) override {}

private:
    TUnavailableReporter& Reporter_;
    // RefreshRateIndex returns -1 until SetRefreshRateIndex or ShowClock has run.
    int Index_ = -1;
};

class HeadlessLayerDialog : public LayerDialog {
public:
    explicit HeadlessLayerDialog(TUnavailableReporter& reporter) : Reporter_(reporter) {}
    std::int32_t ShowModal() override;
    void SetShown(bool shown) override;
    bool Visible() const override { return false; }
    void RefreshLayers() override {}

private:
    TUnavailableReporter& Reporter_;
};

// The accessors return references into this object, so none may be used after it is destroyed. The
// unique_ptr inside the main window rules out copying, which would otherwise leave the copied
// parts bound to the first object's reporter.
class HeadlessEnvironmentServices : public EnvironmentServices {
public:
    // The Gantt chart takes its titles from the language texts loaded by now.
    void CreateWindows() override { Gantt_.ResetAll(); }
    TraceWindows& Trace() override { return Trace_; }
    MainWindow& Main() override { return Main_; }
    TRunController& Run() override { return Run_; }
    DebuggerForm& Debugger() override { return Debugger_; }
    ChartRegistry& Charts() override { return Charts_; }
    GanttChart& Gantt() override { return Gantt_; }
    ReportSupport& Reports() override { return Reports_; }
    TableEditor& TableEdit() override { return Table_; }
    AtomEditor& ModelTree() override { return Tree_; }
    ClockWindow& Clock() override { return Clock_; }
    LayerDialog& Layers() override { return Layers_; }

    TDebugNodeInfo* GetDebugNodeInfo(TScriptNode* node) override;
    // The information is a line of the message tracer.
    void ShowInformation(const std::string& text) override;
    // The error is a line of the error tracer.
    void ShowError(const std::string& text) override;
    // The information is a line of the message tracer; nobody can abort.
    bool InformOrAbort(const std::string& text) override;
    // No question can be shown: the asker decides what a question without an answer means.
    TAnswer AskWarning(const std::string&, TQuestionButtons) override { return TAnswer::NotShown; }
    // NotShown is distinct from a user's refusal, so the caller must handle it as a separate case.
    TAnswer AskInformation(const std::string&, TQuestionButtons) override { return TAnswer::NotShown; }
    TAnswer AskConfirmation(const std::string&, TQuestionButtons) override { return TAnswer::NotShown; }
    bool ApplicationTerminating() const override { return false; }
    void ProcessMessages() override {}

    // This and the two values below are handed out by reference: callers change them directly, and
    // this class neither reads nor resets them.
    bool& DoubleClicked() override { return DoubleClicked_; }
    int& SaveAtomBeforeRefresh() override { return SaveAtomBeforeRefresh_; }
    int& DontSaveAtomOnChange() override { return DontSaveAtomOnChange_; }

    // The folder is only remembered: it is not checked for existence, and the process's current
    // directory stays the same.
    void SetWorkFolder(const std::string& folder) override { WorkFolder_ = folder; }
    std::string WorkFolder() const override { return WorkFolder_; }
    void ShowAppearanceError(const std::string& message) override;

    void SetStatusProgress(int) override {}
    // Reads 0 even after SetStatusProgress, since the position is not stored.
    int GetStatusProgress() override { return 0; }
    void SetStatusProgressMax(int) override {}
    void SetStatusLine(const std::string&) override {}

    bool ApplicationVariablesVisible() const override { return false; }
    void RefreshVariables() override {}
    bool WatchesVisible() const override { return false; }
    void RefreshWatches() override {}
    // An empty expression passes silently; any other is reported and not stored, so no watch
    // exists afterwards.
    void AddWatch(const std::string& expression) override;

    std::optional<TWindowPlacement> WindowPlacement(TSystemWindow) override { return std::nullopt; }
    void CloseWindow(TSystemWindow) override {}
    void FocusWindow(TSystemWindow) override {}
    std::optional<TWindowPlacement> TargetPlacement(TWindowHandle) override { return std::nullopt; }
    void PlaceTarget(TWindowHandle, const TWindowPlacement&) override {}
    void CloseTarget(TWindowHandle) override {}
    void FocusTarget(TWindowHandle) override {}
    std::unique_ptr<PrintJob> NewPrintJob() override;

    bool ConfirmOkCancel(const std::string&) override { return false; } // cancelled
    std::string BrowseForFolder(const std::string&) override { return {}; } // cancelled
    // The standard dialogs are cancelled, each saying once that it is not available.
    std::string ExecuteOpenDialog(const std::string&, const std::string&, bool, bool) override {
        return Cancelled("The file dialog is");
    }
    std::string ExecuteSaveDialog(const std::string&, const std::string&) override {
        return Cancelled("The file dialog is");
    }
    bool ExecuteColorDialog(std::int32_t&) override {
        // The colour passed by reference is left as it was, so the caller still has its old colour
        // after the false.
        Reporter_.Report("The colour dialog is");
        return false;
    }
    void PrinterSetup() override { Reporter_.Report("The printer set-up is"); }
    bool ExecutePrintDialog() override {
        Reporter_.Report("Printing is");
        return false;
    }
    void ShowHelp(const std::string&, const std::string&) override { Reporter_.Report("The help window is"); }
    void SetSystemWindowShown(TSystemWindow, bool shown) override {
        if (shown) Reporter_.Report("The system windows are");
    }
    void ShowAboutBox() override { Reporter_.Report("The about box is"); }
    void ShowMemoryMonitor() override { Reporter_.Report("The memory monitor is"); }
    void ShowPictureWindow(const std::string&) override { Reporter_.Report("The picture window is"); }
    void ClosePictureWindow() override {}
    int ShowPopupMenu(int x, int y, const std::string& items) override;
    // Without a popup menu nothing can be chosen.
    int WaitForPopupChoice(std::chrono::milliseconds) override { return 0; }
    // Splash failures are silent.
    void ShowStandardSplash() override {}
    void ShowApplicationSplash() override {}
    void CloseSplash() override {}
    void ShowPresentation(const TPresentation&) override { Reporter_.Report("The presentation window is"); }
    void ShowOptionsDialog() override { Reporter_.Report("The options dialog is"); }
    void PlayMediaFile(const std::string&) override { Reporter_.Report("The media player is"); }
    void LoadWordList() override { Reporter_.Report("The function overview is"); }
    std::string SelectedFunctionName() const override { return ""; }
    void ShowSyntaxWindow() override { Reporter_.Report("The syntax window is"); }
    void ShowSyntaxTrees(const std::vector<TSyntaxTreeItem>&) override { Reporter_.Report("The syntax window is"); }
    void ShowDistributionFit(const TDistributionFit&) override { Reporter_.Report("The fitting window is"); }
    TAtom* SelectAtom(TAtom* root, TAtom* preselected, int& choice, const std::string& infoText,
                      int channelMode) override;
    void ShowTextEditor(const std::string&, const std::string&) override { Reporter_.Report("The text editor is"); }
    void AddTextEditorPage(const std::string&, bool) override { Reporter_.Report("The text editor is"); }
    bool OpenDocument(const std::string&, const std::string&, const std::string&) override {
        Reporter_.Report("Opening documents with the desktop's programs is");
        return false;
    }

    std::string ApplicationTitle() const override { return ApplicationTitle_; }
    void SetApplicationTitle(const std::string& title) override { ApplicationTitle_ = title; }
    void Beep() override { Reporter_.Report("The system sound is"); }
    // There are no forms: only the title is translated.
    void TranslateForms() override;

private:
    // Reports the facility and answers as a cancelled dialog does, with an empty path; callers
    // must test for that before using the result as a file name.
    std::string Cancelled(const std::string& facility) {
        Reporter_.Report(facility);
        return {};
    }
    // Must stay first: members are built in declaration order and destroyed in reverse, so the
    // reporter exists before the parts that take its reference and outlives them.
    TUnavailableReporter Reporter_;
    HeadlessTraceWindows Trace_;
    HeadlessMainWindow Main_{Reporter_};
    TRunController Run_;
    HeadlessDebugger Debugger_{Reporter_};
    // Both hosts stand before the charts and the Gantt chart that are constructed from them;
    // moving them below would pass references to objects not yet built.
    HeadlessChartHost ChartHost_{Reporter_};
    HeadlessGanttHost GanttHost_{Reporter_};
    TCharts Charts_{ChartHost_};
    TGanttChart Gantt_{GanttHost_};
    HeadlessReportSupport Reports_{Reporter_};
    HeadlessTableEditor Table_{Reporter_};
    HeadlessAtomEditor Tree_{Reporter_};
    HeadlessClock Clock_{Reporter_};
    HeadlessLayerDialog Layers_{Reporter_};
    bool DoubleClicked_ = false;
    int SaveAtomBeforeRefresh_ = 0;
    int DontSaveAtomOnChange_ = 0;
    std::string WorkFolder_;
    // In force until SetApplicationTitle or TranslateForms replaces it. It is separate from the
    // main window's Title_, and setting one does not update the other.
    std::string ApplicationTitle_ = "Korvantile Velastro 6";
};

} // namespace kq
