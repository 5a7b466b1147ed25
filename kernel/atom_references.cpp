#include "kernel/atom_references.h"

#include "builtins/builtin_support.h"
#include "kernel/atom.h"
#include "kernel/atom_attributes.h"
#include "kernel/atom_handler.h"
#include "kernel/interpreter.h"
#include "kernel/lang_texts.h"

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

// The atom that the parameter node names without running it, or the value of a after running it.
TAtom* ResolveParameterNode(TScriptNode* node, int k) {
    TAtomHandler* context = AtomContext();
    if (context == nullptr) return nullptr;
    const int functionId = gInterpreter->ParamNode(node, k)->FunctionId;
    switch (functionId) {
    case kLastAtomFunctionId:
        return context->LastAtom;
    case kCurrentAtomFunctionId:
        return context->CurrentAtom;
    case kInvolvedAtomFunctionId:
        return context->Involved;
    default:
        if (TAtom* TAtomHandler::*slot = SkippableSlot(functionId); slot != nullptr && gInterpreter->LeafCallSkippable())
            return context->*slot;
        gInterpreter->EvalParam(node, k);
        return context->LastAtom;
    }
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
