#include "builtins/triggers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/documents/rich_text.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/atom_bindings.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/simulation/simulator.h"

namespace kq {

TTriggerLookup gTriggerLookup;
std::string gLateInitCode;
TAtomRef gLateInitAtom;

namespace {

constexpr int kOnInitSlot = static_cast<int>(TAtomTrigger::OnInit);
constexpr int kOnUserSlot = static_cast<int>(TAtomTrigger::OnUser);
constexpr std::int32_t kCameraPositionBinding = 3;
constexpr std::int32_t kCameraAngleBinding = 4;

// The reader built-ins of the trigger slots, by function id.
struct TSlotReader {
    int Id;
    int Slot;
};
constexpr TSlotReader kSlotReaders[] = {
    {110, 1}, {111, 2}, {1047, 2}, {112, 3},  {113, 4},  {1048, 4}, {114, 5},  {115, 6},  {116, 7},
    {117, 8}, {118, 9}, {449, 10}, {450, 11}, {451, 12}, {452, 13}, {280, 14}, {453, 15},
};

// The slot that the reader built-in Id reads; 0 for any other function.
int SlotOfReader(int id) {
    for (const TSlotReader& reader : kSlotReaders)
        if (reader.Id == id) return reader.Slot;
    return 0;
}

// The slot named by a call node that is not evaluated (ExecEvent(OnUser, ...)); 0 for anything else.
int SlotOfNode(const TScriptNode* node) {
    if (node == nullptr || (node->Flags & (kNodeNumber | kNodeText | kNodeVariable)) != 0) return 0;
    return SlotOfReader(node->FunctionId);
}

TAtom* AtomParam(TScriptNode* node, int k) {
    TAtom* atom = nullptr;
    AtomParameter(node, k, atom);
    return atom;
}

// --- Readers ---

// The atom's own code of the slot as text result (plain text with a second parameter); the code it
// would inherit goes to gTriggerLookup, except for OnInit.
long double TriggerCode(int paramCount, TScriptNode* node, std::string& result) {
    const int slot = SlotOfReader(node->FunctionId);
    TAtom* atom = AtomParam(node, 1);
    if (atom == nullptr) return 0;
    const std::string& text = atom->Trigger(slot).Text;
    result = paramCount >= 2 ? PlainTextOf(text) : text;
    if (slot != kOnInitSlot) gTriggerLookup.Found = InheritedCode(*atom, slot, gTriggerLookup.Text);
    return 0;
}

// --- Firing ---

// ExecEvent(trigger, atom [, involved]): the trigger is named by the reader given as parameter 1.
long double ExecEvent(int paramCount, TScriptNode* node, std::string&) {
    TAtom* atom = AtomParam(node, 2);
    if (atom == nullptr) return 0;
    TAtom* involved = nullptr;
    if (paramCount >= 3 && (involved = AtomParam(node, 3)) == nullptr) return 0;
    const int slot = SlotOfNode(gInterpreter->ParamNode(node, 1));
    if (slot == 0) {
        gInterpreter->ReportError("No event selected");
    } else if (gSimulator != nullptr) {
        if (slot == kOnInitSlot)
            gSimulator->FireOnInit(atom, paramCount >= 3 ? involved : atom->Parent);
        else
            gSimulator->FireTrigger(atom, involved, slot);
    }
    return 0;
}

long double ExecOnUser(int paramCount, TScriptNode* node, std::string&) {
    TAtom* atom = AtomParam(node, 1);
    if (atom == nullptr) return 0;
    if (paramCount >= 2) {
        std::string text;
        Environment().DoubleClicked() = Num(node, 2, text) == 1;
    }
    if (gSimulator != nullptr) gSimulator->FireTrigger(atom, nullptr, kOnUserSlot);
    return 0;
}

// Runs the same slot of the running atom's mother.
long double Inherit(int, TScriptNode*, std::string&) {
    TAtom* running = gSimulator != nullptr ? gSimulator->RunningAtom : nullptr;
    if (running == nullptr || running->Mother == nullptr) {
        gInterpreter->ReportError("Nothing to inherit from");
        return 0;
    }
    gSimulator->RunTrigger(running->Mother, gSimulator->CurrentTrigger);
    return 0;
}

long double EventCode(int, TScriptNode*, std::string&) {
    const TEventRec* event = gSimulator != nullptr ? gSimulator->EventList.Executing() : nullptr;
    if (event == nullptr) {
        gInterpreter->ReportError("No event");
        return 0;
    }
    return event->EventCode;
}

// --- Bindings ---

// The binding data of script camera Index; nullptr when that entry of the cameras holds none.
std::unique_ptr<TBindingData> CameraData(std::int32_t index) {
    const auto& cameras = Views().Globals().Cameras;
    if (index < 1 || static_cast<std::size_t>(index) > cameras.size() ||
        cameras[static_cast<std::size_t>(index) - 1] == nullptr)
        return nullptr;
    return std::make_unique<TCameraBindingData>(index);
}

// BindEvent(atom, kind, event code [, camera]): an existing binding of the kind stays as it is.
long double BindEvent(int, TScriptNode* node, std::string&) {
    TAtom* atom = AtomParam(node, 1);
    if (atom == nullptr) return 0;
    std::string text;
    const std::int32_t kind = Int(node, 2, text);
    const std::int32_t code = Int(node, 3, text);
    std::unique_ptr<TBindingData> data;
    if (kind == kCameraPositionBinding || kind == kCameraAngleBinding) {
        data = CameraData(Int(node, 4, text));
        if (data == nullptr) {
            gInterpreter->ReportError("Invalid CameraID.");
            return 0;
        }
    }
    BindAtomEvent(*atom, kind, code, std::move(data), false);
    return 0;
}

long double UnbindEvent(int, TScriptNode* node, std::string&) {
    TAtom* atom = AtomParam(node, 1);
    if (atom == nullptr) return 0;
    std::string text;
    UnbindAtomEvent(*atom, Int(node, 2, text));
    return 0;
}

long double LateInit(int, TScriptNode* node, std::string&) {
    std::string text;
    gLateInitCode = Text(node, 1, text);
    gLateInitAtom = TAtomRef(gInterpreter->Atoms != nullptr ? gInterpreter->Atoms->CurrentAtom : nullptr);
    return 0;
}

// --- Targets of Set ---

// OnInit keeps only its text; a text that is not empty runs at once, compiled for that run alone.
void WriteOnInit(TAtom& atom, const std::string& text) {
    if (!text.empty() || atom.TriggerSlots) {
        TExpression& slot = atom.EditTrigger(kOnInitSlot);
        FreeExprNode(slot.Code);
        slot.Text = text;
    }
    const TAtomRef ref(&atom);
    if (!text.empty() && gSimulator != nullptr) gSimulator->FireOnInit(&atom, nullptr);
    SetLastAtom(ref.Get());
}

// The text becomes the code of the slot, compiled at once with the atom for local names.
void WriteTriggerCode(const TAssignment& assignment) {
    const int slot = SlotOfReader(assignment.Target->FunctionId);
    TAtom* atom = AtomParam(assignment.Target, 1);
    if (atom == nullptr) return;
    if (slot == kOnInitSlot) return WriteOnInit(*atom, assignment.Text);
    // An empty text leaves an atom without code slots as it is.
    if (assignment.Text.empty() && !atom->TriggerSlots) return;
    gInterpreter->CompileExpression(assignment.Text, atom, atom->EditTrigger(slot));
}

// The other built-ins; every slot reader has TriggerCode as its routine and WriteTriggerCode as the
// writer of its target.
constexpr TFunctionTableRow kTriggerRoutines[] = {
    {168, ExecOnUser}, {187, EventCode},  {238, Inherit},      {595, LateInit},
    {930, ExecEvent},  {1238, BindEvent}, {1239, UnbindEvent},
};

} // namespace

void RegisterTriggerBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kTriggerRoutines);
    std::array<TFunctionTableRow, std::size(kSlotReaders)> readers{};
    std::array<TTargetRow, std::size(kSlotReaders)> targets{};
    for (std::size_t k = 0; k < std::size(kSlotReaders); ++k) {
        readers[k] = {kSlotReaders[k].Id, TriggerCode};
        targets[k] = {kSlotReaders[k].Id, WriteTriggerCode};
    }
    ApplyRoutineRows(table, readers);
    ApplyTargetRows(targets);
}

} // namespace kq
