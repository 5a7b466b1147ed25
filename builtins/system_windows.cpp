/*
 * Lets a script pick a window, act on it or ask its measures, and open, hide or fill the tool
 * windows of the environment. Selectors pass a window handle to SetPrintTarget; a window command
 * evaluates such a selector as its first parameter and then calls WindowCommand, which is given no
 * window of its own. The display calls read their parameters and hand them to the services behind
 * Environment() and Views(). Text parameters often pass through the result string, which is
 * cleared before returning so that it does not become the call's text. The state kept here is the
 * interpreter bound to the debugger and the last progress line.
 */
#include "builtins/system_windows.h"

#include <filesystem>
#include <string>

#include "builtins/graphs.h"
#include "kernel/base/lang_texts.h"
#include "kernel/documents/window_commands.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/paths.h"
#include "kernel/settings/preferences_routines.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

// Number of the language text that starts the progress line while files are read; "..." or a file
// name is put after it.
constexpr int kTextReadingFile = 9904;
constexpr double kSecondsPerDay = 86400.0;

// The error_code overload makes a bad or unreachable path answer false instead of throwing. A
// folder also gives false, as it is not a regular file.
bool FileExists(const std::string& fileName) {
    std::error_code error;
    return std::filesystem::is_regular_file(fileName, error);
}

// The file name without folder ("/" or "\\").
std::string FileNameOnly(const std::string& path) {
    // Both separators count, whichever comes last: "a\b/c.txt" gives "c.txt". A path that ends in
    // a separator gives an empty name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Lets a handler tell a parameter that was left out from one that was given as 0.
int ParamCount(const TScriptNode* node) {
    return static_cast<int>(node->Params.size());
}

// --- Selectors ---

template <TSystemWindow Window, std::uint8_t Resizable> long double Select(int, TScriptNode*, std::string&) {
    // The handle is looked up at every call rather than stored. No create call is made here,
    // unlike in the two tracer selectors.
    SetPrintTarget(Environment().SystemWindowHandle(Window), Resizable);
    return 0;
}

// The window is created before its handle is asked for, so that there is something to select. It
// is not shown by this call; DisplayErrorTracer does that.
long double SelectErrorTracer(int, TScriptNode*, std::string&) {
    Environment().Trace().CreateErrorTracer();
    SetPrintTarget(Environment().SystemWindowHandle(TSystemWindow::ErrorTracer), 1);
    return 0;
}

long double SelectTracer(int, TScriptNode*, std::string&) {
    Environment().Trace().CreateTracer();
    SetPrintTarget(Environment().SystemWindowHandle(TSystemWindow::Tracer), 1);
    return 0;
}

// Graph windows are found through the current graph, not through a TSystemWindow value, so the
// selection follows whichever graph is current at the time of the call.
long double SelectGraph(int, TScriptNode*, std::string&) {
    SetPrintTarget(Environment().GraphWindowHandle(CurrentGraph()), 1);
    return 0;
}

// The window of the active 2D view, when it is a window of its own (not the main window).
long double Select2D3D(int, TScriptNode*, std::string&) {
    // Without an active 2D view, or when that view sits in the main window, the print target is
    // left as it was; no error is reported.
    const IDrawEngine* view = Views().Engines().Active2D;
    const TWindowHandle window = view != nullptr ? Views().GetTopLevelWindow(view->WindowHandle()) : 0;
    if (window != 0 && window != Environment().SystemWindowHandle(TSystemWindow::Main)) SetPrintTarget(window, 1);
    return 0;
}

// Leaves the print target alone, so a window command with this selector runs with the target that
// was set before.
long double SelectNothing(int, TScriptNode*, std::string&) {
    return 0;
}

// --- Window commands: parameter 1, the selector, is evaluated last ---

template <int Command> long double WindowCommandOf(int, TScriptNode* node, std::string& text) {
    // One template serves all the commands. x and y are filled for move and size and stay 0 for
    // the others.
    double x = 0;
    double y = 0;
    if (Command == kWindowMove || Command == kWindowSize) {
        // Parameters 3 and 2 come before the selector because evaluating them may itself run a
        // selector; read later, they could replace the target that parameter 1 has just set.
        y = static_cast<double>(Num(node, 3, text));
        x = static_cast<double>(Num(node, 2, text));
    }
    // Evaluated for its effect on the print target; its number is dropped.
    Num(node, 1, text);
    text.clear();
    // Stays 0 unless WindowCommand writes an answer, as a query such as the width would.
    double result = 0;
    WindowCommand(Command, x, y, result);
    return result;
}

// --- Display built-ins ---

// Atom [, caption [, root text [, editor [, atom info [, VEG [, ignored]]]]]].
long double DisplayTreeView(int, TScriptNode* node, std::string& text) {
    // When the atom does not resolve, the call ends before the other parameters are evaluated, so
    // their side effects do not happen either.
    TAtom* root = nullptr;
    if (!AtomParameter(node, 1, root)) return 0;
    std::string caption;
    std::string rootText;
    Text(node, 2, caption);
    Text(node, 3, rootText);
    // A switch is on for exactly 1; 2 or -1 leaves it off.
    const bool editor = Int(node, 4, text) == 1;
    const bool info = Int(node, 5, text) == 1;
    const bool veg = Int(node, 6, text) == 1;
    // Evaluated although the value is not used, so any effect of the expression still takes place.
    Num(node, 7, text);
    text.clear();
    Environment().ModelTree().ShowTree(caption, rootText, root, editor, info, veg);
    return 0;
}

// [digital [, date [, analog [, refresh rate]]]]; the clock counts from the simulator's base time,
// the wall-clock start of the run.
long double DisplayClock(int, TScriptNode* node, std::string& text) {
    const bool digital = Int(node, 1, text) == 1;
    const bool date = Int(node, 2, text) == 1;
    const bool analog = Int(node, 3, text) == 1;
    // Fourth in the script call but third in ShowClock, ahead of analog; keep the two orders apart
    // when changing either.
    const std::int32_t rate = Int(node, 4, text);
    text.clear();
    // WallClockStart is divided from seconds into days: 129600 seconds become 1.5. Without a
    // simulator the clock gets 0.
    const double start = gSimulator != nullptr ? gSimulator->WallClockStart / kSecondsPerDay : 0;
    Environment().Clock().ShowClock(digital, date, rate, analog, start);
    return 0;
}

// Creation comes first, so the call also works when no tracer has been made yet.
long double DisplayTracer(int, TScriptNode*, std::string&) {
    TraceWindows& trace = Environment().Trace();
    trace.CreateTracer();
    trace.ShowTracer();
    return 0;
}

long double DisplayErrorTracer(int, TScriptNode*, std::string&) {
    TraceWindows& trace = Environment().Trace();
    trace.CreateErrorTracer();
    trace.ShowErrorTracer();
    return 0;
}

long double TraceClear(int, TScriptNode*, std::string&) {
    Environment().Trace().ClearTracer();
    return 0;
}

// On [, next number].
long double TraceNumbers(int, TScriptNode* node, std::string& text) {
    // The tracer is created before its numbering is set, so numbering can be prepared before the
    // window is shown.
    TraceWindows& trace = Environment().Trace();
    trace.CreateTracer();
    // Any value other than 0 switches numbering on, unlike the display switches that ask for
    // exactly 1.
    trace.TraceNumbers(Num(node, 1, text) != 0);
    // With one parameter the next number is not touched, so switching numbering on does not
    // restart the count from here.
    if (ParamCount(node) >= 2) trace.SetNextLineNumber(Int(node, 2, text));
    text.clear();
    return 0;
}

long double DisplayQ7Script(int, TScriptNode*, std::string&) {
    Environment().LoadWordList();
    return 0;
}

template <TSystemWindow Window> long double ShowWindow(int, TScriptNode*, std::string&) {
    Environment().SetSystemWindowShown(Window, true);
    return 0;
}

// The options dialog starts from the preferences each time it is shown.
long double DisplaySettings(int, TScriptNode*, std::string&) {
    Environment().ShowOptionsDialog();
    return 0;
}

// 1 shows the window, anything else hides it.
template <TSystemWindow Window> long double ShowOrHideWindow(int, TScriptNode* node, std::string& text) {
    const bool shown = Int(node, 1, text) == 1;
    text.clear();
    Environment().SetSystemWindowShown(Window, shown);
    return 0;
}

long double DisplayMemoryMonitor(int, TScriptNode*, std::string&) {
    Environment().ShowMemoryMonitor();
    return 0;
}

// [speed type].
long double DisplayRunControl(int, TScriptNode* node, std::string& text) {
    // The speed type is changed before the window is shown. With no parameter the run keeps its
    // present speed type and the window is just shown.
    if (ParamCount(node) >= 1) Environment().Run().doRunChangeTo(Int(node, 1, text));
    text.clear();
    Environment().SetSystemWindowShown(TSystemWindow::RunControl, true);
    return 0;
}

// [file [, filter]].
long double DisplayEditor(int, TScriptNode* node, std::string&) {
    // The file name is handed over as written; ResolvePath is not applied here, as it is in
    // SetIcon.
    std::string fileName;
    std::string filter;
    Text(node, 1, fileName);
    Text(node, 2, filter);
    Environment().ShowTextEditor(fileName, filter);
    return 0;
}

// File [, text page]: 1 opens a text page (rich text for a rich-text file, plain text kept plain for
// any other), anything else a script page.
long double DisplayEditorFile(int, TScriptNode* node, std::string& text) {
    std::string fileName;
    Text(node, 1, fileName);
    const bool rich = Int(node, 2, text) == 1;
    text.clear();
    Environment().AddTextEditorPage(fileName, rich);
    return 0;
}

long double DisplayGraph(int, TScriptNode*, std::string&) {
    bool shown = false;
    // A standard exception from the chart code is turned into the same script error as a plain
    // failure, so it does not leave this built-in. The result is 0 in either case; a script learns
    // of the failure through the error report.
    try {
        shown = Environment().Charts().ShowGraph(CurrentGraph());
    } catch (const std::exception&) {
        shown = false;
    }
    if (!shown) gInterpreter->ReportError("Error displaying graph.");
    return 0;
}

// 1 makes the debugger window (bound to the interpreter once) and shows it; anything else hides it.
long double DisplayDebugger(int, TScriptNode* node, std::string& text) {
    const bool on = Int(node, 1, text) == 1;
    text.clear();
    DebuggerForm& debugger = Environment().Debugger();
    // Hiding leaves the interpreter binding in place, so showing the window again does not attach
    // a second time.
    if (!on) {
        Environment().SetSystemWindowShown(TSystemWindow::Debugger, false);
        return 0;
    }
    // Remembers across calls which interpreter was attached. Attaching is repeated when
    // gInterpreter points to another one, and it is done before the window is shown.
    static TInterpreter* bound = nullptr;
    if (bound != gInterpreter) {
        debugger.AttachInterpreter(gInterpreter);
        bound = gInterpreter;
    }
    debugger.ShowAndFocus();
    return 0;
}

// The result string carries the expression to AddWatch and is emptied only after that call;
// clearing it sooner would add an empty watch.
long double AddWatch(int, TScriptNode* node, std::string& text) {
    Text(node, 1, text);
    Environment().AddWatch(text);
    text.clear();
    return 0;
}

// 0 hides the layers window, 1 shows it, 2 asks for a layer: the chosen id, 0 when cancelled.
long double DisplayLayers(int, TScriptNode* node, std::string& text) {
    const std::int32_t mode = Int(node, 1, text);
    text.clear();
    LayerDialog& layers = Environment().Layers();
    // The dialog's return value is the result of the call. A mode other than 0, 1 or 2 changes
    // nothing and gives 0.
    if (mode == 2) return layers.ShowModal();
    if (mode == 0 || mode == 1) layers.SetShown(mode == 1);
    return 0;
}

// [show [, modal]].
long double DisplayResourceManager(int, TScriptNode* node, std::string& text) {
    // A missing first parameter means show, and so does any value above 0; 0 and negative values
    // hide.
    const bool show = ParamCount(node) < 1 || Num(node, 1, text) > 0;
    const bool modal = Num(node, 2, text) > 0;
    text.clear();
    // Modal wins over the first parameter: with 0 and 1 the manager still opens modally, since
    // show is not looked at in that branch.
    if (modal)
        Views().ShowModalResourceManager();
    else
        Views().DisplayResourceManager(show);
    return 0;
}

// Width, height: the chosen icon when confirmed, else 0.
long double DisplayIconBrowser(int, TScriptNode* node, std::string& text) {
    const std::int32_t width = Int(node, 1, text);
    const std::int32_t height = Int(node, 2, text);
    text.clear();
    return Views().DisplayIconBrowser(width, height);
}

long double TreeRefresh(int, TScriptNode*, std::string&) {
    Environment().ModelTree().RefreshTree();
    return 0;
}

long double ProcessMessages(int, TScriptNode*, std::string&) {
    Environment().ProcessMessages();
    return 0;
}

long double SetIcon(int, TScriptNode* node, std::string& text) {
    Text(node, 1, text);
    const std::string fileName = ResolvePath(text);
    text.clear();
    // The icon is set only if the resolved path is a regular file, because the second operand is
    // skipped otherwise. The result is 1 when both tests succeed, so a missing file and a refused
    // icon both give 0.
    return FileExists(fileName) && Environment().SetApplicationIcon(fileName) ? 1 : 0;
}

// On [, maximum [, position [, text]]]; off frees the window and ignores the rest.
long double ProgressBar(int, TScriptNode* node, std::string& text) {
    EnvironmentServices& environment = Environment();
    const bool on = Num(node, 1, text) != 0;
    // The window is switched on before its maximum, position and text are set, so that they reach
    // an existing window.
    environment.SetProgressWindow(on);
    if (on) {
        // Settings that are left out keep their values: a call with 1, 100 sets the maximum to 100
        // and touches neither position nor text. The maximum goes first, so the new position is
        // set against the new range.
        const int count = ParamCount(node);
        if (count >= 2) environment.SetStatusProgressMax(Int(node, 2, text));
        if (count >= 3) environment.SetStatusProgress(Int(node, 3, text));
        if (count >= 4) environment.SetStatusLine(Text(node, 4, text));
    }
    text.clear();
    return 0;
}

// On [, file]: progress while script files are read.
long double ProgressBarForOpen(int, TScriptNode* node, std::string& text) {
    EnvironmentServices& environment = Environment();
    // The line last set by this built-in, kept across calls so that an unchanged line is not set
    // again.
    static std::string shownLine;
    const bool on = Num(node, 1, text) != 0;
    // The global flag follows the parameter in both directions and is set before the window is
    // touched.
    gProgressBarForOpen = on;
    if (!on) {
        environment.SetProgressWindow(false);
        // Forgetting the line makes the next file's text count as new, even when it is the same
        // file as before.
        shownLine.clear();
        text.clear();
        return 0;
    }
    // The general line is set just when the window is made here; a window that already exists
    // keeps its text until a file name arrives.
    if (!environment.ProgressWindowExists()) {
        environment.SetProgressWindow(true);
        shownLine = GetLangText(kTextReadingFile) + "...";
        environment.SetStatusLine(shownLine);
    }
    if (ParamCount(node) >= 2) {
        Text(node, 2, text);
        // For "models/a.txt" the line is the language text followed by " a.txt...", without the
        // folder.
        const std::string line = GetLangText(kTextReadingFile) + " " + FileNameOnly(text) + "...";
        // The assignment inside the call stores the new line and passes it on in one step, so the
        // remembered line matches the one sent.
        if (line != shownLine) environment.SetStatusLine(shownLine = line);
    }
    text.clear();
    return 0;
}

// Binds function numbers to handlers. The template arguments fix the window or command of a row,
// so another window of the same kind needs a new row rather than a new function. The rows are
// grouped by purpose and not sorted by number, so look for a number in the whole table before
// adding one.
const TFunctionTableRow kSystemWindowRows[] = {
    {482, Select<TSystemWindow::Main, 1>},
    {468, Select<TSystemWindow::Interact, 1>},
    {469, Select<TSystemWindow::Database, 1>},
    {470, Select2D3D},
    {471, Select<TSystemWindow::ModelTree, 1>},
    {472, SelectErrorTracer},
    {474, SelectTracer},
    {473, Select<TSystemWindow::Clock, 0>},
    {475, Select<TSystemWindow::FunctionOverview, 1>},
    {477, Select<TSystemWindow::RunControl, 0>},
    {478, Select<TSystemWindow::Options, 0>},
    {479, Select<TSystemWindow::TextEditor, 1>},
    {480, SelectGraph},
    {481, Select<TSystemWindow::Edit, 0>},
    {667, Select<TSystemWindow::Table, 1>},
    {557, Select<TSystemWindow::Debugger, 1>},
    {885, Select<TSystemWindow::ApplicationVariables, 0>},
    {887, Select<TSystemWindow::Watches, 0>},
    {1097, Select<TSystemWindow::EditFieldsOverview, 0>},
    {844, Select<TSystemWindow::Progress, 1>},
    {476, SelectNothing},
    {462, WindowCommandOf<kWindowRestore>},
    {463, WindowCommandOf<kWindowMove>},
    {464, WindowCommandOf<kWindowSize>},
    {465, WindowCommandOf<kWindowMinimize>},
    {466, WindowCommandOf<kWindowMaximize>},
    {467, WindowCommandOf<kWindowClose>},
    {668, WindowCommandOf<kWindowVisible>},
    {669, WindowCommandOf<kWindowWidth>},
    {670, WindowCommandOf<kWindowHeight>},
    {671, WindowCommandOf<kWindowLeft>},
    {672, WindowCommandOf<kWindowTop>},
    {943, WindowCommandOf<kWindowActivate>},
    {45, DisplayTreeView},
    {51, DisplayClock},
    {76, DisplayTracer},
    {50, DisplayErrorTracer},
    {827, TraceClear},
    {828, TraceNumbers},
    {77, DisplayQ7Script},
    {26, ShowWindow<TSystemWindow::Interact>},
    {41, DisplayMemoryMonitor},
    {121, DisplayRunControl},
    {258, DisplaySettings},
    {269, DisplayEditor},
    {270, DisplayEditorFile},
    {292, DisplayGraph},
    {556, DisplayDebugger},
    {884, ShowOrHideWindow<TSystemWindow::ApplicationVariables>},
    {886, ShowOrHideWindow<TSystemWindow::Watches>},
    {951, AddWatch},
    {940, DisplayLayers},
    {1049, DisplayResourceManager},
    {80, DisplayIconBrowser},
    {819, TreeRefresh},
    {822, ProcessMessages},
    {830, SetIcon},
    {843, ProgressBar},
    {845, ProgressBarForOpen},
};

} // namespace

void RegisterSystemWindowBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kSystemWindowRows);
}

} // namespace kq
