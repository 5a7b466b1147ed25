#include "builtins/modeler.h"

#include <cstdint>
#include <string>

#include "kernel/script/builtin_support.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/atoms/builtin_routines.h"
#include "kernel/atoms/model_changes.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

// DestroyAtom tries this often before it gives up on an atom whose contents stay.
constexpr int kDestroyAttempts = 9;

// --- Creating -----------------------------------------------------------------------------------

// Parameter 1 is evaluated for its effect on a, which then names the class atom. When the container
// does not resolve nothing is created and the class atom is the result.
long double CreateAtomFromClass(TScriptNode* node, bool copyCode) {
    const TAtomRef classAtom(EvalAtomParameter(node, 1));
    TAtom* container = nullptr;
    if (!AtomParameter(node, 2, container)) return AtomValue(classAtom.Get());
    const TAtomRef target(container);
    std::string name;
    EvalNameParamKeepAtom(node, name);
    std::string scratch;
    const bool withContents = Int(node, 4, scratch) == 0;
    // Code in the name parameters may have destroyed the container meanwhile.
    if ((container = target.Get()) == nullptr) return AtomValue(classAtom.Get());
    TAtom* atom = gSimulator->CreateAtom(classAtom.Get(), container, name, copyCode, Vector3d{}, withContents,
                                         nullptr, true);
    SetLastAtom(atom);
    return AtomValue(atom);
}

long double CreateAtom(int, TScriptNode* node, std::string&) {
    return CreateAtomFromClass(node, false);
}

long double CreateAtomCopy(int, TScriptNode* node, std::string&) {
    return CreateAtomFromClass(node, true);
}

// One of the roots below the main root that the handler keeps (the model atom, the library atom).
struct TRootAtom {
    TAtom* TAtomHandler::*Slot;
    const char* Name;
    const char* Command; // run once the root exists
    const char* Refusal;
};

constexpr TRootAtom kModelRoot{&TAtomHandler::ModelAtom, "Model",
                               "Set(OnDestruction(Model), [Int008 {DO NOT REMOVE}])",
                               "Model creation failed, atom already exists"};
constexpr TRootAtom kLibraryRoot{&TAtomHandler::LibraryRoot, "Library",
                                 "Set(OnDestruction(Library), [Int009 {DO NOT REMOVE}])",
                                 "Library creation failed, atom already exists"};

long double CreateRootAtom(const TRootAtom& root) {
    TAtomHandler& handler = gSimulator->Handler;
    if (handler.*root.Slot != nullptr) {
        gInterpreter->ReportError(root.Refusal);
    } else {
        handler.*root.Slot = gSimulator->CreateAtom(nullptr, handler.MainRoot, root.Name, false, Vector3d{},
                                                    true, nullptr, true);
        std::string text;
        gInterpreter->ExecuteCommand(root.Command, text);
    }
    SetLastAtom(handler.*root.Slot);
    return AtomValue(handler.*root.Slot);
}

long double CreateModel(int, TScriptNode*, std::string&) {
    return CreateRootAtom(kModelRoot);
}

long double CreateLibrary(int, TScriptNode*, std::string&) {
    return CreateRootAtom(kLibraryRoot);
}

// --- Destroying, moving, ordering ---------------------------------------------------------------

// Contents go first, last to first; an atom that other atoms use as their mother stays, and so does
// the atom above it, so the destruction is tried again a few times.
long double DestroyAtom(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const bool keepSelf = Int(node, 2, scratch) != 0;
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    const TAtomRef target(atom);
    for (int attempt = 0; attempt < kDestroyAttempts; ++attempt) {
        // Destruction code of the contents may have destroyed the atom itself.
        if ((atom = target.Get()) == nullptr || gSimulator->DestroyAtom(atom, keepSelf)) return 1;
    }
    gInterpreter->ReportError("Warning: atom not fully destroyed: it has children or connections to central "
                              "channel left");
    return 0;
}

long double MoveAtom(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    const TAtomRef moving(atom);
    TAtom* container = nullptr;
    if (!AtomParameter(node, 2, container) || (atom = moving.Get()) == nullptr) return 0;
    // Such a move would cut the atom off the tree or make its tree a loop.
    if (atom->Parent == nullptr || IsSameOrInTree(atom, container))
        return ReportBuiltinError(node,
                                  "A root atom cannot be moved, nor an atom into itself or its contents:");
    gSimulator->MoveAtomDirect(atom, atom->Parent, container);
    return 0;
}

// 1 when the atom moved through output n of its container at once, 0 when it waits for the channel.
long double MoveRequest(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    const TAtomRef moving(atom);
    std::string scratch;
    const std::int32_t output = Int(node, 2, scratch);
    if (output == 0 || (atom = moving.Get()) == nullptr) return 0;
    double result = 0;
    if (!gSimulator->RequestMove(atom, atom->Parent, output, result))
        gInterpreter->ReportError("Outputchannel not connected");
    return result;
}

long double SetRank(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const std::int32_t rank = Int(node, 1, scratch);
    TAtom* atom = nullptr;
    if (AtomParameter(node, 2, atom)) SetAtomRank(rank, atom);
    return 0;
}

// The atom counter starts again and the model tree is numbered depth first.
long double ReIndex(int, TScriptNode*, std::string&) {
    TAtomHandler& handler = gSimulator->Handler;
    handler.Count = 0;
    handler.RenumberTree(handler.MainRoot);
    return 0;
}

// --- Waiting statements -------------------------------------------------------------------------

// Runs the statement when the condition is 1; otherwise the call waits with Atom, and the simulator
// evaluates it again after every event until the condition holds.
long double WaitFor(TScriptNode* node, TAtom* atom, std::string& result) {
    std::string scratch;
    if (Int(node, 1, scratch) == 1) return gInterpreter->EvalParamAsNumber(node, 2, result);
    node->Flags |= kNodeInUse;
    gSimulator->EventList.AddWaiting(node, atom);
    return 0;
}

long double Wait(int, TScriptNode* node, std::string& result) {
    return WaitFor(node, gSimulator->Handler.CurrentAtom, result);
}

long double WaitGlobal(int, TScriptNode* node, std::string& result) {
    return WaitFor(node, nullptr, result);
}

// --- Messages -----------------------------------------------------------------------------------

// The message (parameter 2) goes to the atom at output n of the sender, when the sender has that
// output.
long double SendMessage(int, TScriptNode* node, std::string&) {
    TAtom* sender = nullptr;
    if (!AtomParameter(node, 3, sender)) return 0;
    const TAtomRef from(sender);
    std::string scratch;
    const std::int32_t output = Int(node, 1, scratch);
    if ((sender = from.Get()) != nullptr && output >= 1 && output <= sender->OutputChannels)
        SendAtomMessage(sender, OutputAtom(sender, output), output, false, node);
    return 0;
}

long double SendMessageDirect(int, TScriptNode* node, std::string&) {
    TAtom* sender = nullptr;
    if (!AtomParameter(node, 3, sender)) return 0;
    const TAtomRef from(sender);
    TAtom* receiver = nullptr;
    if (!AtomParameter(node, 1, receiver) || (sender = from.Get()) == nullptr) return 0;
    SendAtomMessage(sender, receiver, 0, true, node);
    return 0;
}

// The message being delivered, converted by the value kind of parameter 1.
long double Message(int, TScriptNode* node, std::string& result) {
    result = gSimulator->MessageText;
    long double number = 0;
    ConvertByValueKind(node, 1, number, result);
    return number;
}

long double MessageChannel(int, TScriptNode*, std::string&) {
    return gSimulator->MessagePort;
}

// 1 when the model changed since it was opened, made or saved.
long double ModelChanged(int, TScriptNode*, std::string&) {
    return ModelChangedSinceMark() ? 1 : 0;
}

// Set(ModelChanged, 0): the model as it stands is the one of its file; any other value counts a change.
void SetModelChanged(const TAssignment& assignment) {
    if (assignment.Value == 0)
        MarkModelUnchanged();
    else
        NoteModelChange();
}

const TFunctionTableRow kModelerRoutines[] = {
    {54, CreateModel},     {146, CreateAtom},     {147, DestroyAtom},       {148, MoveAtom},
    {153, CreateLibrary},  {158, CreateAtomCopy}, {181, SetRank},           {219, Wait},
    {220, WaitGlobal},     {257, ReIndex},        {281, SendMessage},       {282, Message},
    {283, MessageChannel}, {355, MoveRequest},    {592, SendMessageDirect}, {522, ModelChanged},
};

const TTargetRow kModelerTargets[] = {{522, SetModelChanged}};

} // namespace

void RegisterModelerBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kModelerRoutines);
    ApplyTargetRows(kModelerTargets);
}

} // namespace kq
