#pragma once
// What the core asks of the modelling environment and its result windows: trace windows, the
// main window and its script-built bar, run control, debugger and profiler, charts, the Gantt
// chart, report support, the table editor, the clock, the status window and the small windows
// that scripts open. Each window the core talks to is a class of its own; the core reaches them
// through EnvironmentServices.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/script/script_node.h"
#include "kernel/services/view_types.h"

namespace kq {

struct TAtom;
class TInterpreter;
class TDistributionFit;
struct TPreferences;

// Trace windows: the message tracer and the error tracer.
class TraceWindows {
public:
    virtual ~TraceWindows() = default;
    // One line to the error tracer (IsError) or the message tracer, creating it on demand.
    virtual void AddTraceLine(const std::string& text, bool isError) = 0;
    virtual void CreateTracer() = 0;      // caption language text 5402
    virtual void CreateErrorTracer() = 0; // caption language text 5406
    virtual void ShowTracer() = 0;
    virtual void ShowErrorTracer() = 0;
    virtual void ClearTracer() = 0;
    // The numbering switch (on at creation) and the line counter: each line is written as
    // "<counter> <text>" while numbering is on.
    virtual void TraceNumbers(bool on) = 0;
    // The number that the next line of the message tracer gets.
    virtual void SetNextLineNumber(int) {}
};

// The script-built bar of menus and speed bars (gFloatingBar). Items are found by caption,
// searching from the last item to the first, sub-items before the item itself, exact comparison.
class FloatingBar {
public:
    virtual ~FloatingBar() = default;
    virtual bool AddMenu(const std::string& caption, const std::string& parentCaption, const std::string& script,
                         const std::string& shortCutText, bool checked, bool disabled) = 0;
    virtual bool DeleteMenu(const std::string& caption) = 0;
    virtual bool GrayMenu(const std::string& caption, bool gray) = 0;
    virtual bool MenuExists(const std::string& caption) = 0;
    // The item clicked last; MenuChecked toggles its checked state.
    virtual std::string LastClickedItem() const = 0;
    virtual bool ToggleLastClickedChecked() = 0;
    virtual bool ShowSpeedBar(int bar) = 0;
    virtual bool SetSpeedBarCaption(int bar, const std::string& caption) = 0;
    virtual bool HideSpeedBar(int bar) = 0;
    virtual bool ShowButton(int bar, int position, const std::string& script, const std::string& hint,
                            const std::string& pictureFile) = 0;
    virtual bool HideButton(int bar, int button) = 0;
    virtual int Height() const = 0;
};

// The main window (gFormMain).
class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual std::string Title() const = 0;
    virtual void SetTitle(const std::string& caption) = 0;
    virtual int Height() const = 0;
    virtual void SetHeight(int height) = 0;
    virtual int MaxHeight() const = 0;
    virtual void SetMaxHeight(int height) = 0;
    // Window height minus client height, stored by the start-up.
    virtual int FrameHeight() const = 0;
    virtual void SetFrameHeight(int height) = 0;
    virtual void ShowMainWindow(const std::string& caption, int windowState, int formStyle) = 0;
    // The close script set by Terminator; while not empty the window refuses to close and runs it.
    virtual void SetCloseScript(const std::string& script) = 0;
    virtual std::string CloseScript() const = 0;
    virtual void WaitCursor() = 0;
    virtual void NormalCursor() = 0;
    virtual void UpdateMainFormHeight() = 0;
    // Frees the old bar, sets the caption and makes a new bar whose items run their script
    // through ClickHandler.
    virtual bool CreateMainMenuBar(const std::string& caption,
                                   std::function<void(const std::string& script)> clickHandler) = 0;
    virtual FloatingBar& Bar() = 0;
};

// The run control window (gFormRun).
class RunControl {
public:
    virtual ~RunControl() = default;
    // 0 refresh only, 1 reset, 2 run, 3 stop, 4 stop and reset the clock keeping pending events,
    // 5 step one event, 6 running flag on, 7 history recording on, 8 recording off, 9 the run reached
    // its stop time (running flag off).
    static constexpr int kStopTimeReachedCommand = 9;
    virtual void RunCommand(int command) = 0;
    virtual void doRunChangeTo(int runType) = 0;
    virtual void SetSpeedSlider(double speed) = 0;
    virtual void SetSynchro(bool synchronised, double speed) = 0;
    virtual bool Synchronised() const = 0;
    virtual double SpeedFactor() const = 0;
};

// Per-word totals of the word profiler: calls and ticks by word.
class TWordProfileList {
public:
    struct TWordCount {
        std::uint64_t Calls = 0;
        std::uint64_t Ticks = 0;
    };
    // Words of number constants, text constants and variables (kind - 7: -7 value .. -3 named
    // constant); a variable reference without a variable is no word.
    static constexpr int kNumberWord = -1;
    static constexpr int kTextWord = -2;
    static constexpr int kFirstVariableWord = -7;
    static constexpr int kNoWord = -8;
    static int WordOf(const TScriptNode& node);

    void CountWord(const TScriptNode& node);
    const std::map<int, TWordCount>& Counts() const { return Counts_; }
    void ClearCounts() { Counts_.clear(); }

private:
    friend void AddWordTicks(std::uint64_t ticks, const TScriptNode& node, TWordProfileList& list);
    std::map<int, TWordCount> Counts_;
};

// Adds elapsed ticks and one call to the totals of Node's word.
void AddWordTicks(std::uint64_t ticks, const TScriptNode& node, TWordProfileList& list);

// The script debugger window (gDebuggerForm).
class DebuggerForm {
public:
    virtual ~DebuggerForm() = default;
    // Bit 0 processor time, bit 1 count commands, bit 2 word times.
    virtual int ProfilerOptions() const = 0;
    virtual TWordProfileList& WordProfiler() = 0;
    // The check boxes "&Simulation", "&Animation", "&User events": the kinds of code (bits 1, 2 and 4
    // of the stop mask) whose statements stop.
    virtual std::uint8_t StopKinds() const = 0;
    // Ticks the check box of a kind of code (1, 2 or 4), as the stop mask has it now.
    virtual void TickStopKind(std::uint8_t kind) = 0;
    virtual void PressDebugSwitch() = 0;
    // Add (time-stamp counter >> 7) - StartTicks to the simulation or animation total; return it.
    virtual std::uint64_t AddSimulationTicks(std::uint64_t startTicks) = 0;
    virtual std::uint64_t AddAnimationTicks(std::uint64_t startTicks) = 0;
    virtual unsigned __int128 SimulationTicks() const = 0;
    virtual unsigned __int128 AnimationTicks() const = 0;
    virtual void AttachInterpreter(TInterpreter* interpreter) = 0;
    virtual void ClearStatement() = 0;
    virtual void RefreshAtoms() = 0;
    virtual void SetDebugMode(bool on) = 0;
    virtual void ShowNode(TScriptNode* node) = 0;
    virtual void ShowResult(long double value, const std::string& text) = 0;
    virtual void ShowStatement(const std::string& sourceText, TScriptNode* node) = 0;
    virtual void ShowAndFocus() = 0;
    // While the debugger holds a run: handles window messages until one has come; the user's
    // commands (TInterpreter::ApplyDebuggerCommand) arrive through them.
    virtual void WaitForCommand() = 0;
};

// The processor's time-stamp counter (a monotonic nanosecond count where there is none).
std::uint64_t ReadTimeStampCounter();
// The time-stamp counter shifted right by 7: the tick unit of the profiler.
std::uint64_t ReadProfilerTicks();

// The buttons of a question box and the answer it gives. NotShown: there is no screen to ask on.
enum class TQuestionButtons { YesNo, YesNoCancel };
enum class TAnswer { Yes, No, Cancel, NotShown };

// One entry of the syntax window's tree: a text, the image of its kind and the entries below it.
struct TSyntaxTreeItem {
    // Images: a call with parameters, a variable, a text, a number, a call without parameters.
    enum : int { kCallWithParams = 0, kVariable = 1, kText = 2, kNumber = 3, kCall = 4 };
    std::string Text;
    int Image = kCall;
    std::vector<TSyntaxTreeItem> Children;
};

// The chart windows (gCharts), each identified by a graph id; graph 0 always exists. Series and
// points are numbered from 1. An operation on a graph without a window returns its failure result
// (false, 0 or -1) and changes nothing.
enum : int {
    kChartFastLine = 1, kChartBar = 2, kChartLine = 3, kChartPoint = 4, kChartPie = 5, kChartArea = 6,
    kChartScatter = 8, kChartStairsLine = 10, kChartStairsArea = 11
};

class ChartWindow {
public:
    virtual ~ChartWindow() = default;
    virtual int SeriesCount() const = 0;
    virtual void FreeFirstSeries() = 0;
    // In dynamic mode every series keeps at most MaxPoints of its newest points.
    virtual void LimitPoints(int maxPoints) = 0;
};

class ChartRegistry {
public:
    virtual ~ChartRegistry() = default;
    virtual int IndexOfGraph(int graph) const = 0; // -1 when none
    // The list index of the new or existing window; 0 for graph 0, -1 for a negative id.
    virtual int AddGraph(int graph, const std::string& caption) = 0;
    virtual ChartWindow* FormOfGraph(int graph) = 0;
    virtual bool ShowGraph(int graph) = 0;
    virtual bool ClearGraph(int graph) = 0;
    virtual bool SetTitles(int graph, const std::string& title, const std::string& bottom,
                           const std::string& left) = 0;
    virtual bool SetGraphType(int graph, int kind) = 0;
    virtual int AddSeries(int graph, int kind, const std::string& title) = 0; // the series count; 0
    virtual bool AddPoint(int graph, int series, double value, const std::string& label) = 0;
    virtual bool AddXYPoint(int graph, int series, double x, double y, const std::string& label) = 0;
    virtual double GetPointValue(int graph, int series, int point) = 0;
    // False also when the window refused to set the point.
    virtual bool SetPointValue(int graph, int series, int point, double value, const std::string& label) = 0;
    virtual bool SetPointX(int graph, int series, int point, double x) = 0;
    virtual bool SetSeriesTitle(int graph, int series, const std::string& title) = 0;
    virtual bool SetYAxisRange(int graph, double minimum, double maximum) = 0;
    virtual bool SetDynamic(int graph, bool on) = 0;
    virtual bool IsDynamic(int graph) = 0;
    virtual bool SaveGraph(int graph, const std::string& fileName) = 0;
    virtual bool OpenGraph(int graph, const std::string& fileName) = 0;
    virtual bool PrintGraph(int graph) = 0;
};

// The Gantt chart window (gGanttChart). Activities, sequences and the jobs of a sequence are
// numbered from 1; 0 means none.
class GanttChart {
public:
    virtual ~GanttChart() = default;
    virtual void ShowChart() = 0;
    virtual bool Visible() const = 0;
    virtual void Hide() = 0;
    virtual void Clear() = 0;
    virtual bool DoOpen() = 0; // with an open dialog
    virtual bool DoOpenWithName(const std::string& fileName) = 0;
    virtual bool DoSave() = 0; // with a save dialog
    virtual bool DoSaveWithName(const std::string& fileName) = 0;
    virtual int AddActivity(const std::string& name) = 0;
    virtual int AddSequence(const std::string& name) = 0;
    virtual int AddJob(int sequence, int activity, int start, int end, const std::string& label) = 0;
    virtual void SetLabels(const std::string& title, const std::string& bottomTitle,
                           const std::string& activityAxisTitle, const std::string& sequenceAxisTitle) = 0;
    virtual int FindJob(const std::string& label) = 0;
    virtual int FindJobInSequence(const std::string& label, int sequence, int firstJob) = 0;
    virtual int FindSequenceOfJob(const std::string& label) = 0;
    virtual int FindSequence(const std::string& title, int firstSequence) = 0;
    virtual std::int32_t GetJobColor(int sequence, int job) = 0;
    virtual void SetJobColor(int sequence, int job, std::int32_t color) = 0;
    virtual std::int32_t GetSequenceColor(int sequence) = 0;
    virtual void SetSequenceColor(int sequence, std::int32_t color) = 0;
    virtual void SetLegendVisible(bool visible) = 0;
    virtual void SetSequenceInLegend(int sequence, bool show) = 0;
    virtual double GetJobStart(int sequence, int job) = 0;
    virtual double GetJobEnd(int sequence, int job) = 0;
    // Set by the window when the user drags a job, before it runs the job-change script.
    virtual int ChangedJob() const = 0;
    virtual int ChangedSequence() const = 0;
    virtual void SetJobChangeScript(const std::string& script) = 0;
    virtual std::string JobChangeScript() const = 0;
    // The window, as print target of the window-control built-ins; 0 when there is none.
    virtual TWindowHandle WindowHandle() const = 0;
    // The chart as the window draws it; none without a window.
    virtual std::unique_ptr<TBitmap> ChartPicture() = 0;
};

// The report-support window (gFormReportSupport) and its lists.
struct TGraphObject {
    std::string Name;
    std::string HorizontalTitle;
    std::string VerticalTitle;
    std::uint8_t SeriesKind = 0;
    std::vector<std::pair<double, double>> Points;
    void AddPoint(double x, double y) { Points.emplace_back(x, y); }
};

struct TStandardStatistics {
    std::string Name;
    std::vector<std::vector<std::string>> Rows; // seven texts each
    void AddRow(std::vector<std::string> texts) { Rows.push_back(std::move(texts)); }
};

struct TCustomStatisticsGroup {
    struct TSubStatistic {
        std::string Name;
        std::string Value;
    };
    struct TStatistic {
        std::string Name;
        std::vector<TSubStatistic> Subs;
    };
    // A statistic holds at most this many sub-values (the printed layout has room for them).
    static constexpr std::size_t kMaxSubs = 8;
    enum class TSubResult { Added, NoStatistic, Full };
    std::string Name;
    std::vector<TStatistic> Statistics;
    void AddStatistic(const std::string& name);
    // On the first statistic of that name; NoStatistic or Full, changing nothing, otherwise.
    TSubResult AddSubStatistic(const std::string& statistic, const std::string& sub, const std::string& value);
};

// A list of named records, found by exact name.
template <class T>
class TNamedList {
public:
    T& Add(const std::string& name) {
        Items_.push_back(T{});
        Items_.back().Name = name;
        return Items_.back();
    }
    T* Find(const std::string& name) {
        for (T& item : Items_)
            if (item.Name == name)
                return &item;
        return nullptr;
    }
    void Clear() { Items_.clear(); }
    const std::vector<T>& Items() const { return Items_; }

private:
    std::vector<T> Items_;
};

struct TReportHeader {
    double ObservationPeriod = 0;
    double WarmUpPeriod = 0;
    int NumberOfObservations = 0;
    std::string SimulationMethod;
    std::string Description;
};

class ReportSupport {
public:
    virtual ~ReportSupport() = default;
    virtual TNamedList<TGraphObject>& Graphs() = 0;
    virtual TNamedList<TStandardStatistics>& StandardStatistics() = 0;
    virtual TNamedList<TCustomStatisticsGroup>& CustomStatistics() = 0;
    virtual bool& PrintHeader() = 0;
    virtual bool& PrintGraphs() = 0;
    virtual bool& PrintStandardReport() = 0;
    virtual bool& PrintCustomReport() = 0;
    virtual std::string& LowerBoundCaption() = 0;
    virtual std::string& UpperBoundCaption() = 0;
    virtual TReportHeader& Header() = 0;
    virtual void ResetPrintCounters() = 0;
    virtual void Preview() = 0;
    virtual void Print() = 0;
    virtual bool LoadReport(const std::string& fileName) = 0;
};

// The grid that TMatrix::ToGrid fills and TMatrix::FromGrid reads.
class TStringGrid {
public:
    int RowCount() const { return Rows_; }
    int ColCount() const { return Cols_; }
    void SetSize(int rows, int cols);
    // New default sizes: the columns and rows that still have the old ones take the new.
    void SetDefaultSizes(int colWidth, int rowHeight);
    // Fixed rows and columns must leave at least one scrolling row and column; false otherwise.
    bool SetFixed(int rows, int cols);
    std::string& Cell(int col, int row) { return Cells_[static_cast<std::size_t>(row * Cols_ + col)]; }
    int FixedRows = 1;
    int FixedCols = 1;
    int Col = 1;
    int Row = 1;
    std::vector<int> ColWidths;
    std::vector<int> RowHeights;
    int DefaultColWidth = 64;
    int DefaultRowHeight = 24;
    bool CanSizeRows = true;
    bool CanSizeColumns = true;
    bool CanEdit = true;
    bool ThumbTracking = true;
    bool RangeSelect = true;
    bool CanMoveRows = false;
    bool CanMoveColumns = false;

private:
    int Rows_ = 0;
    int Cols_ = 0;
    std::vector<std::string> Cells_;
};

// What the table window's grid was filled from; the core keeps it (kernel/simulation/table_window).
struct TTableWindowFill {
    std::uint64_t Version = 0; // the table's version then (TMatrix::Version); 0 while no table is shown
    TStringGrid Grid;          // the grid as filled: what differs from it, the modeller changed
};

// The table editor window (gFormTableEdit).
class TableEditor {
public:
    virtual ~TableEditor() = default;
    virtual bool Visible() const = 0;
    virtual std::int32_t AtomNumber() const = 0;
    virtual void SetAtomNumber(std::int32_t atom) = 0;
    virtual TStringGrid& Grid() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // The cell-edit handler is detached while the grid is filled from script.
    virtual void SetCellEditHandlerAttached(bool attached) = 0;
    virtual void ShowAndFocus() = 0;
    // Hides or shows the window without giving it the focus, and the grid inside it.
    virtual void SetShown(bool shown) = 0;
    virtual void SetGridShown(bool shown) = 0;
    // True while the modeller types in a cell of the grid.
    virtual bool EditingCell() const { return false; }

    TTableWindowFill Filled;
};

// What the model tree window answers for its selected atom when nothing is selected: the atom
// numbered 1, the main root.
constexpr std::int32_t kTreeAtomWhenNothingSelected = 1;

// The model tree window (gFormAtomEditor).
class AtomEditor {
public:
    virtual ~AtomEditor() = default;
    virtual std::int32_t SelectedAtom() const = 0; // kTreeAtomWhenNothingSelected when none
    virtual bool SelectAtomNode(TAtom* atom) = 0;
    // A 16 x 16 bitmap or icon file into the tree's image list; its index, -1 on failure.
    virtual int AddTreeIcon(const std::string& fileName) = 0;
    virtual void ShowTree(const std::string& caption, const std::string& rootText, TAtom* root,
                          bool editorChecked, bool atomInfoChecked, bool vegChecked) = 0;
    virtual void RebuildTree(const std::string& rootText, TAtom* root) = 0;
    virtual void SelectFont() = 0;
    // Rebuilds from the stored root and click code, keeping the selection (the built-in TreeRefresh).
    virtual void RefreshTree() {}
};

// The clock window (gFormClock).
class ClockWindow {
public:
    virtual ~ClockWindow() = default;
    virtual bool Visible() const = 0;
    virtual int RefreshInterval() const = 0; // in frames
    virtual int RefreshRateIndex() const = 0;
    virtual void SetRefreshRateIndex(int index) = 0;
    virtual void OnChangeProc() = 0;
    // Shows the clock counting simulated time from BaseTimeDays (the simulator's base time, in days
    // since the date epoch); a RefreshRate other than 0 selects rate entry RefreshRate (1 to 3).
    virtual void ShowClock(bool digital, bool date, int refreshRate, bool analog, double baseTimeDays) = 0;
    virtual void UpdateClock(double time, double wallClockStart) = 0;
};

// The layers dialog (gLayerForm).
class LayerDialog {
public:
    virtual ~LayerDialog() = default;
    virtual std::int32_t ShowModal() = 0; // the chosen layer id, 0 when cancelled
    virtual void SetShown(bool shown) = 0;
    virtual bool Visible() const = 0;
    virtual void RefreshLayers() = 0;
};

// The windows that the system-window built-ins make the print target.
enum class TSystemWindow {
    Main, Interact, Database, ModelTree, Clock, RunControl, Options, TextEditor, Edit, Table, Debugger,
    ApplicationVariables, Watches, EditFieldsOverview, Progress, Tracer, ErrorTracer, FunctionOverview, Layers
};

// Window states of TWindowPlacement.
enum : int { kWindowNormal = 0, kWindowMinimized = 1, kWindowMaximized = 2 };

struct TWindowPlacement {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int State = kWindowNormal;
    bool Visible = false;
    bool Resizable = false;
};

struct TPresentation {
    std::string BaseName;
    bool Modal = false;
    int Left = 0, Top = 0, Width = 0, Height = 0; // 0 takes the default (0, 100, 200, 500)
};

// The printer of one print job: the page in device pixels, the number of copies, the document.
class PrintJob {
public:
    virtual ~PrintJob() = default;
    virtual void SetTitle(const std::string& title) = 0;
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    virtual int Copies() const = 0;
    virtual bool Aborted() const = 0;
    virtual void Refresh() = 0;
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    // Bitmap stretched into the rectangle from (Left, Top) to (Right, Bottom).
    virtual void StretchDraw(int left, int top, int right, int bottom, const TBitmap& bitmap) = 0;
    virtual void EndDoc() = 0;
};

class EnvironmentServices {
public:
    virtual ~EnvironmentServices() = default;

    virtual void CreateWindows() = 0; // the windows and lists of the start-up
    virtual TraceWindows& Trace() = 0;
    virtual MainWindow& Main() = 0;
    virtual RunControl& Run() = 0;
    virtual DebuggerForm& Debugger() = 0;
    virtual ChartRegistry& Charts() = 0;
    virtual GanttChart& Gantt() = 0;
    virtual ReportSupport& Reports() = 0;
    virtual TableEditor& TableEdit() = 0;
    virtual AtomEditor& ModelTree() = 0;
    virtual ClockWindow& Clock() = 0;
    virtual LayerDialog& Layers() = 0;

    // The debugger's display record of Node's tree, attached to the root on first use; nil when
    // Node carries no link word.
    virtual TDebugNodeInfo* GetDebugNodeInfo(TScriptNode* node) = 0;

    // An information box with Text and an OK button.
    virtual void ShowInformation(const std::string& text) = 0;
    // An error box with Text and an OK button.
    virtual void ShowError(const std::string& text) = 0;
    // An information box with Text and the buttons OK and Abort; true when Abort was pressed.
    virtual bool InformOrAbort(const std::string& text) = 0;
    // A warning box with the question Text; the button pressed.
    virtual TAnswer AskWarning(const std::string& text, TQuestionButtons buttons) = 0;
    // The same question in an information box.
    virtual TAnswer AskInformation(const std::string& text, TQuestionButtons buttons) = 0;
    // The same question in a confirmation box (question icon).
    virtual TAnswer AskConfirmation(const std::string& text, TQuestionButtons buttons) = 0;
    // True once the application has been asked to terminate.
    virtual bool ApplicationTerminating() const = 0;
    // Lets the pending window messages run once.
    virtual void ProcessMessages() = 0;

    // gDoubleClicked.
    virtual bool& DoubleClicked() = 0;
    // gSaveAtomBeforeRefresh: when not 0, the model tree window applies pending atom edits before it
    // refreshes. gDontSaveAtomOnChange: when not 0, the atom editor drops the edits of a node left
    // without Apply. Both keep the integer a script gave them, which their built-ins return.
    virtual int& SaveAtomBeforeRefresh() = 0;
    virtual int& DontSaveAtomOnChange() = 0;

    // Options dialog: the work-folder field and the message of a damaged appearance scheme.
    virtual void SetWorkFolder(const std::string& folder) = 0;
    virtual std::string WorkFolder() const = 0;
    virtual void ShowAppearanceError(const std::string& message) = 0;

    // Status window: progress bar (nothing, and 0, without the window) and status line.
    virtual void SetStatusProgress(int position) = 0;
    virtual int GetStatusProgress() = 0;
    virtual void SetStatusProgressMax(int maximum) = 0;
    virtual void SetStatusLine(const std::string& text) = 0;

    // The application-variables and watch windows.
    virtual bool ApplicationVariablesVisible() const = 0;
    virtual void RefreshVariables() = 0;
    virtual bool WatchesVisible() const = 0;
    virtual void RefreshWatches() = 0;
    virtual void AddWatch(const std::string& expression) = 0;

    // System windows as print targets; nothing for a window that does not exist.
    virtual std::optional<TWindowPlacement> WindowPlacement(TSystemWindow window) = 0;
    virtual void CloseWindow(TSystemWindow window) = 0; // never the main window
    virtual void FocusWindow(TSystemWindow window) = 0;

    // The window that a selector made the print target, by its handle; no placement, and nothing
    // done, for a handle that names no window. Placing applies position, size and state.
    virtual std::optional<TWindowPlacement> TargetPlacement(TWindowHandle window) = 0;
    virtual void PlaceTarget(TWindowHandle window, const TWindowPlacement& placement) = 0;
    virtual void CloseTarget(TWindowHandle window) = 0; // never the main window
    virtual void FocusTarget(TWindowHandle window) = 0;

    // A print job on the default printer; nullptr when there is none.
    virtual std::unique_ptr<PrintJob> NewPrintJob() = 0;

    // An OK/Cancel confirmation with a question icon; true when OK was pressed.
    virtual bool ConfirmOkCancel(const std::string& text) = 0;
    // A message box of Type (0 plain, 1 information, 2 warning, 3 error) with one OK button; the modal
    // result. This default is the answer without a display: nothing shown, 1 as if OK was pressed.
    virtual int ShowMessageBox(const std::string& text, int type);
    // The input box with Caption and Prompt, its edit field starting with Text; true on OK, with the
    // typed text in Text. This default is the answer without a display: false, as if cancelled.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text);
    // The folder dialog with the heading Title; the chosen folder's path, empty when cancelled.
    virtual std::string BrowseForFolder(const std::string& title) = 0;

    // The standard dialogs of the dialog built-ins. These defaults are the answers without a display:
    // cancelled. The open dialog (with a picture preview when Picture) gives the chosen file's path;
    // with MultiSelect every chosen path, each followed by "|". Empty when cancelled.
    virtual std::string ExecuteOpenDialog(const std::string& fileName, const std::string& filter, bool multiSelect,
                                          bool picture);
    virtual std::string ExecuteSaveDialog(const std::string& fileName, const std::string& filter);
    // The colour dialog preset with Color (0x00BBGGRR); true with the chosen colour in Color.
    virtual bool ExecuteColorDialog(std::int32_t& color);
    virtual void PrinterSetup();
    // The print dialog; true when confirmed.
    virtual bool ExecutePrintDialog();
    // The window printed as a form image on the printer chosen last; false when nothing was printed.
    virtual bool PrintWindow(TWindowHandle window);
    // The window's client image as a picture; none when there is no such window.
    virtual std::unique_ptr<TBitmap> WindowImage(TWindowHandle window);
    // Help: the help file at the topic, or the program's own help without a file; the topic "INDEX"
    // opens the index (a file's start), any other topic is shown by its name.
    virtual void ShowHelp(const std::string& helpFile, const std::string& topic);

    // The system windows of the window built-ins. A window's handle makes it the print target; 0 when
    // there is no such window. Shown: shows (and focuses) or hides it, making it first when needed.
    virtual TWindowHandle SystemWindowHandle(TSystemWindow window);
    virtual TWindowHandle GraphWindowHandle(int graph);
    virtual void SetSystemWindowShown(TSystemWindow window, bool shown);
    // The progress window: made when absent and shown, or freed.
    virtual void SetProgressWindow(bool on);
    // Around a long task: ShowStatusForm shows the status window (made when absent; with SaveState an
    // existing one keeps its state for the matching hide); HideStatusForm puts a saved state back
    // (RestoreState) or hides the window, and frees a window that the show made. One level of nesting.
    virtual void ShowStatusForm(bool saveState);
    virtual void HideStatusForm(bool restoreState);
    virtual bool ProgressWindowExists() const;
    // The application's icon from a picture file; false when it could not be loaded.
    virtual bool SetApplicationIcon(const std::string& fileName);
    // Closes and frees every presentation window.
    virtual void CloseInfoWindows();

    // Small windows.
    virtual void ShowAboutBox() = 0;
    virtual void ShowMemoryMonitor() = 0;
    virtual void ShowPictureWindow(const std::string& fileName) = 0;
    virtual void ClosePictureWindow() = 0;
    // Fills the popup menu from Items split at "/" and pops it up; -1 when filling fails.
    virtual int ShowPopupMenu(int x, int y, const std::string& items) = 0;
    // Handles the window events until an entry of the popup menu has been chosen or Limit has
    // passed, waiting for them without keeping a processor busy; the number of the entry chosen,
    // 0 when none was.
    virtual int WaitForPopupChoice(std::chrono::milliseconds limit) = 0;
    virtual void ShowStandardSplash() = 0;
    virtual void ShowApplicationSplash() = 0;
    virtual void CloseSplash() = 0;
    virtual void ShowPresentation(const TPresentation& presentation) = 0;
    // Shows the options dialog, not modally (DisplaySettings).
    virtual void ShowOptionsDialog();
    virtual void PlayMediaFile(const std::string& fileName) = 0;
    virtual void LoadWordList() = 0; // the function overview window
    virtual std::string SelectedFunctionName() const = 0;
    virtual void ShowSyntaxWindow() = 0;
    // A new syntax window showing these trees, modally.
    virtual void ShowSyntaxTrees(const std::vector<TSyntaxTreeItem>& trees) = 0;
    // The distribution fitting window of a finished fit: ranking, histogram and density curve.
    virtual void ShowDistributionFit(const TDistributionFit& fit) = 0;
    // Modal atom selector: the chosen atom (nil when cancelled); Choice as described for the
    // selector: its result number, or with a channel list the channel line (-1 when none or
    // cancelled). ChannelMode: 0 no channel list, 1 the input channels, 2 the output channels.
    virtual TAtom* SelectAtom(TAtom* root, TAtom* preselected, int& choice, const std::string& infoText,
                              int channelMode) = 0;
    virtual void ShowTextEditor(const std::string& fileName, const std::string& filter) = 0;
    // Rich: a rich-text page; otherwise a script page.
    virtual void AddTextEditorPage(const std::string& fileName, bool rich) = 0;

    // The application: its title in the task bar ("Korvantile Velastro 6" at start-up), the system's
    // default sound, and the translation of the title and of every form it owns with the language
    // texts loaded now.
    virtual std::string ApplicationTitle() const = 0;
    virtual void SetApplicationTitle(const std::string& title) = 0;
    virtual void Beep() = 0;
    virtual void TranslateForms() = 0;
    // Opens Document (a file or an address) with the desktop's default program for it, handing it
    // Parameters, in WorkFolder; false when the desktop could not open it.
    virtual bool OpenDocument(const std::string& document, const std::string& parameters,
                              const std::string& workFolder) = 0;
};

} // namespace kq
