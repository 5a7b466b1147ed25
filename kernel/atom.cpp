#include "kernel/atom.h"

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

TAtom* NewAtomRecord() {
    auto* atom = new TAtom;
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
    if (atom != nullptr && atom->FreePending && CanFreeAtomRecord(*atom)) delete atom;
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
