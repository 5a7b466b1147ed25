#include "kernel/atom.h"

#include <new>

#include "kernel/large_blocks.h"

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
    FreeTriggerCode(*this);
    ReleaseAtomHandle(*this);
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
    static TSlotPool* pool = new TSlotPool(sizeof(TAtom)); // never freed: atoms may outlive statics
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
    for (TExpression& trigger : atom.Triggers)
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

TAtomRunGuard::TAtomRunGuard(TAtom* atom) : Atom_(atom) {
    if (Atom_ != nullptr) ++Atom_->RunningCount;
}

TAtomRunGuard::~TAtomRunGuard() {
    if (Atom_ == nullptr) return;
    --Atom_->RunningCount;
    FreeDisposedAtom(Atom_);
}

} // namespace kq
