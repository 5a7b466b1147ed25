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

// The built-ins that answer in place, by function id; their ids are all small.
constexpr std::size_t kAtomAnswerIds = 512;
struct TAtomAnswerEntry {
    TBuiltinFunction Routine = nullptr;
    TAtomAnswer Answer = nullptr;
};
std::array<TAtomAnswerEntry, kAtomAnswerIds>& AtomAnswers() {
    static std::array<TAtomAnswerEntry, kAtomAnswerIds> answers;
    return answers;
}

// The entry of the built-in that Call runs when that built-in may answer in place; nullptr otherwise.
const TAtomAnswerEntry* AnswerEntry(const TScriptNode& call) {
    if (call.FunctionId >= kAtomAnswerIds) return nullptr;
    const TAtomAnswerEntry& entry = AtomAnswers()[call.FunctionId];
    return entry.Routine != nullptr && entry.Routine == call.Routine ? &entry : nullptr;
}

// Call answered without its run where Entry allows it. The run would enter Call one level deeper and
// read its parameters there, so that level must be unwatched and within the nesting limit.
[[gnu::noinline]] bool AnswerInPlace(const TAtomAnswerEntry& entry, const TScriptNode& call, TAtom*& answer) {
    const TRestoreOnExit<std::int32_t> level(gInterpreter->NestingDepth, gInterpreter->NestingDepth + 1);
    return gInterpreter->LeafCallSkippable() && entry.Answer(call, answer);
}

// The atom that the parameter node names without running it, or the value of a after running it.
TAtom* ResolveParameterNode(TScriptNode* node, int k) {
    TAtomHandler* context = AtomContext();
    if (context == nullptr) return nullptr;
    const TScriptNode* param = gInterpreter->ParamNode(node, k);
    bool always = false;
    TAtom* TAtomHandler::*slot = ShortCutSlot(param->FunctionId, always);
    if (slot != nullptr && (always || gInterpreter->LeafCallSkippable())) return context->*slot;
    TAtom* answer = nullptr;
    if (const TAtomAnswerEntry* entry = AnswerEntry(*param); entry != nullptr && AnswerInPlace(*entry, *param, answer))
        return answer;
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

void RegisterAtomAnswers(std::span<const TAtomAnswerRow> rows) {
    for (const TAtomAnswerRow& row : rows) {
        if (row.Id < 1 || static_cast<std::size_t>(row.Id) >= kAtomAnswerIds)
            throw std::logic_error("atom answer outside the answers' ids: " + std::to_string(row.Id));
        AtomAnswers()[static_cast<std::size_t>(row.Id)] = {row.Routine, row.Answer};
    }
}

TAtom* ShortCutAtom(const TScriptNode& node) {
    TAtomHandler* context = AtomContext();
    bool always = false; // the callers have checked that nothing watches
    TAtom* TAtomHandler::*slot = ShortCutSlot(node.FunctionId, always);
    return context != nullptr && slot != nullptr ? context->*slot : nullptr;
}

TAtom* atom_reference_detail::EvalCallParameter(TScriptNode* node, int k) {
    const TScriptNode& call = *gInterpreter->ParamNode(node, k);
    const TAtomAnswerEntry* entry = AnswerEntry(call);
    if (TAtom* answer = nullptr; entry != nullptr && AtomContext() != nullptr && AnswerInPlace(*entry, call, answer)) {
        SetLastAtom(answer);
        return answer;
    }
    gInterpreter->EvalParam(node, k);
    return LastAtom();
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
