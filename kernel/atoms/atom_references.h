#pragma once
// Atom references in built-in parameters. Q7 Script has no atom type: an atom travels as its handle
// (atom_handles.h), and a built-in that acts on an atom takes it as an optional parameter. Resolving
// such a parameter goes through the atom context of the interpreter's atom handler: the current
// atom c, the involved atom i and the last atom reference a. Every built-in that yields an atom sets
// a, so a parameter is turned into an atom by evaluating it and reading a afterwards.

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "kernel/script/interpreter.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_handles.h"

namespace kq {

struct TAttribute;

// The function ids of the three short-cuts that AtomParameter always reads without running them.
inline constexpr int kLastAtomFunctionId = 430;    // a
inline constexpr int kCurrentAtomFunctionId = 58;  // c
inline constexpr int kInvolvedAtomFunctionId = 68; // i
// Calls that AtomParameter answers from their slot while nothing watches the evaluation.
inline constexpr int kModelFunctionId = 57;     // Model
inline constexpr int kLibraryFunctionId = 150;  // Library
inline constexpr int kMainFunctionId = 151;     // Main
inline constexpr int kKeptAtomFunctionId = 241; // s

// The script value of Atom: its handle, 0 for none. A whole number below 2^31, so it comes back
// unchanged from a double.
inline long double AtomValue(const TAtom* atom) {
    return AtomHandle(atom);
}

// The live atom that a script value names; nullptr for 0, a stale handle or any other number.
TAtom* AtomOfValue(long double value);

// The slot a of the running interpreter's atom context; nullptr without one.
inline TAtom* LastAtom() {
    TAtomHandler* context = gInterpreter != nullptr ? gInterpreter->Atoms : nullptr;
    return context != nullptr ? context->LastAtom : nullptr;
}
// a := Atom; nothing without an atom context.
inline void SetLastAtom(TAtom* atom) {
    if (TAtomHandler* context = gInterpreter != nullptr ? gInterpreter->Atoms : nullptr)
        context->LastAtom = atom;
}

// Resolves parameter K (1-based) of the call Node into an atom: a missing parameter means a; the
// short-cuts a, c and i are read without evaluation, Model, Library, Main and s too while nothing
// watches the evaluation; anything else is evaluated for its side effects and a is taken
// afterwards. Leaves a equal to Atom. False, after ReportNilAtom, when no atom resulted.
bool ResolveAtomParameter(TScriptNode* node, int k, TAtom*& atom);
// The same; a missing parameter with a set (the setters of a loading model file) costs no call.
inline bool AtomParameter(TScriptNode* node, int k, TAtom*& atom) {
    if (k > node->ParamCount && (atom = LastAtom()) != nullptr) return true;
    return ResolveAtomParameter(node, k, atom);
}

// A built-in that yields an atom may answer a call of its own in place, when the call is an atom
// parameter: Answer sets Answer to the atom that the run of Call would leave in a, without the run and
// with the same effects, or gives false when Call has to run. It is asked only for a call of Routine,
// the routine of id Id, and only while the run would be unwatched and within the nesting limit.
using TAtomAnswer = bool (*)(const TScriptNode& call, TAtom*& answer);
struct TAtomAnswerRow {
    int Id;
    TBuiltinFunction Routine;
    TAtomAnswer Answer;
};
// Raises std::logic_error for an id outside the answers' table.
void RegisterAtomAnswers(std::span<const TAtomAnswerRow> rows);

namespace atom_reference_detail {
// How an atom parameter that is a call of a given function id is read without its run. A short-cut
// (a, c, i, Model, Library, Main, s) only reads a slot of the atom context and sets a to it: a, c and
// i are read at any time (Always), the others while nothing watches the evaluation. A built-in that
// registered an answer is asked for a call of its own routine.
struct TAtomCallEntry {
    TAtom* TAtomHandler::*Slot = nullptr;
    bool Always = false;
    TBuiltinFunction Routine = nullptr;
    TAtomAnswer Answer = nullptr;
};
// The function ids of the short-cuts and of the answers are all small.
inline constexpr std::size_t kAtomCallIds = 512;
extern std::array<TAtomCallEntry, kAtomCallIds> gAtomCalls;
} // namespace atom_reference_detail

// For an Answer: the atom that Node names when it is a short-cut (a, c, i, Model, Library, Main, s),
// read from its slot; nullptr for none or any other node.
inline TAtom* ShortCutAtom(const TScriptNode& node) {
    using namespace atom_reference_detail;
    TAtomHandler* context = gInterpreter != nullptr ? gInterpreter->Atoms : nullptr;
    if (context == nullptr || node.FunctionId >= kAtomCallIds) return nullptr;
    TAtom* TAtomHandler::*slot = gAtomCalls[node.FunctionId].Slot;
    return slot != nullptr ? context->*slot : nullptr;
}

namespace atom_reference_detail {
// EvalAtomParameter for a parameter K that is a call.
TAtom* EvalCallParameter(TScriptNode* node, int k);
} // namespace atom_reference_detail

// Parameter K evaluated for the atom it leaves in a, as EvalParam and LastAtom would give it, but
// answered in place where the call allows it (a is set all the same); nothing is reported.
inline TAtom* EvalAtomParameter(TScriptNode* node, int k) {
    const TScriptNode* param = gInterpreter->ParamNode(node, k);
    // A constant or a variable answers nothing in place: it is evaluated at once.
    if (param != nullptr && (param->Flags & (kNodeNumber | kNodeText | kNodeVariable)) == 0)
        return atom_reference_detail::EvalCallParameter(node, k);
    gInterpreter->EvalParam(node, k);
    return LastAtom();
}

// Reports language text 3531, a blank and the script text of the whole call on one line.
void ReportNilAtom(const TScriptNode* node);

// True when a is set; otherwise reports language text 3533.
bool CheckLastAtom();

// i when UseInvolved (nothing is evaluated); otherwise the atom of AtomParameter, nullptr when that
// failed.
TAtom* AtomParameterOrInvolved(TScriptNode* node, int k, bool useInvolved);

// Parameter 3 of Node as text, with a put back to what it was before the evaluation (nullptr when
// that atom went away meanwhile).
void EvalNameParamKeepAtom(TScriptNode* node, std::string& text);

// The attribute number that parameter K selects on Atom: the parameter as an integer, or, when that
// is 0, the attribute whose name is the parameter's text (ASCII case ignored). 0 unless the number
// lies in 1 .. Atom's attribute count.
int AttributeIndexParam(TScriptNode* node, int k, const TAtom& atom);

// Atom's own attribute record selected by parameter K; nullptr when none is selected.
TAttribute* AttributeParam(TScriptNode* node, int k, TAtom& atom);

// An attribute record and the atom that owns it.
struct TAttributeOwner {
    TAttribute* Record = nullptr;
    TAtom* Owner = nullptr;
};

// Like AttributeParam, but while the record is marked Inherited the record of the same number in the
// mother is taken, up the mother chain; the walk stops at the last atom that has the record. Owner is
// the atom whose record was taken (Atom itself when nothing was inherited); both nullptr when no
// attribute is selected.
TAttributeOwner InheritedAttributeParam(TScriptNode* node, int k, TAtom& atom);

} // namespace kq
