// The changes of the atom tree: create, destroy, move, enter and leave, with their statistics and
// their triggers in a fixed order.

#include <algorithm>
#include <deque>

#include "kernel/base/general_routines.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/view_types.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/simulator.h"
#include "kernel/simulation/simulator_guards.h"

namespace kq {

namespace {

constexpr int kCopiedCodeSlots = 14; // slot 15 (OnInit) keeps only its text

void CopyTable(TAtomHandler& handler, TAtom& atom, const TMatrix& table) {
    handler.SetTableSize(atom, table.RowCount() - 1, table.ColCount() - 1);
    if (atom.Table == nullptr) return;
    for (int row = 0; row < table.RowCount(); ++row) {
        for (int col = 0; col < table.ColCount(); ++col)
            atom.Table->SetCell(col, row, table.GetCell(col, row));
    }
    for (int col = 0; col < table.ColCount(); ++col)
        atom.Table->SetColWidth(col, table.GetColWidth(col));
}

void CopyChannels(TAtom& atom, const TAtom& classAtom) {
    SetChannelCount(atom, classAtom.InputChannels, classAtom.OutputChannels);
    for (int n = 0; n < classAtom.InputChannels; ++n) {
        atom.Channels[static_cast<std::size_t>(n)].InName =
            classAtom.Channels[static_cast<std::size_t>(n)].InName;
        atom.Channels[static_cast<std::size_t>(n)].InStyle =
            classAtom.Channels[static_cast<std::size_t>(n)].InStyle;
    }
    for (int n = 0; n < classAtom.OutputChannels; ++n) {
        atom.Channels[static_cast<std::size_t>(n)].OutName =
            classAtom.Channels[static_cast<std::size_t>(n)].OutName;
        atom.Channels[static_cast<std::size_t>(n)].OutStyle =
            classAtom.Channels[static_cast<std::size_t>(n)].OutStyle;
    }
    atom.MinInputs = classAtom.MinInputs;
    atom.MaxInputs = classAtom.MaxInputs;
    atom.MinOutputs = classAtom.MinOutputs;
    atom.MaxOutputs = classAtom.MaxOutputs;
}

void CopyRotations(TAtom& atom, const TAtom& classAtom) {
    atom.RotationSpeedAc = classAtom.RotationSpeedAc;
    atom.RotationAc = classAtom.RotationAc;
    atom.RotationSpeedAs = classAtom.RotationSpeedAs;
    atom.RotationAs = classAtom.RotationAs;
}

void CopyAppearance(TAtom& atom, const TAtom& classAtom) {
    atom.Translation = classAtom.Translation;
    atom.Size = classAtom.Size;
    atom.Speed = classAtom.Speed;
    atom.SpeedChange = classAtom.SpeedChange;
    atom.Moving = classAtom.Moving;
    atom.Color = classAtom.Color;
    atom.Icon = classAtom.Icon;
    const TAtomRare& rare = classAtom.Rare();
    if (!rare.Models3D.empty() || !rare.Textures.empty()) {
        atom.EditRare().Models3D = rare.Models3D;
        atom.EditRare().Textures = rare.Textures;
    }
    atom.Materials = classAtom.Materials.empty() ? RResourceIDs{1} : classAtom.Materials;
    atom.DrawFlags = classAtom.DrawFlags;
    atom.RecordHistory = classAtom.RecordHistory;
    atom.TreeIcon = classAtom.TreeIcon;
    SetTreeIconSource(atom, rare.TreeIconSource, rare.TreeIconIsText);
    atom.Layer = classAtom.Layer;
    atom.LockPosition = classAtom.LockPosition;
    atom.LockSize = classAtom.LockSize;
}

} // namespace

void UpdateContentIntegral(TAtom& atom, double time) {
    atom.ContentIntegral += (time - atom.ContentStamp) * atom.Content;
    atom.ContentStamp = time;
}

double ContentIntegralAt(const TAtom& atom, double time) {
    return atom.ContentIntegral + (time - atom.ContentStamp) * atom.Content;
}

// --- Create -------------------------------------------------------------------------------------

TAtom* TSimulator::CreateAtom(TAtom* classAtom, TAtom* container, const std::string& name, bool copyCode,
                              const Vector3d& position, bool withContents, TAtom* rootOfCopy,
                              bool fireOnCreation) {
    TAtom* atom = NewAtomRecord();
    // Named and numbered before it enters, so that the history's entry record names it.
    atom->Name = name;
    atom->ID = ++Handler.Count;
    EnterContainer(atom, container);
    if (classAtom == nullptr) {
        atom->Materials = {1};
    } else {
        CopyClassAtom(*atom, *classAtom, copyCode);
        atom->Location = position;
    }
    TAtomRunGuard keep(atom);
    TAtomRunGuard keepClass(classAtom);
    if (fireOnCreation) FireTrigger(atom, atom->Parent, static_cast<int>(TAtomTrigger::OnCreation));
    if (withContents && classAtom != nullptr && atom->Alive && classAtom->Content > 0)
        CopyContents(atom, classAtom, copyCode, rootOfCopy != nullptr ? rootOfCopy : atom);
    return LiveOrNull(atom);
}

void TSimulator::CopyClassAtom(TAtom& atom, TAtom& classAtom, bool copyCode) {
    if (copyCode) {
        for (int slot = 1; slot <= kCopiedCodeSlots; ++slot)
            if (!classAtom.Trigger(slot).Text.empty())
                Interpreter_.CompileExpression(classAtom.Trigger(slot).Text, &classAtom, atom.EditTrigger(slot));
        atom.Mother = classAtom.Mother;
        if (!classAtom.Trigger(TAtomTrigger::OnInit).Text.empty())
            atom.EditTrigger(TAtomTrigger::OnInit).Text = classAtom.Trigger(TAtomTrigger::OnInit).Text;
        SetRareText(atom, &TAtomRare::Info, classAtom.Rare().Info);
        SetRareText(atom, &TAtomRare::Labels, LowerCaseAfterMarker(classAtom.Rare().Labels));
        CopyRotations(atom, classAtom);
    } else {
        atom.Mother = &classAtom;
    }
    if (atom.Mother != nullptr) ++atom.Mother->MotherUses;
    atom.CreationTime = Time;
    atom.Stamp = Time;
    CopyAppearance(atom, classAtom);
    for (const std::unique_ptr<TAttribute>& source : classAtom.Attributes) {
        auto copy = std::make_unique<TAttribute>();
        copy->Value = source->Value;
        copy->Name = source->Name;
        copy->Shared = source->Shared;
        copy->Inherited = copyCode ? source->Inherited : source->Shared;
        copy->IsNumber = source->IsNumber;
        // A text attribute keeps its text; only an expression is compiled again.
        if (source->Expr.Code != nullptr)
            Interpreter_.CompileExpression(source->Expr.Text, &classAtom, copy->Expr);
        else
            copy->Expr.Text = source->Expr.Text;
        atom.Attributes.push_back(std::move(copy));
    }
    if (classAtom.Table != nullptr) CopyTable(Handler, atom, *classAtom.Table);
    CopyChannels(atom, classAtom);
}

// Copies the content of ClassAtom into Atom down the whole tree, on a stack of its own: a class may
// nest deeper than the call stack allows. Each copy fires its OnCreation before its own content is
// copied; a copy or source that is gone ends the copying of its content.
void TSimulator::CopyContents(TAtom* atom, TAtom* classAtom, bool copyCode, TAtom* rootOfCopy) {
    struct TFrame {
        TFrame(TAtom* copy, TAtom* source)
            : Copy(copy), Source(source), KeepCopy(copy), KeepSource(source), Content(ContentSnapshot(*source)) {}
        TAtom* Copy;
        TAtom* Source;
        TAtomRunGuard KeepCopy;
        TAtomRunGuard KeepSource;
        std::vector<TAtomRef> Content;
        std::size_t Next = 0;
    };
    std::deque<TFrame> stack;
    stack.emplace_back(atom, classAtom);
    while (!stack.empty()) {
        TFrame& top = stack.back();
        if (top.Next == top.Content.size() || !top.Copy->Alive || !top.Source->Alive) {
            stack.pop_back();
            continue;
        }
        TAtom* part = top.Content[top.Next++].Get();
        if (part == nullptr || part == rootOfCopy || part->Parent != top.Source) continue;
        TAtomRunGuard keepPart(part);
        TAtom* copy = CreateAtom(part, top.Copy, part->Name, copyCode, part->Location, false, rootOfCopy, true);
        if (copy != nullptr && part->Alive && part->Content > 0) stack.emplace_back(copy, part);
    }
}

// --- Destroy ------------------------------------------------------------------------------------

// Content first, last part first; an atom goes only when all its content went.
bool TSimulator::DestroyAtom(TAtom* root, bool keepSelf) {
    // The atoms of this walk whose destruction is under way lose their mark also when an exception
    // passes; by then the walk may have let go of their records, so they are found by handle.
    struct TEndDestroying {
        std::vector<TAtomRef> Mine;
        ~TEndDestroying() {
            for (const TAtomRef& ref : Mine)
                if (TAtom* atom = ref.Get()) atom->Destroying = false;
        }
    } destroying;
    auto enter = [&](TAtom* atom) {
        // Code run by the destruction may ask to destroy the same atom again: that request is refused.
        if (!atom->Alive || atom->Destroying) return false;
        atom->Destroying = true;
        destroying.Mine.emplace_back(atom);
        return true;
    };
    auto leave = [&](TAtom* atom, bool contentGone) {
        // Content that code put into the atom meanwhile keeps it, like content that could not go:
        // freed, the atom would leave that content in a container that no longer exists.
        const bool result = contentGone && atom->MotherUses == 0 && atom->Content == 0;
        if (result && !(keepSelf && atom == root)) FinishDestroy(atom);
        atom->Destroying = false;
        destroying.Mine.pop_back();
        return result;
    };
    return root != nullptr && WalkTreePostOrder(root, true, enter, leave);
}

void TSimulator::FinishDestroy(TAtom* atom) {
    if (atom->ZeroChannelLinks != 0) DisconnectFromTree(atom, Handler.MainRoot);
    FireTrigger(atom, LiveOrNull(atom->Parent), static_cast<int>(TAtomTrigger::OnDestruction));
    if (IsListed(*atom))
        LeaveContainer(atom, false);
    else
        atom->Parent = nullptr; // a root, or an atom caught between the containers of a move
    EventList.RemoveEventsOfAtom(atom, 0);
    Handler.DisposeAtom(atom);
}

void TSimulator::DestroyAtomsOfLayer(std::int32_t layer) {
    TAtom* model = Handler.ModelAtom;
    if (model == nullptr) return;
    auto enter = [&](TAtom* atom) {
        if (!atom->Alive) return false;
        if (atom == model || atom->Layer != layer) return true;
        DestroyAtom(atom, false);
        return false;
    };
    WalkTreePostOrder(model, false, enter, [](TAtom*, bool) { return true; });
}

void TSimulator::ResetAtomDefinition(TAtom* atom, const std::string& name, std::int32_t color,
                                     std::uint32_t flags) {
    atom->Location = {};
    atom->Translation = {};
    atom->Size = {};
    atom->Speed = {};
    atom->SpeedChange = {};
    atom->RotationSpeedAc = 0;
    atom->RotationAc = 0;
    atom->RotationSpeedAs = 0;
    atom->RotationAs = 0;
    SetRareText(*atom, &TAtomRare::Labels, {});
    SetRareText(*atom, &TAtomRare::Info, {});
    atom->MinInputs = 0;
    atom->MaxInputs = 0;
    atom->MinOutputs = 0;
    atom->MaxOutputs = 0;
    SetChannelCount(*atom, 0, 0);
    RenameAtom(*atom, name);
    const Vector3f components = ColorToVector3f(color);
    atom->Color = {components.X, components.Y, components.Z};
    atom->DrawFlags = flags;
}

// --- Enter, leave, move -------------------------------------------------------------------------

void TSimulator::EnterContainer(TAtom* atom, TAtom* container) {
    atom->Parent = container;
    atom->EntryTime = Time;
    if (container == nullptr) return;
    UpdateContentIntegral(*container, Time);
    AppendChild(*container, *atom);
    container->MaxContent = std::max(container->MaxContent, container->Content);
    ++container->InputCount;
    History.RecordEntry(*container, *atom, Time);
}

void TSimulator::LeaveContainer(TAtom* atom, bool countOutput) {
    TAtom* container = atom->Parent;
    const bool listed = IsListed(*atom);
    atom->Parent = nullptr;
    if (container == nullptr || !listed) return;
    ClearOutputWait(*atom, *container);
    UpdateContentIntegral(*container, Time);
    UnlinkChild(*container, *atom);
    const double stay = Time - atom->EntryTime;
    container->TotalStay += stay;
    container->MaxStay = std::max(container->MaxStay, stay);
    if (countOutput) ++container->OutputCount;
    History.RecordExit(*container, *atom, stay, Time);
}

void TSimulator::MoveAtom(TAtom* atom, TAtom* oldContainer, TAtom* newContainer) {
    if (atom == nullptr || !atom->Alive) return;
    TAtomRunGuard keepAtom(atom);
    TAtomRunGuard keepOld(oldContainer);
    TAtomRunGuard keepNew(newContainer);
    LeaveContainer(atom, true);
    atom->Parent = newContainer;
    FireTrigger(atom, LiveOrNull(oldContainer), static_cast<int>(TAtomTrigger::OnExiting));
    FireTrigger(oldContainer, LiveOrNull(atom), static_cast<int>(TAtomTrigger::OnExited));
    // Code of the two triggers may have destroyed the atom, placed it elsewhere with a move of its
    // own, or destroyed the new container (whose content the atom would have been): the atom then goes
    // with it, as it would have as its content, rather than enter a container that no longer exists.
    if (!atom->Alive || IsListed(*atom)) return;
    if (newContainer != nullptr && !newContainer->Alive) {
        DestroyAtom(atom, false);
        return;
    }
    EnterContainer(atom, newContainer);
    TAtomHandler::SetLocation(*atom, 0, 0, 0, Time);
    if (!atom->Alive) return;
    FireTrigger(atom, atom->Parent, static_cast<int>(TAtomTrigger::OnEntering));
    if (!atom->Alive) return;
    FireTrigger(atom->Parent, atom, static_cast<int>(TAtomTrigger::OnEntered));
}

void TSimulator::MoveAtomDirect(TAtom* atom, TAtom* oldContainer, TAtom* newContainer) {
    if (oldContainer != nullptr) oldContainer->CurrentOutput = 0;
    if (newContainer != nullptr) newContainer->CurrentInput = 0;
    MoveAtom(atom, oldContainer, newContainer);
}

} // namespace kq
