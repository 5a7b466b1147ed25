/*
 * Lets scripts run, compile, time and inspect other scripts. Text and files are handed to the
 * global interpreter, whose value becomes the result of the call; file runs also turn exceptions
 * into reported errors. The syntax functions compile without running: they switch off the
 * unwrapping of protected code for the compile, read what they need from the node tree and free
 * it. The debugger and timer functions change state that outlasts the call, in the interpreter and
 * in gTimerEvent.
 */
#include "builtins/script_execution.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>

#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/model_changes.h"
#include "kernel/simulation/timer_event.h"

namespace kq {

namespace {

// Compiles with protected code left in its protected form, as the syntax window shows it.
PScriptNode CompileWithoutUnwrapping(TInterpreter& interpreter, const std::string& text) {
    // The destructor turns the switch on again however the function is left, also when the compile
    // throws. It sets true, not the earlier value, so a caller cannot keep the switch off across
    // this call.
    struct TUnwrapAgain {
        bool& Switch;
        ~TUnwrapAgain() { Switch = true; }
    } again{interpreter.UnwrapProtected};
    interpreter.UnwrapProtected = false;
    return interpreter.CompileText(text);
}

// Copies a node and everything below it into display items that hold their own strings, so the
// node tree can be freed afterwards. The flags are tested in order, and a node with none of the
// three is taken as a function call. A text node abc shows as [abc].
TSyntaxTreeItem SyntaxTreeOf(const TInterpreter& interpreter, const TScriptNode& node) {
    TSyntaxTreeItem item;
    if (node.Flags & kNodeNumber) {
        item.Text = FormatShortest(node.Value);
        item.Image = TSyntaxTreeItem::kNumber;
    } else if (node.Flags & kNodeText) {
        item.Text = "[" + node.Text + "]";
        item.Image = TSyntaxTreeItem::kText;
    } else if (node.Flags & kNodeVariable) {
        item.Text = node.Variable->Name;
        item.Image = TSyntaxTreeItem::kVariable;
    } else {
        item.Text = interpreter.FunctionName(node.FunctionId);
        for (const TScriptNode* param : node.Params)
            item.Children.push_back(SyntaxTreeOf(interpreter, *param));
        // Chosen after the loop, because the image depends on whether the call got any children.
        item.Image = item.Children.empty() ? TSyntaxTreeItem::kCall : TSyntaxTreeItem::kCallWithParams;
    }
    return item;
}

// Runs a script file; what escapes it (a file the reader cannot take) is reported for the call.
long double RunFile(TScriptNode* node, const std::string& fileName, const std::string& section, bool model,
                    std::string& result) {
    // The file's own text result is not passed on: the script gets the number of the run and, from
    // a run without an exception, an empty text.
    result.clear();
    try {
        return model ? gInterpreter->ExecuteModelFile(fileName, section)
                     : gInterpreter->ExecuteFile(fileName, section);
    } catch (const std::exception& e) {
        return ReportBuiltinError(node, e.what());
    }
}

// The high-resolution counter: nanoseconds of a monotonic clock.
std::uint64_t ReadHighResolutionCounter() {
    // A steady clock never runs backwards, so a later reading is not below an earlier one. Its
    // starting point is arbitrary; only differences mean something.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// The script is read into its own string because the result string receives the output while that
// script runs.
long double ExecString(int, TScriptNode* node, std::string& result) {
    std::string script;
    gInterpreter->EvalParamAsText(node, 1, script);
    result.clear();
    return gInterpreter->ExecuteText(script, result);
}

long double ExecFile(int, TScriptNode* node, std::string& result) {
    const std::string fileName = Text(node, 1, result);
    return RunFile(node, fileName, "", false, result);
}

long double ExecFileSection(int, TScriptNode* node, std::string& result) {
    const std::string fileName = Text(node, 1, result);
    const std::string section = Text(node, 2, result);
    return RunFile(node, fileName, section, false, result);
}

// Unlike the file routines, this one has no handler: an exception from the script passes on to the
// caller. The text result stays empty.
long double ExecScript(int, TScriptNode* node, std::string& result) {
    const std::string script = Text(node, 1, result);
    const std::string section = Text(node, 2, result);
    result.clear();
    return gInterpreter->ExecuteTextSection(script, section);
}

// A model file that runs without an error leaves the model as its file holds it; one that reported
// an error leaves the model changed, since the program holds less than the file.
long double ExecModelFile(int, TScriptNode* node, std::string& result) {
    const std::string fileName = Text(node, 1, result);
    // Counted after the file name is read, so errors from evaluating that parameter are not blamed
    // on the file. With 4 error lines before and 4 after, the model is marked unchanged; with 5 it
    // counts as changed.
    const std::uint64_t errors = ErrorLineCount();
    const long double last = RunFile(node, fileName, "", true, result);
    if (ErrorLineCount() == errors)
        MarkModelUnchanged();
    else
        NoteModelChange();
    return last;
}

// Both settings are global and stay in force after the call; nothing here sets them back.
long double NoUpdateToKQ6(int, TScriptNode*, std::string&) {
    gModelUpgradeChoice = 1;
    gNoModelUpgrade = true;
    return 0;
}

long double IsLoading(int, TScriptNode*, std::string&) {
    return gModelLoading ? 1 : 0;
}

// Keeps a script with its count for the timer. TimerEvent gives the text back, and an assignment
// to TimerEvent replaces it with a count of 1.
long double SetTimerEvent(int, TScriptNode* node, std::string& result) {
    const std::string script = Text(node, 1, result);
    const std::int32_t count = Int(node, 2, result);
    gTimerEvent.Set(*gInterpreter, script, count);
    result.clear();
    return 0;
}

long double TimerEvent(int, TScriptNode*, std::string& result) {
    result = gTimerEvent.Text();
    return 0;
}

long double DispatchError(int, TScriptNode* node, std::string& result) {
    gInterpreter->ReportError(Text(node, 1, result));
    // The message was read into the result string and would otherwise come back as the text
    // result.
    result.clear();
    return 0;
}

// Without a parameter this only asks for the state. The answer is read from the interpreter after
// the change, not taken from the parameter.
long double Debug(int paramCount, TScriptNode* node, std::string& result) {
    if (paramCount >= 1) gInterpreter->SetDebugMode(Num(node, 1, result) != 0);
    return gInterpreter->DebugModeOn() ? 1 : 0;
}

// With a first parameter other than 0, debug mode is turned on and the debugger entered. Without
// one, or with 0, the debugger is entered only if debug mode is on already.
long double EnterDebugger(int paramCount, TScriptNode* node, std::string& result) {
    TInterpreter& interpreter = *gInterpreter;
    const bool on = paramCount >= 1 && Num(node, 1, result) != 0;
    if (on) {
        // Both refusals come before debug mode is switched on, so a refused call leaves the
        // debugger state as it was.
        if ((interpreter.DebugState & kDebugNotDebuggable) || interpreter.CodeKind > kCodeUserEvents) {
            interpreter.ReportError("Can not enter the debugger");
            return 0;
        }
        if (!(node->Flags & kNodeLinked)) {
            interpreter.ReportError("Can not enter the debugger in protected code");
            return 0;
        }
        interpreter.SetDebugMode(true);
    } else if (!interpreter.DebugModeOn()) {
        return 0;
    }
    interpreter.EnterDebugger();
    interpreter.OpenDebugger();
    // Keeps only the bit that forbids debugging and replaces all others with step-in, so no
    // earlier stepping mode survives.
    interpreter.DebugState =
        static_cast<std::uint8_t>((interpreter.DebugState & kDebugNotDebuggable) | kDebugStepIn);
    interpreter.SetContinue(true);
    return 0;
}

long double ClockCycles(int paramCount, TScriptNode* node, std::string& result) {
    // Read before the first clock reading, so that evaluating this parameter is not part of the
    // measured time.
    const bool processorCycles = paramCount >= 2 && Num(node, 2, result) != 0;
    // Both readings must come from the same counter, since the two count in different units; a
    // second parameter other than 0 picks the time stamp counter, otherwise the result is in
    // nanoseconds.
    auto read = processorCycles ? ReadTimeStampCounter : ReadHighResolutionCounter;
    const std::uint64_t start = read();
    // Evaluated only for the time it takes; its value is dropped.
    gInterpreter->EvalParam(node, 1);
    const std::uint64_t end = read();
    result.clear();
    return static_cast<long double>(end - start);
}

long double ShowSyntaxTree(int, TScriptNode* node, std::string& result) {
    const std::string script = Text(node, 1, result);
    Environment().ShowSyntaxTrees(BuildSyntaxTrees(*gInterpreter, script));
    result.clear();
    return 0;
}

long double ArrangeSyntax(int, TScriptNode* node, std::string& result) {
    const std::string script = Text(node, 1, result);
    // Indent and depth are raised to at least 1. An indent of 4 and a depth of 3 pass 12 as the
    // limit to NodeToText.
    const int indent = std::max(Int(node, 2, result), 1);
    const int depth = std::max(Int(node, 3, result), 1);
    result.clear();
    PScriptNode tree = CompileWithoutUnwrapping(*gInterpreter, script);
    // A script that does not compile gives an empty text, as the result was cleared before.
    if (tree == nullptr) return 0;
    gInterpreter->NodeToText(tree, 0, indent, true, depth * indent, result);
    FreeExprNode(tree);
    return 0;
}

const TFunctionTableRow kScriptExecutionRoutines[] = {
    {25, ExecFile},       {44, ExecFileSection}, {157, ExecString},     {259, ArrangeSyntax},
    {272, SetTimerEvent}, {305, ShowSyntaxTree}, {581, DispatchError},  {663, TimerEvent},
    {699, ExecScript},    {716, IsLoading},      {820, EnterDebugger},  {918, ClockCycles},
    {927, Debug},         {1282, ExecModelFile}, {1283, NoUpdateToKQ6},
};

// Set(TimerEvent, text): the per-frame script runs every frame.
void SetTimerEventTarget(const TAssignment& assignment) { gTimerEvent.Set(*gInterpreter, assignment.Text, 1); }

// The same number as the TimerEvent routine: reading goes through the routine table, assigning
// through this one.
const TTargetRow kScriptExecutionTargets[] = {{663, SetTimerEventTarget}};

} // namespace

// Gives one tree for each statement. One that does not compile still gets an entry, with a message
// as its text, so positions in the list match those of the statements.
std::vector<TSyntaxTreeItem> BuildSyntaxTrees(TInterpreter& interpreter, const std::string& text) {
    std::vector<std::string> statements;
    SplitStatements(statements, StripControlChars(text), "");
    std::vector<TSyntaxTreeItem> trees;
    for (const std::string& statement : statements) {
        PScriptNode tree = CompileWithoutUnwrapping(interpreter, statement);
        if (tree == nullptr) {
            trees.push_back({GetLangText(5108), TSyntaxTreeItem::kCall, {}});
            continue;
        }
        trees.push_back(SyntaxTreeOf(interpreter, *tree));
        // The caller of the compile owns the tree and frees it; the item made from it stays valid.
        FreeExprNode(tree);
    }
    return trees;
}

// The loop goes on after a failure, so each statement is compiled even when the answer is already
// false. A text that yields no statements counts as correct.
bool CheckScriptSyntax(TInterpreter& interpreter, const std::string& text) {
    std::vector<std::string> statements;
    SplitStatements(statements, StripControlChars(text), "");
    bool compiles = true;
    for (const std::string& statement : statements) {
        PScriptNode tree = CompileWithoutUnwrapping(interpreter, statement);
        compiles = compiles && tree != nullptr;
        FreeExprNode(tree);
    }
    return compiles;
}

// Enters the routines for calls and, separately, the setter that makes TimerEvent assignable.
void RegisterScriptExecutionBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kScriptExecutionRoutines);
    ApplyTargetRows(kScriptExecutionTargets);
}

} // namespace kq
