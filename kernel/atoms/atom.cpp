#include "kernel/atoms/atom.h"

#include <new>

#include "kernel/base/large_blocks.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/atoms/model_changes.h"

namespace kq {

const std::array<std::string_view, kTriggerCount> gTriggerNames = {
    "onEvent", "onEntry",   "onEntered", "onExit",   "onExited", "onCreation", "onDestruction", "onReset",
    "onUser",  "onOcReady", "onIcReady", "on2DDraw", "on3DDraw", "onMessage",  "onInit",
};

std::string_view TriggerName(int slot) {
    if (slot < 1 || slot > kTriggerCount) return {};
    return gTriggerNames[static_cast<std::size_t>(slot - 1)];
}

void InitAttribute(TAttribute& attribute) {
    FreeExprNode(attribute.Expr.Code);
    attribute.Value = 0;
    attribute.Name.clear();
    attribute.Expr.Text.clear();
    attribute.Shared = false;
    attribute.Inherited = false;
    attribute.IsNumber = true;
}

void InitChannelRecord(qchan& channel) {
    channel = qchan{};
}

TAtom::~TAtom() {
    ForgetFoundNames();
    FreeTriggerCode(*this);
    ReleaseAtomHandle(*this);
}

TExpression& TAtom::EditTrigger(int slot) {
    NoteModelChange();
    if (!TriggerSlots) TriggerSlots = std::make_unique<TTriggerSlots>();
    return (*TriggerSlots)[static_cast<std::size_t>(slot - 1)];
}

TAtomRare& TAtom::EditRare() {
    if (!RareParts) RareParts = std::make_unique<TAtomRare>();
    return *RareParts;
}

namespace {

// Atoms come from a pool of huge pages: the events of a large model touch atoms at random, and 4 KiB
// pages would cost an address translation miss per atom. Under AddressSanitizer each atom is a heap
// object of its own, so that a use after disposal is caught.
#ifdef __SANITIZE_ADDRESS__
void* TakeAtomMemory() {
    return ::operator new(sizeof(TAtom));
}
void GiveAtomMemory(void* memory) {
    ::operator delete(memory);
}
#else
TSlotPool& AtomPool() {
    // Never freed: atoms may outlive statics. The fields an event reads first lie in the atom's first 32
    // bytes, so 32-byte slots keep them on one cache line without rounding every atom up to 64 bytes.
    static TSlotPool* pool = new TSlotPool(sizeof(TAtom), 32);
    return *pool;
}
void* TakeAtomMemory() {
    return AtomPool().Take();
}
void GiveAtomMemory(void* memory) {
    AtomPool().Give(memory);
}
#endif

} // namespace

TAtom* NewAtomRecord() {
    auto* atom = new (TakeAtomMemory()) TAtom;
    AcquireAtomHandle(*atom);
    return atom;
}

void FreeTriggerCode(TAtom& atom) {
    if (!atom.TriggerSlots) return;
    for (TExpression& trigger : *atom.TriggerSlots)
        FreeExprNode(trigger.Code);
}

bool CanFreeAtomRecord(const TAtom& atom) {
    return atom.RunningCount == 0 && atom.MotherUses == 0;
}

void FreeDisposedAtom(TAtom* atom) {
    if (atom == nullptr || !atom->FreePending || !CanFreeAtomRecord(*atom)) return;
    atom->~TAtom();
    GiveAtomMemory(atom);
}

} // namespace kq
