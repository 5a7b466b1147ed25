#include "guibuilder/core/instances/instance.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/instances/control_layout.h"
#include "guibuilder/core/kinds/prop_values.h"

namespace kq::gui {

namespace {

constexpr const char* kItemCode = "ExecString(GuiGet([icode]))";

// The events that run the code kept in the menu item or tree node that raised them. Only these get
// the item code when they have none: a tree's NodeChange hands its code to the tree, which runs it
// through its node event, so the item code there would run itself without end.
bool RunsItemCode(int eventKind) {
    return eventKind == kEventMenuItem || eventKind == kEventTreeNode;
}

bool VisitsEveryControl(int eventKind) {
    return eventKind == kEventApply || eventKind == kEventInit || eventKind == kEventUpdate;
}

// A class open in the designer changes under the designer's hand (controls added, deleted,
// moved), while an instance's controls are made once: the instance runs on a copy of its own.
TFormInfo* DefinitionToHold(TFormInfo* definition) {
    return definition->Designer != nullptr ? CopyFormInfo(*definition) : definition;
}

} // namespace

const std::string& TOnEventInfo::EffectiveCode() const {
    const TOnEventInfo* binding = this;
    for (int hops = 0; binding->Linked != nullptr && hops < 64; ++hops)
        binding = binding->Linked;
    return binding->Code;
}

TInstance::TInstance(TFormInspector& inspector, TInstance* owner, TAtom* atom, std::uint8_t flags,
                     TFormInfo* definition)
    : Inspector(inspector), Definition(DefinitionToHold(definition)) {
    ++Definition->RefCount;
    Flags = static_cast<std::uint8_t>(flags | kInstanceBeingCreated | kInstanceNotReady);
    if ((Definition->Flags & kFormDestroyOnHide) != 0) Flags |= kInstanceDestroyOnHide;
    try {
        Handle = inspector.AcquireHandle(this); // fails when every handle is taken
        inspector.Instances_.push_back(this);
        CreateControls();
        for (int i = 0; i <= ControlCount(); ++i)
            ApplyValues(i);
        AlignInstanceControls(*this);
        BindEvents();
        Window = inspector.Windows_->CreateWindow(*this);
    } catch (...) { // no instance: the inspector keeps nothing of it
        Unregister();
        throw;
    }
    LinkAtom(atom);
    SetOwnerInstance(owner);
    RunInitEvents();
    Flags &= static_cast<std::uint8_t>(~(kInstanceNotReady | kInstanceBeingCreated));
    if (Control(0).IntValue(kPropVisible) != 0) Window->ShowNonModal();
}

TInstance::~TInstance() {
    Destroying = true;
    ReleaseOwnedInstances();
    SetOwnerInstance(nullptr);
    LinkAtom(nullptr);
    if (Window->Visible()) {
        if (Window->ShowingModally() && Window->ModalResult() == 0) Window->SetModalResult(kModalCancel);
        Window->Hide();
    }
    Inspector.RunHook(*this, 0, kEventDestroy);
    Flags |= kInstanceNotReady;
    Window.reset();
    Unregister();
}

void TInstance::Unregister() {
    Inspector.ForgetInstance(this);
    // Instances mostly go in the reverse order of their making (the inspector frees them from the
    // back): looking from the back keeps freeing many of them linear.
    std::vector<TInstance*>& instances = Inspector.Instances_;
    if (const auto at = std::find(instances.rbegin(), instances.rend(), this); at != instances.rend())
        instances.erase(std::next(at).base());
    Inspector.ReleaseHandle(Handle);
    if (Definition->RefCount == 1 && (Definition->Flags & kFormRegistered) == 0 &&
        Definition->Designer == nullptr)
        Inspector.UnlinkDefinition(Definition);
    ReleaseFormInfo(Definition);
}

TControlInfo& TInstance::Entry(int index) const {
    if (index == 0) return *Definition;
    if (index < 0 || index > Definition->AllControls.Count())
        throw std::out_of_range("Control " + std::to_string(index) + " is not part of the form's definition");
    return *PtrAt<TControlInfo>(Definition->AllControls, index - 1);
}

void TInstance::CreateControls() {
    Controls.push_back(std::make_unique<TLiveControl>(*this, 0, *Definition->Kind));
    for (std::int32_t i = 0; i < Definition->AllControls.Count(); ++i) {
        const TControlInfo& entry = *PtrAt<TControlInfo>(Definition->AllControls, i);
        Controls.push_back(std::make_unique<TLiveControl>(*this, i + 1, *entry.Kind));
    }
    for (std::int32_t i = 0; i < Definition->AllControls.Count(); ++i) {
        const TControlInfo* parent = PtrAt<TControlInfo>(Definition->AllControls, i)->Parent;
        const int parentIndex =
            parent == Definition ? 0 : PtrListIndexOf(Definition->AllControls, parent) + 1;
        Control(i + 1).Parent = parentIndex >= 0 ? &Control(parentIndex) : nullptr;
    }
}

namespace {

// A stored value that the setter refuses (a vertex component outside the single range, typed into
// the inspector or the file) leaves the property as created: the form still opens.
void ApplyStoredValue(TLiveControl& control, const TPropertyInfo& property, const TVariant& value) {
    try {
        SetProperty(control, property, value);
    } catch (const EConvertError&) {
    }
}

} // namespace

void TInstance::ApplyValues(int index) {
    const TControlInfo& entry = Entry(index);
    const TControlClassInfo& kind = *entry.Kind;
    TLiveControl& control = Control(index);
    TByteReader reader{entry.Values};
    for (std::size_t i = 0; i < kind.Properties.size(); ++i) {
        const TPropertyInfo& property = *kind.Properties[i];
        if (!property.Stored()) continue;
        TVariant value;
        property.Type->ReadBinaryValue(Definition, this, value, reader);
        if (!value.Assigned()) value = kind.Defaults[i];
        if (property.Id == kPropName) value = TVariant::OfText(entry.Name);
        if (value.Assigned()) ApplyStoredValue(control, property, value);
    }
    // A picture kept in memory comes with the definition's stream data.
    if (kind.Kind != kKindImage || entry.StreamData.empty()) return;
    TLiveImage& image = control.Items().Image;
    if (image.InMemory) LoadPictureStream(entry.StreamClass, entry.StreamData, image.Picture);
}

void TInstance::BindEvents() {
    // One place per control and event slot, filled on demand so that links can point ahead.
    std::vector<std::vector<TOnEventInfo*>> table(Controls.size());
    for (int i = 0; i <= ControlCount(); ++i)
        table[static_cast<std::size_t>(i)].resize(Entry(i).Events.size(), nullptr);
    auto place = [&](int control, std::size_t slot) {
        TOnEventInfo*& binding = table[static_cast<std::size_t>(control)][slot];
        if (binding == nullptr) {
            Bindings.push_back(std::make_unique<TOnEventInfo>());
            binding = Bindings.back().get();
            binding->Control = control;
            binding->EventKind = Entry(control).Kind->Events[slot]->Index;
        }
        return binding;
    };
    for (int i = 0; i <= ControlCount(); ++i) {
        const TControlInfo& entry = Entry(i);
        const int kind = entry.Kind->Kind;
        for (std::size_t slot = 0; slot < entry.Events.size(); ++slot) {
            const TEventCodeInfo& code = entry.Events[slot];
            const int eventKind = entry.Kind->Events[slot]->Index;
            const std::string text = code.Code.empty() && RunsItemCode(eventKind) ? std::string(kItemCode) : code.Code;
            const bool buttonClick = kind == kKindButton && eventKind == kEventClick;
            if (text.empty() && !code.Linked() && !buttonClick) continue;
            TOnEventInfo* binding = place(i, slot);
            binding->Code = text;
            if (!code.Linked()) continue;
            const int linked = code.LinkControl == Definition
                                   ? 0
                                   : PtrListIndexOf(Definition->AllControls, code.LinkControl) + 1;
            if (linked > 0 || code.LinkControl == Definition)
                binding->Linked = place(linked, static_cast<std::size_t>(code.LinkEvent));
        }
    }
}

// The bindings a new control gets without code of its own, as BindEvents gives them.
void TInstance::BindNewControl(int index) {
    const TControlClassInfo& kind = *Entry(index).Kind;
    for (const TEventInfo* event : kind.Events) {
        if (RunsItemCode(event->Index))
            AddBinding(index, kItemCode, event->Index, nullptr);
        else if (kind.Kind == kKindButton && event->Index == kEventClick)
            AddBinding(index, "", event->Index, nullptr);
    }
}

void TInstance::RunInitEvents() {
    for (int i = 0; i <= ControlCount(); ++i) {
        RunInitEvent(i);
        if (const TControlClassInfo& kind = Control(i).Kind; !kind.NonVisual && !kind.Windowless)
            Control(i).Initialized();
    }
}

void TInstance::RunInitEvent(int i) {
    const TControlInfo& entry = Entry(i);
    const int slot = entry.Kind->IndexOfEvent(kEventInit);
    if (slot < 0 || entry.Events[static_cast<std::size_t>(slot)].Code.empty()) return;
    TOnEventInfo init;
    init.Code = entry.Events[static_cast<std::size_t>(slot)].Code;
    init.EventKind = kEventInit;
    init.Control = i;
    // Init runs while the instance is still closed to other events.
    const std::uint8_t saved = Flags;
    Flags &= static_cast<std::uint8_t>(~kInstanceNotReady);
    if (Inspector.BeginEvent(init, *this, i)) {
        Flags = saved;
        Inspector.RunEventCode();
        Inspector.EndEvent();
    }
    Flags = saved;
}

int TInstance::Show(bool modal, std::string& name) {
    name.clear();
    if (Window->Visible()) {
        if (Window->ShowingModally() != modal) {
            ++Inspector.ErrorCount();
            return 0;
        }
        Window->BringToFront();
        name = Name;
        return Handle;
    }
    name = Name;
    if (modal) {
        const int result = Window->ShowModal();
        // A destruction asked for while the form showed modally waited for it to close.
        TFormInspector& inspector = Inspector;
        inspector.Post([&inspector] { inspector.ProcessDeferred(); });
        return result;
    }
    Window->ShowNonModal();
    return Handle;
}

bool TInstance::RaiseEvent(int controlIndex, int eventKind, const std::vector<std::int32_t>& params) {
    bool ran = false;
    const int first = VisitsEveryControl(eventKind) ? 0 : controlIndex;
    const int last = VisitsEveryControl(eventKind) ? ControlCount() : controlIndex;
    for (int i = first; i <= last && i >= 0; ++i) {
        TOnEventInfo* binding = FindBinding(i, eventKind);
        if (binding == nullptr || binding->Running != nullptr) continue;
        std::vector<std::int32_t> values = params;
        // Each visited control's code runs with that control current, as when the control raises
        // the event itself: with the control the event was raised on current, the form's Update
        // code would read and change that control instead of the form.
        ran = Inspector.RunHook(*this, i, eventKind, &values) || ran;
    }
    return ran;
}

TOnEventInfo* TInstance::FindBinding(int control, int eventKind) const {
    for (const auto& binding : Bindings)
        if (binding->Control == control && binding->EventKind == eventKind) return binding.get();
    return nullptr;
}

TOnEventInfo* TInstance::AddBinding(int control, const std::string& code, int eventKind,
                                    TOnEventInfo* linked) {
    Bindings.push_back(std::make_unique<TOnEventInfo>());
    TOnEventInfo* binding = Bindings.back().get();
    binding->Control = control;
    binding->Code = code;
    binding->EventKind = eventKind;
    binding->Linked = linked;
    return binding;
}

void TInstance::RemoveBinding(TOnEventInfo* binding) {
    for (const auto& other : Bindings)
        if (other->Linked == binding) other->Linked = nullptr;
    std::erase_if(Bindings, [&](const auto& owned) { return owned.get() == binding; });
}

bool TInstance::UnshareDefinition() {
    if ((Definition->Flags & kFormRegistered) == 0 && Definition->RefCount <= 1) return false;
    TFormInfo* copy = CopyFormInfo(*Definition);
    ReleaseFormInfo(Definition);
    Definition = copy;
    ++Definition->RefCount;
    return true;
}

void TInstance::SetOwnerInstance(TInstance* owner) {
    // An instance on its way out takes no new owner and owns nothing new.
    if (owner != nullptr && (Destroying || owner->Destroying)) owner = nullptr;
    if (owner == OwnerInstance) return;
    if (owner == this) {
        ++Inspector.ErrorCount();
        return;
    }
    if (OwnerInstance != nullptr) std::erase(OwnerInstance->OwnedInstances, this);
    OwnerInstance = owner;
    if (owner != nullptr) owner->OwnedInstances.push_back(this);
}

void TInstance::ReleaseOwnedInstances() {
    while (!OwnedInstances.empty()) {
        TInstance* owned = OwnedInstances.back();
        OwnedInstances.pop_back();
        owned->OwnerInstance = nullptr;
        Inspector.DestroyInstance(owned);
    }
}

void TInstance::LinkAtom(TAtom* atom) {
    if (Destroying && atom != nullptr) return; // its Destroy code links no atom it would leave behind
    if (atom == AtomLink_.Atom) return;
    if (AtomLink_.Atom != nullptr) std::erase(AtomLink_.Atom->EditRare().GuiControls, &AtomLink_);
    AtomLink_.Atom = atom;
    if (atom != nullptr) atom->EditRare().GuiControls.push_back(&AtomLink_);
    if (FindBinding(0, kEventAtomChange) != nullptr) Inspector.RunHook(*this, 0, kEventAtomChange);
}

int TInstance::IndexOfStoredItem(const std::string& name) const {
    for (std::size_t i = 0; i < StoredItems.size(); ++i) {
        const TStorageRecord* item = StoredItems[i].get();
        if (item == nullptr || (item->Flags & TStorageRecord::kNamed) == 0) return 0;
        if (SameTextAscii(item->Name, name)) return static_cast<int>(i) + 1;
    }
    return 0;
}

int TInstance::FindStoredItem(const std::string& name) const {
    for (std::size_t i = 0; i < StoredItems.size(); ++i)
        if (StoredItems[i] != nullptr && SameTextAscii(StoredItems[i]->Name, name))
            return static_cast<int>(i);
    return -1;
}

void TInstance::TrimStoredItems() {
    while (!StoredItems.empty() && StoredItems.back() == nullptr)
        StoredItems.pop_back();
}

} // namespace kq::gui
