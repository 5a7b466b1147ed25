#include "kernel/atom_references.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "builtins/builtin_support.h"
#include "kernel/atom.h"
#include "kernel/atom_attributes.h"
#include "kernel/atom_handler.h"
#include "kernel/interpreter.h"
#include "kernel/lang_texts.h"
#include "kernel/restore_on_exit.h"

namespace kq {

namespace {

TAtomHandler* AtomContext() {
    return gInterpreter != nullptr ? gInterpreter->Atoms : nullptr;
}

// The roots and the kept atom s: their calls only read a slot of the atom context and set a to it,
// so while nothing watches the evaluation the slot is read without the call.
TAtom* TAtomHandler::*SkippableSlot(int functionId) {
    switch (functionId) {
    case kModelFunctionId:
        return &TAtomHandler::ModelAtom;
    case kLibraryFunctionId:
        return &TAtomHandler::LibraryRoot;
    case kMainFunctionId:
        return &TAtomHandler::MainRoot;
    case kKeptAtomFunctionId:
        return &TAtomHandler::GlobalKeptAtom;
    default:
        return nullptr;
    }
}

// The slot that a short-cut call reads: a, c and i at any time (Always), the roots and s only while
// nothing watches the evaluation; nullptr for any other call.
TAtom* TAtomHandler::*ShortCutSlot(int functionId, bool& always) {
    always = true;
    switch (functionId) {
    case kLastAtomFunctionId:
        return &TAtomHandler::LastAtom;
    case kCurrentAtomFunctionId:
        return &TAtomHandler::CurrentAtom;
    case kInvolvedAtomFunctionId:
        return &TAtomHandler::Involved;
    default:
        always = false;
        return SkippableSlot(functionId);
    }
}

// The one-step built-ins by function id; the steps' ids are all small.
constexpr std::size_t kAtomStepIds = 512;
struct TAtomStepEntry {
    TBuiltinFunction Routine = nullptr;
    TAtomStep Step = nullptr;
};
std::array<TAtomStepEntry, kAtomStepIds>& AtomSteps() {
    static std::array<TAtomStepEntry, kAtomStepIds> steps;
    return steps;
}

// Call, a one-step built-in on a short-cut, answered without its run: the run would enter Call one
// level deeper and read the short-cut there, so both must be unwatched and within the nesting limit.
// False when Call has to run, also when there is no atom to step from (the run reports that).
bool AnswerStepInPlace(const TAtomHandler& context, const TScriptNode& call, TAtom*& answer) {
    if (call.FunctionId >= kAtomStepIds || call.ParamCount != 1) return false;
    const TAtomStepEntry& entry = AtomSteps()[call.FunctionId];
    if (entry.Routine == nullptr || entry.Routine != call.Routine) return false;
    bool always = false; // the check below covers every short-cut
    TAtom* TAtomHandler::*slot = ShortCutSlot(call.Params[0]->FunctionId, always);
    if (slot == nullptr) return false;
    const TRestoreOnExit<std::int32_t> level(gInterpreter->NestingDepth, gInterpreter->NestingDepth + 1);
    if (!gInterpreter->LeafCallSkippable()) return false;
    const TAtom* from = context.*slot;
    if (from == nullptr) return false;
    answer = entry.Step(*from);
    return true;
}

// The atom that the parameter node names without running it, or the value of a after running it.
TAtom* ResolveParameterNode(TScriptNode* node, int k) {
    TAtomHandler* context = AtomContext();
    if (context == nullptr) return nullptr;
    const TScriptNode* param = gInterpreter->ParamNode(node, k);
    bool always = false;
    TAtom* TAtomHandler::*slot = ShortCutSlot(param->FunctionId, always);
    if (slot != nullptr && (always || gInterpreter->LeafCallSkippable())) return context->*slot;
    if (TAtom* answer = nullptr; AnswerStepInPlace(*context, *param, answer)) return answer;
    gInterpreter->EvalParam(node, k);
    return context->LastAtom;
}

} // namespace

TAtom* AtomOfValue(long double value) {
    return AtomFromHandle(value);
}

bool ResolveAtomParameter(TScriptNode* node, int k, TAtom*& atom) {
    atom = k > node->ParamCount ? LastAtom() : ResolveParameterNode(node, k);
    SetLastAtom(atom);
    if (atom != nullptr) return true;
    ReportNilAtom(node);
    return false;
}

void RegisterAtomSteps(std::span<const TAtomStepRow> rows) {
    for (const TAtomStepRow& row : rows) {
        if (row.Id < 1 || static_cast<std::size_t>(row.Id) >= kAtomStepIds)
            throw std::logic_error("one-step built-in outside the steps' ids: " + std::to_string(row.Id));
        AtomSteps()[static_cast<std::size_t>(row.Id)] = {row.Routine, row.Step};
    }
}

void ReportNilAtom(const TScriptNode* node) {
    ReportBuiltinError(node, GetLangText(3531));
}

bool CheckLastAtom() {
    if (LastAtom() != nullptr) return true;
    gInterpreter->ReportError(GetLangText(3533));
    return false;
}

TAtom* AtomParameterOrInvolved(TScriptNode* node, int k, bool useInvolved) {
    if (useInvolved) {
        TAtomHandler* context = AtomContext();
        return context != nullptr ? context->Involved : nullptr;
    }
    TAtom* atom = nullptr;
    AtomParameter(node, k, atom);
    return atom;
}

void EvalNameParamKeepAtom(TScriptNode* node, std::string& text) {
    const TAtomRef saved(LastAtom());
    const std::string& name = gInterpreter->ParamText(node, 3, text);
    if (&name != &text) {
        // A text constant read in place: nothing ran, a is as it was.
        text = name;
        return;
    }
    SetLastAtom(saved.Get());
}

int AttributeIndexParam(TScriptNode* node, int k, const TAtom& atom) {
    std::string text;
    int index = gInterpreter->EvalParamAsInteger(node, k, text);
    if (index == 0) index = AttributeIndexByName(atom, text);
    return index >= 1 && index <= atom.AttributeCount() ? index : 0;
}

TAttribute* AttributeParam(TScriptNode* node, int k, TAtom& atom) {
    const int index = AttributeIndexParam(node, k, atom);
    return index == 0 ? nullptr : atom.Attributes[static_cast<std::size_t>(index - 1)].get();
}

TAttributeOwner InheritedAttributeParam(TScriptNode* node, int k, TAtom& atom) {
    const int index = AttributeIndexParam(node, k, atom);
    if (index == 0) return {};
    const auto slot = static_cast<std::size_t>(index - 1);
    TAttributeOwner found{atom.Attributes[slot].get(), &atom};
    while (found.Record->Inherited) {
        TAtom* mother = found.Owner->Mother;
        if (mother == nullptr || mother->AttributeCount() < index) break;
        found = {mother->Attributes[slot].get(), mother};
    }
    return found;
}

} // namespace kq
