/*
 * Finds the atoms and attributes that the parameters of built-in script calls refer to. An atom
 * parameter is resolved by the cheapest way its call allows: reading a field of the atom handler,
 * asking a registered answer routine, or running the parameter through the interpreter. The ways
 * share one table indexed by function id and leave their result in the last atom, which later
 * built-ins read. Attribute parameters are turned into a position from 1 up, with 0 for none, and
 * the other attribute look-ups build on that position.
 */
#include "kernel/atoms/atom_references.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "kernel/base/lang_texts.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/interpreter.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_attributes.h"
#include "kernel/atoms/atom_handler.h"

namespace kq {

namespace {

// Gives nullptr both without an interpreter and for an interpreter that has no atom handler, so
// callers need one test for both.
TAtomHandler* AtomContext() {
    return gInterpreter != nullptr ? gInterpreter->Atoms : nullptr;
}

using atom_reference_detail::gAtomCalls;
using atom_reference_detail::kAtomCallIds;
using atom_reference_detail::TAtomCallEntry;
using TAtomCallTable = std::array<TAtomCallEntry, kAtomCallIds>;

// The second value is Always: the last, current and involved atoms may be read at any time, while
// the other four are read in place only when the interpreter allows leaf calls to be skipped. The
// function is constexpr so that the table can be filled at compile time.
constexpr TAtomCallTable ShortCutEntries() {
    TAtomCallTable table;
    table[kLastAtomFunctionId] = {&TAtomHandler::LastAtom, true};
    table[kCurrentAtomFunctionId] = {&TAtomHandler::CurrentAtom, true};
    table[kInvolvedAtomFunctionId] = {&TAtomHandler::Involved, true};
    table[kModelFunctionId] = {&TAtomHandler::ModelAtom, false};
    table[kLibraryFunctionId] = {&TAtomHandler::LibraryRoot, false};
    table[kMainFunctionId] = {&TAtomHandler::MainRoot, false};
    table[kKeptAtomFunctionId] = {&TAtomHandler::GlobalKeptAtom, false};
    return table;
}

// The entry of the call Node by its function id; nullptr beyond the table.
const TAtomCallEntry* CallEntry(const TScriptNode& node) {
    return node.FunctionId < kAtomCallIds ? &gAtomCalls[node.FunctionId] : nullptr;
}

// Call answered without its run where its entry allows it. The run would enter Call one level deeper
// and read its parameters there, so that level must be unwatched and within the nesting limit.
[[gnu::noinline]] bool AnswerInPlace(const TAtomCallEntry& entry, const TScriptNode& call, TAtom*& answer) {
    // The raised depth covers both the test and the answer and is put back on return: at depth 4
    // both work at 5, and the caller continues at 4.
    const TRestoreOnExit<std::int32_t> level(gInterpreter->NestingDepth, gInterpreter->NestingDepth + 1);
    return gInterpreter->LeafCallSkippable() && entry.Answer(call, answer);
}

// The answer of Call when it is a call of a built-in that answers in place and may do so now.
bool Answered(const TAtomCallEntry* entry, const TScriptNode& call, TAtom*& answer) {
    // A null Routine is ruled out first, since it would compare equal to a call whose Routine is
    // null as well. The comparison then makes sure that the answer belongs to the very routine
    // this call would run.
    return entry != nullptr && entry->Routine != nullptr && entry->Routine == call.Routine &&
           AnswerInPlace(*entry, call, answer);
}

// The atom that the parameter node names without running it, or the value of a after running it.
TAtom* ResolveParameterNode(TScriptNode* node, int k) {
    TAtomHandler* context = AtomContext();
    if (context == nullptr) return nullptr;
    const TScriptNode& param = *gInterpreter->ParamNode(node, k);
    const TAtomCallEntry* entry = CallEntry(param);
    // Returning here or from the next step leaves the last atom as it was; ResolveAtomParameter
    // sets it afterwards for all ways alike.
    if (entry != nullptr && entry->Slot != nullptr && (entry->Always || gInterpreter->LeafCallSkippable()))
        return context->*entry->Slot;
    if (TAtom* answer = nullptr; Answered(entry, param, answer)) return answer;
    gInterpreter->EvalParam(node, k);
    return context->LastAtom;
}

} // namespace

// constinit guarantees that the entries are in place before any dynamic initialisation, so answers
// registered during start-up cannot be overwritten by a later fill.
constinit TAtomCallTable atom_reference_detail::gAtomCalls = ShortCutEntries();

TAtom* AtomOfValue(long double value) {
    return AtomFromHandle(value);
}

// A parameter beyond those given stands for the last atom: with one parameter in the call, k = 2
// takes this path. The result becomes the last atom before the null test, so a failed look-up
// passes nullptr on as well, then reports the error and returns false.
bool ResolveAtomParameter(TScriptNode* node, int k, TAtom*& atom) {
    atom = k > node->ParamCount ? LastAtom() : ResolveParameterNode(node, k);
    SetLastAtom(atom);
    if (atom != nullptr) return true;
    ReportNilAtom(node);
    return false;
}

// Accepts ids from 1 to kAtomCallIds - 1 and throws at the first other one, with the rows before
// it already entered. A second row for the same id replaces the first; Slot and Always are not
// touched.
void RegisterAtomAnswers(std::span<const TAtomAnswerRow> rows) {
    for (const TAtomAnswerRow& row : rows) {
        if (row.Id < 1 || static_cast<std::size_t>(row.Id) >= kAtomCallIds)
            throw std::logic_error("atom answer outside the answers' ids: " + std::to_string(row.Id));
        TAtomCallEntry& entry = gAtomCalls[static_cast<std::size_t>(row.Id)];
        entry.Routine = row.Routine;
        entry.Answer = row.Answer;
    }
}

// Unlike ResolveAtomParameter, this reads no Slot, reports no missing atom and has no fallback for
// an absent parameter, so k must be one that the call has.
TAtom* atom_reference_detail::EvalCallParameter(TScriptNode* node, int k) {
    const TScriptNode& call = *gInterpreter->ParamNode(node, k);
    if (TAtom* answer = nullptr; AtomContext() != nullptr && Answered(CallEntry(call), call, answer)) {
        // An answer in place bypasses the run, so the last atom has to be set here.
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
    // The parameter is not evaluated in this case, and the last atom stays unchanged.
    if (useInvolved) {
        TAtomHandler* context = AtomContext();
        return context != nullptr ? context->Involved : nullptr;
    }
    TAtom* atom = nullptr;
    AtomParameter(node, k, atom);
    return atom;
}

void EvalNameParamKeepAtom(TScriptNode* node, std::string& text) {
    // Held as a handle rather than a pointer because evaluating the name can run script code; if
    // that disposes the atom, Get() gives nullptr instead of a dangling pointer.
    const TAtomRef saved(LastAtom());
    const std::string& name = gInterpreter->ParamText(node, 3, text);
    // The addresses are compared, not the contents: a result other than text itself means that the
    // buffer was not used.
    if (&name != &text) {
        // A text constant read in place: nothing ran, a is as it was.
        text = name;
        return;
    }
    SetLastAtom(saved.Get());
}

// Takes the parameter as a number, and looks it up as a name when the number is 0. The result is
// checked against the atom: with 5 attributes, 5 stays 5, while 6 and -1 both give 0.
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

// Follows an inherited attribute up the chain of mothers, at the same position in each, to the
// record that is not inherited. If a mother is absent or has too few attributes, the last record
// reached is returned although it is still marked inherited. Owner is the atom holding the
// returned record, and the result is empty when no attribute was found.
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
