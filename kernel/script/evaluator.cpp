// The evaluator: runs a compiled call tree. Every node yields a number and a text; built-ins get
// their call node unevaluated and fetch their parameters themselves, so each decides what it
// evaluates, when and how often. The fast path costs one debug-state test, one break test and one
// dispatch per node.

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/script/atom_access.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/interpreter.h"
#include "kernel/settings/preferences.h"

namespace kq {

namespace {

constexpr int kTextScriptNesting = 3781;

constexpr std::uint8_t kValueNodes = kNodeNumber | kNodeText | kNodeVariable;

// The call of a built-in or user function at Node, one nesting level deeper: the one call path,
// inline in Dispatch and in EvaluateGuarded, which runs every statement of a script text.
[[gnu::always_inline]] inline long double RunCall(TInterpreter& interpreter, PScriptNode node,
                                                  std::string& text) {
    text.clear();
    TRestoreOnExit<std::int32_t> level(interpreter.NestingDepth, interpreter.NestingDepth + 1);
    if (interpreter.NestingDepth > gPreferences.ScriptNesting) interpreter.RefuseNesting();
    try {
        if (node->FunctionId > kBuiltinCount) return interpreter.CallUserFunction(node, text);
        return node->Routine(node->ParamCount, node, text);
    } catch (...) {
        interpreter.NoteFaultingCall(node);
        throw;
    }
}

// Out of line, so that the call path of Dispatch keeps fewer registers.
[[gnu::noinline]] long double ReadTextConstant(const TScriptNode& node, std::string& text) {
    text = node.Text;
    return 0;
}

} // namespace

void ThrowNumberOverflow() {
    throw std::overflow_error(GetLangText(kOverflowText));
}

void FreeScriptVariableValue(TScriptVariable& variable) {
    switch (variable.Kind) {
    case TVariableKind::Number:
        variable.Number = 0;
        break;
    case TVariableKind::Text:
        std::string().swap(variable.Text);
        break;
    case TVariableKind::AtomReference:
        variable.Atom = 0;
        break;
    case TVariableKind::InterfaceObject:
        variable.Object.reset();
        break;
    case TVariableKind::NamedConstant:
        break;
    }
}

long double TInterpreter::Evaluate(PScriptNode node, std::string& text) {
    if (DebugStatePositive()) return EvaluateSlow(node, text);
    if (BreakCounter.load(std::memory_order_relaxed) != 0) {
        // Taken before the question: code that its event loop runs meanwhile must not ask again.
        BreakCounter.exchange(0);
        AskBreakAbort();
        return Evaluate(node, text);
    }
    return Dispatch(node, text);
}

long double TInterpreter::EvaluateWithoutBreakTest(PScriptNode node, std::string& text) {
    return DebugStatePositive() ? EvaluateSlow(node, text) : Dispatch(node, text);
}

long double TInterpreter::Dispatch(PScriptNode node, std::string& text) {
    // Calls, the most frequent nodes, pass with one test.
    if (node->Flags & kValueNodes) [[unlikely]] {
        if (node->Flags & kNodeNumber) return node->Value;
        if (node->Flags & kNodeText) return ReadTextConstant(*node, text);
        return ReadVariable(*node->Variable, text);
    }
    return RunCall(*this, node, text);
}

void TInterpreter::RefuseNesting() {
    ReportError(GetLangText(kTextScriptNesting));
    StopSimulationRun();
    AbortExecution(0);
}

long double TInterpreter::ReadVariable(TScriptVariable& variable, std::string& text) {
    switch (variable.Kind) {
    case TVariableKind::Text:
        text = variable.Text;
        return 0;
    case TVariableKind::AtomReference: {
        text.clear();
        return LiveAtomHandle(variable.Atom, Atoms);
    }
    case TVariableKind::InterfaceObject:
        text.clear();
        CurrentOleObject = variable.Object;
        return variable.Object ? variable.Object->Number : 0;
    case TVariableKind::Number:
    case TVariableKind::NamedConstant:
        break;
    }
    text.clear();
    return variable.Number;
}

long double TInterpreter::EvaluateGuarded(PScriptNode node, std::string& text) {
    try {
        // Evaluate's own path while nothing watches, without its call (nor Dispatch's for a call).
        if (!Undisturbed()) return Evaluate(node, text);
        return (node->Flags & kValueNodes) ? Dispatch(node, text) : RunCall(*this, node, text);
    } catch (const EDebugger&) {
        throw;
    } catch (const std::exception&) {
        ReportEvaluationException(node, std::current_exception());
    } catch (...) {
        // An exception of no known class ends the evaluation silently.
    }
    return 0;
}

bool TInterpreter::LeafCallSkippable() const {
    return Undisturbed() && NestingDepth < gPreferences.ScriptNesting;
}

int TInterpreter::FirstParamNode(PScriptNode& node) const {
    node = ParamNode(node, 1);
    return node != nullptr ? node->FunctionId : 0;
}

long double TInterpreter::EvalParamNode(PScriptNode param, std::string& text) {
    if (param == nullptr) {
        text.clear();
        return 0;
    }
    // Evaluate's fast path without its call: most nodes that a tree evaluates are parameters.
    if (Undisturbed()) return Dispatch(param, text);
    return Evaluate(param, text);
}

// A missing parameter is 0 without rounding.
std::int32_t TInterpreter::EvalParamNodeInteger(PScriptNode param, std::string& text) {
    if (param == nullptr) {
        text.clear();
        return 0;
    }
    return LowInteger(EvalParamNode(param, text));
}

long double TInterpreter::EvalParamNodeNumber(PScriptNode param) {
    std::string text;
    return EvalParamNode(param, text);
}

// A number constant has no text of its own: the text is emptied first, so that the text of an
// earlier parameter never passes for this one's.
void TInterpreter::EvalParamAsText(PScriptNode node, int index, std::string& text) {
    text.clear();
    if (PScriptNode param = ParamNode(node, index)) Evaluate(param, text);
}

void TInterpreter::EvalParamAsValueText(PScriptNode node, int index, std::string& text) {
    PScriptNode param = ParamNode(node, index);
    long double value = 0;
    text.clear();
    if (param == nullptr)
        value = 0;
    else if (param->Flags & kNodeNumber)
        value = param->Value;
    else if (param->Flags & kNodeText)
        text = param->Text;
    else
        value = Evaluate(param, text);
    if (text.empty()) text = FormatShortest(value);
}

void TInterpreter::EvalParam(PScriptNode node, int index) {
    std::string text;
    EvalParamAsNumber(node, index, text);
}

void TInterpreter::EvalParamsToArray(double* values, int first, int count, PScriptNode node,
                                     std::string& text) {
    for (int k = count - 1; k >= 0; --k) {
        PScriptNode param = ParamNode(node, first + k);
        if (param == nullptr)
            values[k] = 0;
        else if (param->Flags & kNodeNumber)
            values[k] = static_cast<double>(param->Value);
        else
            values[k] = static_cast<double>(EvaluateWithoutBreakTest(param, text));
    }
}

long double TInterpreter::EvalParamsInSequence(PScriptNode node, int count, std::string& text) {
    if (count < 1) {
        text.clear();
        return 0;
    }
    long double result = EvalParamAsNumber(node, 1, text);
    for (int index = 2; index <= count; ++index) {
        PScriptNode param = ParamNode(node, index);
        if (param == nullptr) {
            text.clear();
            result = 0;
        } else {
            result = EvaluateWithoutBreakTest(param, text);
        }
    }
    return result;
}

// Ids of user functions are handed out again after UnregisterUserFunctions: a call compiled before
// must not run the function that took its id over.
bool TInterpreter::IsStaleUserCall(const TScriptNode* node, const TSyntax* syntax) const {
    return syntax == nullptr || syntax->BuiltIn || syntax->Generation != node->Generation;
}

long double TInterpreter::CallUserFunction(PScriptNode node, std::string& text) {
    const TSyntax* syntax = Syntax(node->FunctionId);
    if (IsStaleUserCall(node, syntax)) {
        ReportError(GetLangText(3040));
        return 0;
    }
    PScriptNode body = syntax->Body.Code;
    if (body == nullptr) return 0;
    // The body may redefine or unregister its own function while it runs: marked in use, the
    // registry only asks for its release, and the outermost call frees it when it has finished.
    struct THoldBody {
        PScriptNode Body;
        bool Holds;
        ~THoldBody() {
            if (!Holds) return;
            Body->Flags &= static_cast<std::uint8_t>(~kNodeInUse);
            if (Body->Flags & kNodeReleaseRequested) FreeExprNode(Body);
        }
    } hold{body, (body->Flags & kNodeInUse) == 0};
    body->Flags |= kNodeInUse;
    ParameterBackup.Push(node);
    struct TPopOnExit {
        TParameterBackup& Stack;
        ~TPopOnExit() { Stack.Pop(); }
    } pop{ParameterBackup};
    const bool named = (body->Flags & kNodeLinked) != 0;
    TRestoreOnExit<std::string> name(RunningFunction,
                                     named ? FunctionName(node->FunctionId) : RunningFunction);
    TRestoreOnExit<std::uint8_t> trigger(CurrentTrigger, kTriggerUserFunction);
    try {
        return Evaluate(body, text);
    } catch (const EDebugger& abort) {
        // A stop asked for inside the body stops at this call when the debugger can stop here.
        if (abort.Code != 1 || !DebugStatePositive() || !(node->Flags & kNodeLinked)) throw;
    }
    EnterDebugger();
    return 0;
}

long double TInterpreter::EvalUserFunctionParam(int index, std::string& text) {
    PScriptNode call = ParameterBackup.Take();
    if (call == nullptr) return 0;
    struct TRestorePosition {
        TParameterBackup& Stack;
        ~TRestorePosition() { Stack.Restore(); }
    } restore{ParameterBackup};
    return EvalParamAsNumber(call, index, text);
}

bool TInterpreter::SetVariable(const std::string& text, PScriptNode node, long double value) {
    if (node == nullptr || !(node->Flags & kNodeVariable) || node->Variable == nullptr) return false;
    TScriptVariable& variable = *node->Variable;
    switch (variable.Kind) {
    case TVariableKind::Number:
        variable.Number = StoredNumber(value);
        break;
    case TVariableKind::Text:
        variable.Text = text;
        break;
    case TVariableKind::AtomReference:
        variable.Atom = LiveAtomHandle(static_cast<std::uint32_t>(LowInteger(value)));
        break;
    case TVariableKind::InterfaceObject:
        variable.Object = CurrentOleObject;
        break;
    case TVariableKind::NamedConstant:
        break;
    }
    return true;
}

long double TInterpreter::AssignVariable(TScriptVariable& variable, PScriptNode node, int index,
                                         std::string& text) {
    PScriptNode param = ParamNode(node, index);
    if (param == nullptr) {
        FreeScriptVariableValue(variable);
        if (variable.Kind == TVariableKind::NamedConstant) variable.Number = 0;
        if (variable.Kind == TVariableKind::AtomReference && Atoms != nullptr) ForgetLastAtom(*Atoms);
        if (variable.Kind == TVariableKind::InterfaceObject) CurrentOleObject.reset();
        text.clear();
        return 0;
    }
    const long double value = Evaluate(param, text);
    switch (variable.Kind) {
    case TVariableKind::Number:
    case TVariableKind::NamedConstant:
        variable.Number = StoredNumber(value);
        break;
    case TVariableKind::Text:
        variable.Text = text;
        break;
    case TVariableKind::AtomReference:
        variable.Atom = Atoms != nullptr ? LastAtomHandle(*Atoms) : 0;
        break;
    case TVariableKind::InterfaceObject:
        if (CurrentOleObject && CurrentOleObject != variable.Object) variable.Object = CurrentOleObject;
        break;
    }
    return value;
}

} // namespace kq
