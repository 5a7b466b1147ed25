/*
 * Turns script calls into operations on the main window's menu bar, its speed bars and a popup
 * menu. Each routine reads what parameters it has, with the result string as scratch space, and
 * empties that string so the call yields a number and no text. The work then goes to the floating
 * bar, or for popups to the environment; no menu state is kept here. Adding or deleting a menu and
 * showing or hiding a speed bar also update the main form's height afterwards.
 */
#include "builtins/menus.h"

#include <chrono>
#include <string>

#include "kernel/script/builtin_support.h"
#include "kernel/script/callin.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"

namespace kq {

namespace {

// Looked up anew on each use, so no reference to the bar is held between calls.
FloatingBar& Bar() {
    return Environment().Main().Bar();
}

long double NewMenu(int, TScriptNode* node, std::string& result) {
    const std::string caption = Text(node, 1, result);
    result.clear();
    MainWindow& main = Environment().Main();
    main.ShowMainWindow(caption, kWindowNormal, 0);
    // The callback captures nothing, so it stays valid after this call returns. It runs the code
    // for its effects and drops the text it gives.
    main.CreateMainMenuBar(caption, [](const std::string& code) {
        std::string ignored;
        EvaluateToTextCallback(code, ignored);
    });
    return 0;
}

// AddMenu(caption, parent, code [, shortcut [, checked [, grayed]]]).
long double AddMenu(int, TScriptNode* node, std::string& result) {
    // Parameters are evaluated in the order 3, 4, 5, 6, 2, 1, which matters when they are
    // expressions with side effects. The texts are kept in strings of their own because every read
    // shares the result buffer.
    const std::string code = Text(node, 3, result);
    const std::string shortCut = Text(node, 4, result);
    // Only exactly 1 switches the flag on; 2 or -1 count as off.
    const bool checked = Int(node, 5, result) == 1;
    const bool grayed = Int(node, 6, result) == 1;
    const std::string parent = Text(node, 2, result);
    const std::string caption = Text(node, 1, result);
    result.clear();
    // A failure is reported, yet the height is still updated and the call gives 0 either way.
    if (!Bar().AddMenu(caption, parent, code, shortCut, checked, grayed))
        gInterpreter->ReportError("Could not create menu");
    Environment().Main().UpdateMainFormHeight();
    return 0;
}

long double DeleteMenu(int, TScriptNode* node, std::string& result) {
    const std::string caption = Text(node, 1, result);
    result.clear();
    if (!Bar().DeleteMenu(caption)) gInterpreter->ReportError("Could not delete menu");
    Environment().Main().UpdateMainFormHeight();
    return 0;
}

long double GrayMenu(int, TScriptNode* node, std::string& result) {
    const std::string caption = Text(node, 1, result);
    const bool gray = Int(node, 2, result) == 1;
    result.clear();
    // Failure shows only in the returned 0; unlike DeleteMenu, no error is reported.
    return Bar().GrayMenu(caption, gray) ? 1 : 0;
}

long double MenuExists(int, TScriptNode* node, std::string& result) {
    const std::string caption = Text(node, 1, result);
    result.clear();
    return Bar().MenuExists(caption) ? 1 : 0;
}

long double MenuChecked(int, TScriptNode*, std::string& result) {
    result.clear();
    // Not a plain query: each call asks the bar to toggle, so a script should call it once per
    // click and keep the answer.
    return Bar().ToggleLastClickedChecked() ? 1 : 0;
}

// ShowSpeedBar(bar [, caption]).
long double ShowSpeedBar(int paramCount, TScriptNode* node, std::string& result) {
    const int bar = Int(node, 1, result);
    // With a caption only SetSpeedBarCaption is called; the bar's own ShowSpeedBar is reached just
    // in the one-parameter form.
    if (paramCount >= 2) {
        const std::string caption = Text(node, 2, result);
        Bar().SetSpeedBarCaption(bar, caption);
    } else {
        Bar().ShowSpeedBar(bar);
    }
    result.clear();
    Environment().Main().UpdateMainFormHeight();
    return 0;
}

long double HideSpeedBar(int, TScriptNode* node, std::string& result) {
    const int bar = Int(node, 1, result);
    result.clear();
    Bar().HideSpeedBar(bar);
    Environment().Main().UpdateMainFormHeight();
    return 0;
}

// ShowButton(bar, position, code, hint, picture file).
long double ShowButton(int, TScriptNode* node, std::string& result) {
    const int bar = Int(node, 1, result);
    const int position = Int(node, 2, result);
    const std::string code = Text(node, 3, result);
    const std::string hint = Text(node, 4, result);
    const std::string picture = Text(node, 5, result);
    result.clear();
    Bar().ShowButton(bar, position, code, hint, picture);
    return 0;
}

long double HideButton(int, TScriptNode* node, std::string& result) {
    const int bar = Int(node, 1, result);
    const int button = Int(node, 2, result);
    result.clear();
    Bar().HideButton(bar, button);
    return 0;
}

// How long PopupMenu waits for a choice: 3e-5 days.
constexpr std::chrono::milliseconds kPopupMenuWait{2592};

// PopupMenu(x, y, entries), its parameters taken from the last: the number of the entry chosen
// while the events are handled for kPopupMenuWait after the menu came up; 0 when none was chosen
// by then.
long double PopupMenu(int, TScriptNode* node, std::string& result) {
    const std::string items = Text(node, 3, result);
    const int y = Int(node, 2, result);
    const int x = Int(node, 1, result);
    result.clear();
    EnvironmentServices& environment = Environment();
    // No menu to show (no display): -1 at once, where waiting would only delay the script and 0 would
    // read as a menu left without a choice.
    if (environment.ShowPopupMenu(x, y, items) < 0) return -1;
    // The wait is bounded: 0.00003 days * 86,400,000 ms = 2592 ms, about 2.6 seconds.
    return environment.WaitForPopupChoice(kPopupMenuWait);
}

// Pairs each built-in's number with its routine; the rows need not be sorted, as 18 after 413
// shows.
const TFunctionTableRow kMenuRoutines[] = {
    {411, NewMenu},      {412, AddMenu},      {413, DeleteMenu}, {18, GrayMenu},
    {587, MenuExists},   {265, MenuChecked},  {261, ShowSpeedBar}, {262, HideSpeedBar},
    {263, ShowButton},   {264, HideButton},   {183, PopupMenu},
};

} // namespace

void RegisterMenuBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kMenuRoutines);
}

} // namespace kq
