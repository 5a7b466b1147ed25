#pragma once
// The Q7 Script interpreter: the function registry, the compiler that turns one statement into a
// call tree, the evaluator that runs it, the entry points that run script texts and files, and error
// reporting.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/base/number_text.h"
#include "kernel/script/script_node.h"
#include "kernel/script/script_variable.h"
#include "kernel/script/support_lists.h"

namespace kq {

struct TAtom;
class TAtomHandler;
class TInterpreter;
class TProfilerMeasurement;
class TScriptTextWindow;
struct TFileSite;

// The low 32 bits of Value rounded as RoundToInt rounds: every whole parameter of a built-in.
inline std::int32_t LowInteger(long double value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(RoundToInt(value))));
}

inline constexpr int kBuiltinCount = 1287;      // ids 1..1287; user functions follow
inline constexpr int kFunctionTableSize = 1345; // ids 0..1344
inline constexpr int kBuiltinCategoryCount = 47;
inline constexpr int kMaxCallParams = 255;
inline constexpr int kHelpTextBase = 30000;   // language text of the help of built-in id
inline constexpr int kSyntaxTextBase = 40000; // language text of the syntax line of built-in id
inline constexpr int kAttFunctionId = 62;
inline constexpr int kNamedAttFunctionId = 648;
inline constexpr int kGuiInstanceFunctionId = 869;

// Debug state: bits 0..6 the mode (0 off, 1 run, 2 step over, 3 step in), bit 7 not debuggable.
inline constexpr std::uint8_t kDebugModeMask = 0x7F;
inline constexpr std::uint8_t kDebugNotDebuggable = 0x80;

// Modes of the debug state.
enum : std::uint8_t { kDebugOff = 0, kDebugRun = 1, kDebugStepOver = 2, kDebugStepIn = 3 };

// The commands of the debugger form that act on the interpreter.
enum class TDebuggerCommand {
    StepIn,   // stop at the next statement at any depth
    StepOver, // run the held statement through, stop at the next one after it
    Run,      // go on without stopping
    Stop,     // stop at the next statement of a free run
    Reset,    // end the held script (abort code 0)
};

// Kinds of running code (TInterpreter::CodeKind), one at a time.
enum : std::uint8_t {
    kCodeSimulation = 1, // events and triggers
    kCodeAnimation = 2,  // draw code
    kCodeUserEvents = 4, // GUI forms, the atom editor
    kCodeCommands = 8,   // automation, watches, immediate statements, model files, the first script
};

// The current trigger number while a user-defined function runs.
inline constexpr std::uint8_t kTriggerUserFunction = 255;

// 0 normal; at 2 ReportError writes nothing.
extern int gSilentMode;

// The one interpreter; set by whoever creates it.
extern TInterpreter* gInterpreter;

// Set while a script file runs (ExecuteFile); read by IsLoading and atom look-ups during loading.
extern bool gModelLoading;
// The answer of this load to the question about updating an older model (0 not asked, 1 keep the
// model's atom versions), and whether the next save keeps them too. Both set by NoUpdateToKQ6.
extern int gModelUpgradeChoice;
extern bool gNoModelUpgrade;

// The abort of the interpreter: Code 0 ends the running script, 1 asks to stop in the debugger
// (and ends the script when no debugger can stop it). It is not a std::exception, so handlers of
// the built-ins that catch std::exception let it pass unchanged.
class EDebugger {
public:
    explicit EDebugger(std::int32_t code) : Code(code) {}
    std::int32_t Code;
};

// The routine of each function id. Every write goes through Set and makes a new edition, so that a
// keeper of compiled trees, whose calls took their routines from the table, knows with one number
// that none of them changed.
class TFunctionTable {
public:
    TBuiltinFunction operator[](std::size_t id) const { return fRoutines[id]; }
    void Set(std::size_t id, TBuiltinFunction routine) {
        fRoutines[id] = routine;
        ++fEdition;
    }
    std::uint64_t Edition() const { return fEdition; }

private:
    std::array<TBuiltinFunction, kFunctionTableSize> fRoutines{};
    std::uint64_t fEdition = 0;
};

// While files are opened with progress shown: compiling a statement advances the status window's
// progress by the statement's length.
extern bool gProgressBarForOpen;

// The registry record of one function.
struct TSyntax {
    std::uint8_t MinParams = 0;
    std::uint8_t MaxParams = 0; // 255: any number up to the compiler's limit
    bool BuiltIn = false;
    bool Settable = false;
    std::string HelpText;
    std::string SyntaxText;
    bool Visible = true;
    TExpression Body; // user functions: the definition
    // User functions: the registry generation in which the id was given to this function. Ids are
    // handed out again after UnregisterUserFunctions; a call node records the generation it was
    // compiled against, so a stale call can be told from a call of the new owner of the id.
    std::uint32_t Generation = 0;

    TSyntax() = default;
    TSyntax(const TSyntax&) = delete;
    TSyntax& operator=(const TSyntax&) = delete;
    ~TSyntax() { FreeExprNode(Body.Code); }
};

// One named constant as the editor's overview lists it.
struct TConstant {
    std::string Name;
    std::int32_t Value = 0;
    int CategoryIndex = -1; // index in the categories, -1 when the category was unknown
    std::string HelpText;
    std::string SyntaxText;
};

// One row of the built-in constant table.
struct TNamedConstantRow {
    const char* Name;
    int Category; // 1-based number of a built-in category
    std::int32_t Value;
    int HelpTextNumber; // language text, 0 for none: then HelpText is used
    const char* HelpText;
    int SyntaxTextNumber;
    const char* SyntaxText;
};

// The work record of SplitParameters.
struct TUserExpression {
    int FunctionId = 0;
    std::vector<std::string> Params;
};

// The local-name context of the compiler: the atom whose code is compiled, whose attribute names
// resolve before function names.
class TInstance;

class TLocalSyntax {
public:
    explicit TLocalSyntax(TInterpreter& owner) : fOwner(owner) {}

    TAtom* Atom = nullptr;
    // The GUI form instance whose event code is compiled; set and cleared by the GUI builder.
    TInstance* Instance = nullptr;

    // The function id of Head, or the id of the local access that Text is rewritten to.
    int Resolve(std::string& text, std::string& head);
    // A bare name may stand for an attribute of the atom or a stored item of the form instance.
    bool HasLocalNames() const { return Atom != nullptr || Instance != nullptr; }

private:
    TInterpreter& fOwner;
};

class TInterpreter {
public:
    // Builds the lists empty and fills the function table.
    TInterpreter();
    virtual ~TInterpreter();
    TInterpreter(const TInterpreter&) = delete;
    TInterpreter& operator=(const TInterpreter&) = delete;

    // --- Error reporting and entry points ---
    // Writes a script error to the error tracer, with the simulated time, atom and trigger in front
    // while an event runs and the running user function behind.
    virtual void ReportError(const std::string& text);
    // Reports an exception raised under Node's function. The report names the innermost call that
    // the exception left (noted by NoteFaultingCall), and then quotes Node's statement as well.
    void ReportEvaluationException(const TScriptNode* node, const std::exception_ptr& error);
    // Notes Node as the call that the exception now in flight leaves, unless a call inside it has
    // been noted for the same exception already.
    [[gnu::cold]] void NoteFaultingCall(const TScriptNode* node);
    // The statement of the script file being loaded that runs now; set by the file's reader.
    const TFileSite* FileSite = nullptr;
    // Where the running statement stands in the file being loaded, as reports end with it; "" when
    // no file loads, and for code that the loading statement does not run itself (events,
    // animation, user events).
    std::string FileSiteSuffix() const;

    // Compile, run and free one statement; never lets an exception out. A compile error gives 0 and
    // leaves ResultText alone.
    long double ExecuteText(const std::string& text, std::string& resultText);
    // User-event code (GUI forms, the atom editor): kind 4.
    long double ExecuteUserEvent(const std::string& text, std::string& resultText);
    // As above, with Prepare applied to the compiled tree before it runs (values put in as constants).
    long double ExecuteText(const std::string& text, std::string& resultText,
                            const std::function<void(PScriptNode)>& prepare);
    long double ExecuteUserEvent(const std::string& text, std::string& resultText,
                                 const std::function<void(PScriptNode)>& prepare);
    // Command code: kind 8, never stops in the debugger, and keeps c, i and a of a held run.
    long double ExecuteCommand(const std::string& text, std::string& resultText);
    // As above, with Prepare applied to the compiled tree before it runs (values put in as constants).
    long double ExecuteCommand(const std::string& text, std::string& resultText,
                               const std::function<void(PScriptNode)>& prepare);
    // The debugger's immediate pane: as a command, but may change c, i and a of the held run.
    long double ExecuteImmediate(const std::string& text, std::string& resultText);
    // Every statement of Text, or those of section SectionName only, as commands; the last one's number.
    long double ExecuteTextSection(std::string_view text, const std::string& sectionName);
    // The same for the text that Window holds and reads on.
    long double ExecuteTextSection(TScriptTextWindow& window, const std::string& sectionName);
    // Runs a script file (text, compressed text or binary); exceptions of the statements pass on.
    long double ExecuteFile(const std::string& fileName, const std::string& sectionName);
    long double ExecuteModelFile(const std::string& fileName, const std::string& sectionName);

    // --- Evaluation ---
    long double Evaluate(PScriptNode node, std::string& text);
    // Evaluate, with exceptions of the tree reported instead of passed on (EDebugger passes on).
    long double EvaluateGuarded(PScriptNode node, std::string& text);

    // Parameter fetchers of the built-ins; Index is 1-based. A missing parameter gives 0 and "".
    // A number constant is read in place while nothing could tell (no debugger, no break pending).
    long double EvalParamAsNumber(PScriptNode node, int index, std::string& text) {
        const PScriptNode param = ParamNode(node, index);
        if (param != nullptr && (param->Flags & kNodeNumber) && Undisturbed()) return param->Value;
        return EvalParamNode(param, text);
    }
    // Rounded to the nearest integer after adding 1e-16, a tie to the even one; the low 32 bits.
    std::int32_t EvalParamAsInteger(PScriptNode node, int index, std::string& text) {
        const PScriptNode param = ParamNode(node, index);
        if (param != nullptr && (param->Flags & kNodeNumber) && Undisturbed()) return LowInteger(param->Value);
        return EvalParamNodeInteger(param, text);
    }
    // The number of parameter Index for a built-in that has no use for its text: a number constant
    // is read as EvalParamAsNumber reads it, anything else is evaluated into a text of its own, so
    // that the caller keeps no text.
    long double ParamNumber(PScriptNode node, int index) {
        const PScriptNode param = ParamNode(node, index);
        if (param != nullptr && (param->Flags & kNodeNumber) && Undisturbed()) return param->Value;
        return EvalParamNodeNumber(param);
    }
    std::int32_t ParamInteger(PScriptNode node, int index) { return LowInteger(ParamNumber(node, index)); }
    // The text result only; a number constant has none and gives "".
    void EvalParamAsText(PScriptNode node, int index, std::string& text);
    // The same text, but a text constant is handed over as it stands in the tree, without a copy,
    // while nothing could tell (Text is then left as it was); otherwise evaluated into Text.
    const std::string& ParamText(PScriptNode node, int index, std::string& text) {
        const PScriptNode param = ParamNode(node, index);
        if (param != nullptr && (param->Flags & kNodeText) && Undisturbed()) return param->Text;
        EvalParamAsText(node, index, text);
        return text;
    }
    // The text result, or the number in general format when the text is empty; "0" when missing.
    void EvalParamAsValueText(PScriptNode node, int index, std::string& text);
    void EvalParam(PScriptNode node, int index);
    // Parameters First .. First+Count-1 into Values[0 .. Count-1], evaluated from the last to the first.
    void EvalParamsToArray(double* values, int first, int count, PScriptNode node, std::string& text);
    // Parameters 1 .. Count in order; the last one's number.
    long double EvalParamsInSequence(PScriptNode node, int count, std::string& text);
    // Node := its first parameter (nullptr when it has none); that parameter's function id.
    int FirstParamNode(PScriptNode& node) const;
    PScriptNode ParamNode(PScriptNode node, int index) const { // nullptr when missing
        if (index < 1 || index > node->ParamCount) return nullptr;
        return node->Params[static_cast<std::size_t>(index - 1)];
    }
    // True while a leaf call (one that only reads a slot) may be answered without its dispatch:
    // nothing watches the evaluation and the call stays within the nesting limit.
    bool LeafCallSkippable() const;

    long double CallUserFunction(PScriptNode node, std::string& text);
    // The built-in p: parameter Index of the innermost active user-function call.
    long double EvalUserFunctionParam(int index, std::string& text);
    // Assignment to a variable reference node; false when Node is none.
    bool SetVariable(const std::string& text, PScriptNode node, long double value);
    // Dim: sets Variable from parameter Index of the call node.
    long double AssignVariable(TScriptVariable& variable, PScriptNode node, int index, std::string& text);
    // The loop aggregates Mean .. IndexMatchRank and Correlation (FunctionId): parameter 2 of Node
    // evaluated with the loop counter 1 .. Count and folded by FunctionId; Rank for IndexMatchRank.
    // Text is a working text of the caller's.
    long double EvalLoopAggregate(std::int32_t count, int functionId, PScriptNode node, std::string& text,
                                  std::int32_t rank);

    // Reports the evaluation nesting limit, stops the run and ends the running script.
    [[noreturn]] void RefuseNesting();

    // --- Debugger ---
    // Break counter := 0; raises EDebugger with Code.
    [[noreturn]] void AbortExecution(std::int32_t code);
    // The path of every node while the debug state is positive: break test, stops before and after
    // linked nodes, the profiler, and the stop that an EDebugger with code 1 asks for.
    long double EvaluateSlow(PScriptNode node, std::string& text);
    // Debugging is on and the running code may stop: bit 7 clear and a mode set.
    static bool IsPositiveDebugState(std::uint8_t state) { return static_cast<std::int8_t>(state) > 0; }

    // Switches debugging on (mode 1, the debugger form bound, the break key watched) or off (mode 0,
    // a held run goes on, the watch ends). Bit 7 is kept.
    void SetDebugMode(bool on);
    // Shows the debugger form and watches the break key.
    void OpenDebugger();
    // Stop at the next statement of the running kind of code, which joins the stop mask.
    void EnterDebugger();
    // True lets a held run go on and the views repaint; false freezes them (FreezeForDebug).
    void SetContinue(bool value);
    void FreezeForDebug();
    // Holds the run before Node until the user lets it go on.
    void BreakAtNode(PScriptNode node);
    // After a stopped node: holds the run again while stepping, shows the result; Value.
    long double AfterBreakNode(PScriptNode node, long double value, const std::string& text);
    // Carries out the abort the debugger's Reset asked for.
    [[noreturn]] void DoPendingAbort();
    // The break questions: end the script, or stop in the debugger.
    void AskBreakAbort();
    void AskBreakDebug();
    // A command of the debugger form (the scripted front end of the tests gives the same).
    void ApplyDebuggerCommand(TDebuggerCommand command);
    bool DebugModeOn() const { return (DebugState & kDebugModeMask) != 0; }

    // --- Registry ---
    void RegisterFunction(const std::string& name, const std::string& category, const std::string& helpText,
                          const std::string& syntaxText, const std::string& body, int minParams,
                          int maxParams, bool builtIn, bool settable, bool visible, const std::string& owner);
    // False when Id has no record.
    bool SetSyntaxHelp(int id, const std::string& helpText, const std::string& syntaxText);
    void AddConstant(const std::string& name, const std::string& category, std::int32_t value,
                     const std::string& helpText, const std::string& syntaxText);
    void UnregisterFunction(const std::string& name);
    void UnregisterUserFunctions();
    // A reserved built-in id: an entry without name that the compiler never finds.
    void RegisterReservedId();

    int FunctionCount() const { return static_cast<int>(fSyntax.size()); }
    std::string FunctionName(int id) const;      // "" when Id is not registered
    // A built-in's fault as it is reported: text 3023, the built-in's quoted name, a colon, Message.
    std::string BuiltinFaultText(int id, const std::string& message) const;
    int FunctionId(std::string_view name) const; // case-insensitive; 0 when unknown
    // The first id, in id order, whose registered name equals Name ignoring ASCII case; 0 when none.
    // A name unregistered after a binary script file was written is no longer found this way.
    int FunctionIdInIdOrder(std::string_view name) const;
    // A built-in or user function of exactly Name (case matters) is registered.
    bool FunctionNameExists(const std::string& name) const;
    const TSyntax* Syntax(int id) const;         // nullptr when Id is not registered
    std::string FunctionCategory(int id) const;
    std::string FunctionOwner(int id) const;
    const std::vector<TConstant>& Constants() const { return fConstants; }
    std::vector<std::string>& Categories() { return fCategories; }
    const std::vector<std::string>& Categories() const { return fCategories; }
    int CategoryIndex(std::string_view name) const; // case-insensitive; -1 when unknown
    int BuiltinCategories = 0;

    // --- Compiler ---
    PScriptNode CompileText(std::string_view text);
    // The empty text and numbers as number nodes, a text literal "[...]" as a text node; else nullptr.
    PScriptNode CompileConstant(std::string_view text) const;
    // kNodeNumber for the empty text and numbers (Number then holds the value), kNodeText for a text
    // literal, 0 for anything else.
    // A number beyond the range of a double is no constant.
    static std::uint8_t ConstantKind(std::string_view text, double& number);
    // Node made the constant Text of Kind (and Number) as CompileConstant makes it; its other flags stay.
    static void SetConstant(TScriptNode& node, std::uint8_t kind, double number, std::string_view text);
    PScriptNode CompileNode(std::string text);
    // The tree CompileNode builds for the prepared Text, built in one pass without intermediate
    // texts when Text is plain: a number, a text literal without nested brackets, a variable, a
    // name, a call Name(p1,...,pn) or Name:=value whose parameters are plain. Nullptr for anything
    // else (operators, member shorthands, protected code, local names, compile errors), which
    // CompileNode then takes as it is. Depth is the call level Text stands at.
    PScriptNode CompilePlain(std::string_view text, std::int32_t depth = 0);
    void CompileExpression(const std::string& text, TAtom* atom, TExpression& expression);
    bool IsScriptExpression(const std::string& text);
    int ResolveName(std::string& text, std::string& head);
    void SplitParameters(std::string text, TUserExpression& work);
    void CheckArity(int id, int count);
    // Reports Text, whose name Head resolved to nothing, as a compile error naming the name.
    void ReportUnknownName(const std::string& text, const std::string& head);
    void RefuseTooDeep();
    std::string UnwrapProtectedCode(const std::string& text) const;
    // Appends the script text of Node to Text; MultiLine breaks calls over lines down to IndentLimit.
    void NodeToText(const TScriptNode* node, int indent, int indentStep, bool multiLine, int indentLimit,
                    std::string& text) const;

    bool CompileError = false;
    std::string SourceText; // the prepared statement being compiled
    // The texts of the slots (TextSlot) of the statement being compiled, which reports about it
    // show where the slots stand; nullptr when it has none.
    const std::vector<std::string>* SourceSlotTexts = nullptr;
    // SourceText as reports quote it.
    std::string ShownSourceText() const;
    // Counts the changes that may make a name resolve otherwise: a function registered, replaced or
    // removed, a variable made or renamed by Dim. A tree kept for reuse is valid only while it stands.
    std::uint64_t NameEdits = 0;
    // The call levels of the statement being compiled and of the running evaluation; beyond the
    // option Script Nesting the statement is refused or the running script ended, before the stack
    // runs out. Both limits together fit the stack.
    std::int32_t CompileDepth = 0;
    std::int32_t NestingDepth = 0;
    bool UnwrapProtected = true;
    std::uint8_t DebugState = 0;
    TLocalSyntax LocalSyntax{*this};

    // The script variables in definition order (pointers stay valid for the nodes that use them).
    std::vector<std::unique_ptr<TScriptVariable>> Variables;
    TScriptVariable* FindVariable(std::string_view name) const; // exact name

    // The routine of every id: the default routines (default_routines.h) until start-up fills in the
    // built-ins.
    TFunctionTable FunctionTable{};

    // --- Evaluator state ---
    std::uint8_t CodeKind = 0;       // kCodeSimulation ... kCodeCommands; 0 when nothing runs
    std::uint8_t CurrentTrigger = 0; // set by the simulator while trigger code runs
    std::string RunningFunction;     // name of the running user-defined function
    std::string ReportContext;       // what the running code is run for, named behind its reports
    std::int32_t LoopCounter = 0;    // read by Count
    std::int32_t SavedLoopCounter = 0;
    std::string FoundFileName;      // read by FoundFilename, set by ForAllFiles
    std::string SavedFoundFileName;
    std::int32_t MatrixLoopX = 0; // read by mcX and mcY, set by MatrixRepeat
    std::int32_t MatrixLoopY = 0;
    std::int32_t SavedMatrixLoopX = 0;
    std::int32_t SavedMatrixLoopY = 0;
    PInterfaceObject CurrentOleObject; // the object of the last evaluated interface variable
    TParameterBackup ParameterBackup;  // the call nodes of the active user-function calls
    // Raised by the break key and Ctrl+C, tested before every node, cleared by the evaluator.
    std::atomic<std::int32_t> BreakCounter{0};

    // --- Debugger state ---
    std::uint8_t SavedDebugState = 0; // the state at the last stop
    bool ContinueFlag = false;        // set when the user lets a held run go on
    bool AbortFlag = false;           // the debugger's Reset: carried out after the current stop
    std::int32_t AbortCode = 0;
    // Above 0 while the debugger holds a run: resetting the model or loading another would free atoms
    // under the held code, so both are refused meanwhile.
    int HeldRuns = 0;
    bool RunHeld() const { return HeldRuns > 0; }
    std::uint8_t StopMask = 0; // kinds of code that stop: kCodeSimulation | kCodeAnimation | kCodeUserEvents
    TProfilerMeasurement* ProfilerChain = nullptr; // the innermost running measurement

    // The atom context (c, i, a) of running code; set by whoever creates the simulator.
    TAtomHandler* Atoms = nullptr;
    // The simulator's clock and the number of the trigger it fires; set by the simulator. The
    // simulated time is 0 without one, and error reports then read the trigger number above.
    const double* SimulationClock = nullptr;
    const std::int32_t* SimulationTrigger = nullptr;
    double SimulatedTime() const { return SimulationClock != nullptr ? *SimulationClock : 0.0; }

private:
    // The variables by name with ASCII case folded, so that a lookup does not run through every
    // variable (Dim renames a variable only within its folded name). Made again when the list's
    // length or last variable differs from when it was made.
    struct TVariableIndex;
    mutable std::unique_ptr<TVariableIndex> VariableIndex_;
    const TVariableIndex& CurrentVariableIndex() const;
    // The sorted function names hashed for FunctionId; made again after fSortedNames loses or
    // renames an entry (fSortedNamesEdits counts those edits).
    struct TFunctionIndex;
    mutable std::unique_ptr<TFunctionIndex> FunctionIndex_;
    std::uint32_t fSortedNamesEdits = 0;
    const TFunctionIndex& CurrentFunctionIndex() const;
    void IndexAddedFunction(const std::string& name, int index);
    // ExecuteTextSection's check that a file is a script at all (see the routine).
    bool NoScriptAtStart(int& failing);

    std::exception_ptr fFaultError;           // the exception in flight that fFaultCall raised
    const TScriptNode* fFaultCall = nullptr; // the innermost call it left
    long double Dispatch(PScriptNode node, std::string& text);
    [[gnu::cold]] void AnswerBreak(PScriptNode node);
    long double EvaluateCatchingStop(PScriptNode node, std::string& text);
    long double EvaluateProfiled(PScriptNode node, std::string& text);
    bool KindStops() const { return (CodeKind & StopMask) != 0; }
    std::uint8_t DebugMode() const { return DebugState & kDebugModeMask; }
    void SetDebugModeBits(std::uint8_t mode);
    void AttachDebugger();
    bool fDebuggerAttached = false;
    long double ReadVariable(TScriptVariable& variable, std::string& text);
    long double EvaluateWithoutBreakTest(PScriptNode node, std::string& text);
    bool DebugStatePositive() const { return IsPositiveDebugState(DebugState); }
    // No debugger state and no break pending: a node evaluates as Dispatch alone would.
    bool Undisturbed() const {
        return !DebugStatePositive() && BreakCounter.load(std::memory_order_relaxed) == 0;
    }
    long double EvalParamNode(PScriptNode param, std::string& text);
    long double EvalParamNodeNumber(PScriptNode param);
    std::int32_t EvalParamNodeInteger(PScriptNode param, std::string& text);
    bool IsStaleUserCall(const TScriptNode* node, const TSyntax* syntax) const;
    std::string EventPrefix() const;
    // ExecuteText, with Prepare when it is not nullptr.
    long double RunText(const std::string& text, std::string& resultText,
                        const std::function<void(PScriptNode)>* prepare);
    // Runs Text as command code; KeepHeldAtoms puts back c, i and a of a run the debugger holds.
    long double RunAsCommand(const std::string& text, std::string& resultText, bool keepHeldAtoms,
                             const std::function<void(PScriptNode)>* prepare = nullptr);
    class TStatementTrees;
    // The one way a statement runs: compiled (or its tree found among Trees, when given), Prepare
    // applied, evaluated, its tree released; never lets an exception out.
    long double RunStatement(std::string_view text, std::string& resultText, TStatementTrees* trees,
                             const std::function<void(PScriptNode)>* prepare);
    // RunStatement as command code (RunAsCommand inside a running interrupt watch).
    long double RunCommandStatement(std::string_view text, std::string& resultText, bool keepHeldAtoms,
                                    TStatementTrees* trees,
                                    const std::function<void(PScriptNode)>* prepare = nullptr);
    PScriptNode NewNode(std::uint8_t flags) const;
    // CompileText past the kept trees: Text prepared into the source text (from a copy when it
    // lies InSource) and compiled; its plain tree kept when KeepTree.
    PScriptNode CompilePrepared(std::string_view text, bool keepTree, bool inSource);
    PScriptNode CompileCall(std::string text);
    // A call node of function Id without parameters; AddParam appends one.
    PScriptNode NewCallNode(int id) const;
    static void AddParam(PScriptNode node, PScriptNode param);
    bool ArityFits(int id, int count) const; // also true for an id without a record
    // The trees of the statements of the script text being run, kept for its repeated statements
    // (execution.cpp); set only while a statement of that text is compiled.
    TStatementTrees* fStatementTrees = nullptr;
    // CompileText: the kept tree of a statement by its text as scanned, while trees are offered;
    // else CompilePrepared, which makes the plain tree of the prepared text and keeps it for the
    // next time (MakeStatementTree; nullptr when the text is not plain).
    PScriptNode CompileStatement(std::string_view text);
    PScriptNode MakeStatementTree(std::string_view text);
    // The status progress of a file being opened moves on by the size of each prepared statement.
    static void AddOpenProgress(std::size_t preparedSize);
    // Frees the tree of a statement that has run, unless it is kept among Trees for reuse.
    static void ReleaseStatementTree(PScriptNode& node, TStatementTrees* trees);
    // A constant node the fast compiler made, with the place of its text in the source text; listed
    // while fPlainConstants is set (a kept tree records where its constants stand).
    struct TPlainConstant {
        std::size_t Start;
        std::size_t Length;
        TScriptNode* Node;
    };
    std::vector<TPlainConstant>* fPlainConstants = nullptr;
    PScriptNode CompilePlainCall(std::string_view text, std::int32_t depth);
    PScriptNode CompilePlainAssignment(std::string_view text, std::int32_t level);
    bool AddPlainParams(PScriptNode node, std::string_view list, std::int32_t level);
    int SortedEntryOf(int index) const; // the sorted entry of function index Index, -1 when none
    void AppendFunction(const std::string& name, const std::string& category, const std::string& owner,
                        std::unique_ptr<TSyntax> record);

    TSimpleStringList fFunctionNames;     // entry id-1: the name of id, exact search
    TSimpleStringList fSortedNames{true}; // case-insensitive, attached: index in fFunctionNames
    std::vector<std::string> fFunctionCategories;
    std::vector<std::string> fFunctionOwners;
    std::vector<std::unique_ptr<TSyntax>> fSyntax;
    std::vector<std::string> fCategories;
    std::vector<TConstant> fConstants;
    std::uint32_t fUserGeneration = 0;
};

// The name part of a call text: what stands before its trailing "(...)" or "[...]" group, the whole
// text when it has none, "" when the group is unbalanced or starts the text.
std::string ExtractCallHead(const std::string& text);

// Registers a built-in with owner "Engine" and no help texts; the id is its registration position.
void RegisterBuiltin(TInterpreter& interpreter, int id, const std::string& name, const std::string& category,
                     int minParams, int maxParams, bool settable);
void RegisterBuiltinEx(TInterpreter& interpreter, int id, const std::string& name,
                       const std::string& category, int minParams, int maxParams, bool settable,
                       bool visible);
void RegisterBuiltinFunctions(TInterpreter& interpreter);
void RegisterNamedConstant(TInterpreter& interpreter, const TNamedConstantRow& row);
void RegisterNamedConstants(TInterpreter& interpreter);
// Appends Name to List unless it is there (case-insensitive); Message says why not.
void AddFunctionCategory(std::vector<std::string>* list, const std::string& name, std::string& message);
void RegisterFunctionCategories(TInterpreter& interpreter);
// The help and syntax texts of ids 1..1287 from the language texts.
void LoadSyntaxHelp(TInterpreter& interpreter);

// Function and category names compare ignoring the case of the ASCII letters only.
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// The name of built-in category Number (1..47).
std::string BuiltinCategoryName(int number);

} // namespace kq
