// Controls added to, removed from and moved within a running instance. The instance's controls and
// its definition's entries stay in the same depth-first order, each control's descendants right
// after it; everything that names a control by index follows the change.

#include <algorithm>

#include "guibuilder/core/functions/form_inspector.h"
#include "guibuilder/core/instances/control_layout.h"
#include "guibuilder/core/instances/instance.h"

namespace kq::gui {

namespace {

// Reorders Items (index 0 first) to Order, the old indexes in their new order.
template <class T> void Reorder(std::vector<T>& items, const std::vector<int>& order) {
    std::vector<T> reordered;
    reordered.reserve(order.size());
    for (int old : order)
        reordered.push_back(std::move(items[static_cast<std::size_t>(old)]));
    items = std::move(reordered);
}

// The map from old to new indexes of a reordering.
std::vector<int> MapOf(const std::vector<int>& order) {
    std::vector<int> map(order.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i)
        map[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    return map;
}

} // namespace

int TInstance::Descendants(int index) const {
    return index == 0 ? ControlCount() : CountDescendants(Entry(index));
}

void TInstance::ApplyIndexMap(const std::vector<int>& map, bool followCells) {
    auto mapped = [&map](int index) {
        return index >= 0 && index < static_cast<int>(map.size()) ? map[static_cast<std::size_t>(index)] : index;
    };
    for (std::size_t i = 0; i < Controls.size(); ++i)
        Controls[i]->Index = static_cast<int>(i);
    for (int i = 1; i <= ControlCount(); ++i) {
        const TControlInfo* parent = Entry(i).Parent;
        Control(i).Parent =
            parent == Definition ? &Control(0) : &Control(PtrListIndexOf(Definition->AllControls, parent) + 1);
    }
    for (const auto& binding : Bindings)
        binding->Control = mapped(binding->Control);
    if (followCells)
        for (int& cell : ControlStack)
            cell = mapped(cell);
    for (TEventFrame* frame = Inspector.TopFrame(); frame != nullptr; frame = frame->Previous)
        if (frame->Instance == this) frame->Sender = mapped(frame->Sender);
    // References to controls (0 none, 1 the form, i + 1 control i) follow their controls.
    for (const auto& control : Controls) {
        for (const TPropertyInfo* property : control->Kind.Properties) {
            if (!property->Type->IsObjectReference()) continue;
            const std::int32_t reference = control->Value(property->Id).Int;
            if (reference < 2) continue;
            const int index = mapped(reference - 1);
            control->StoreFromView(property->Id, TVariant::Of(index < 0 ? 0 : index + 1));
        }
    }
}

int TInstance::AddControl(const TControlClassInfo& kind, int parent, const std::string& name, bool followCells) {
    UnshareDefinition();
    const int index = parent + Descendants(parent) + 1;
    TControlInfo* entry = NewControlDefinition(kind);
    MakeUniqueName(*entry, name, &Definition->AllControls);
    SetEntryParent(entry, &Entry(parent));
    PtrListInsert(Definition->AllControls, entry, index - 1);
    Controls.insert(Controls.begin() + index, std::make_unique<TLiveControl>(*this, index, kind));
    std::vector<int> map;
    for (int i = 0; i < ControlCount(); ++i)
        map.push_back(i < index ? i : i + 1);
    ApplyIndexMap(map, followCells);
    BindNewControl(index);
    TLiveControl& control = Control(index);
    auto set = [&control](int id, const TVariant& value) {
        try {
            SetProperty(control, *Vocabulary().Property(id), value);
        } catch (const std::exception&) {
        }
    };
    if (kind.IndexOfProperty(kPropVisible) >= 0) set(kPropVisible, TVariant::Of(0));
    // Every default of the kind, also of the properties not flagged for one: no widget library
    // behind the control gives them a starting value.
    for (std::size_t i = 1; i < kind.Properties.size(); ++i)
        if (kind.Properties[i]->Id != kPropVisible && kind.Defaults[i].Assigned())
            set(kind.Properties[i]->Id, kind.Defaults[i]);
    // Then its name, as a new control in the designer gets it: an Edit's default empty Text, set
    // after the name, would leave it blank.
    if (const int caption = kind.IndexOfProperty(kPropCaption) >= 0 ? kPropCaption : kPropText;
        kind.IndexOfProperty(caption) >= 0)
        set(caption, TVariant::OfText(entry->Name));
    control.StoreFromView(kPropName, TVariant::OfText(entry->Name));
    Window->ControlsChanged();
    return index;
}

int TInstance::DeleteControls(int index, bool itself, bool followCells) {
    UnshareDefinition();
    TControlInfo* entry = &Entry(index);
    const int first = itself ? index : index + 1;
    const int count = Descendants(index) + (itself ? 1 : 0);
    if (count == 0) return 0;
    const int last = first + count - 1;
    // Event slots elsewhere that run the code of a removed control run nothing now.
    auto removed = [&](const TControlInfo* other) {
        const int position = PtrListIndexOf(Definition->AllControls, other) + 1;
        return other != Definition && position >= first && position <= last;
    };
    for (int i = 0; i <= ControlCount(); ++i) {
        if (i >= first && i <= last) continue;
        for (TEventCodeInfo& slot : Entry(i).Events)
            if (slot.LinkControl != nullptr && removed(slot.LinkControl)) {
                slot.LinkControl = nullptr;
                slot.LinkEvent = -1;
            }
    }
    if (itself) {
        SetEntryParent(entry, nullptr);
        FreeControlTree(entry);
    } else {
        for (void* child : entry->Children.Items)
            FreeControlTree(static_cast<TControlInfo*>(child));
        PtrListSetCount(entry->Children, 0);
    }
    PtrListDeleteRange(Definition->AllControls, first - 1, count);
    for (int i = first; i <= last; ++i) {
        Control(i).View = nullptr;
        RetiredControls.push_back(std::move(Controls[static_cast<std::size_t>(i)]));
    }
    Controls.erase(Controls.begin() + first, Controls.begin() + last + 1);
    // Bindings whose code is running stay until it ends, bound to no control.
    std::vector<TOnEventInfo*> gone;
    for (const auto& binding : Bindings)
        if (binding->Control >= first && binding->Control <= last) gone.push_back(binding.get());
    for (TOnEventInfo* binding : gone) {
        if (binding->Running != nullptr)
            binding->Control = -1;
        else
            RemoveBinding(binding);
    }
    std::vector<int> map;
    for (int i = 0; i <= ControlCount() + count; ++i)
        map.push_back(i < first ? i : i <= last ? -1 : i - count);
    ApplyIndexMap(map, followCells);
    AlignInstanceControls(*this); // the aligned controls beside the removed ones take their room
    Window->ControlsChanged();
    return count;
}

int TInstance::MoveControl(int index, int parent, bool followCells) {
    UnshareDefinition();
    const int length = Descendants(index) + 1;
    SetEntryParent(&Entry(index), &Entry(parent));
    // The block goes after the new parent's other descendants.
    const int parentPlace = parent < index ? parent : parent - length;
    const int place = parentPlace + Descendants(parent) - length + 1;
    std::vector<int> order;
    for (int i = 0; i <= ControlCount(); ++i)
        if (i < index || i >= index + length) order.push_back(i);
    for (int i = 0; i < length; ++i)
        order.insert(order.begin() + place + i, index + i);
    std::vector<void*> entries(Definition->AllControls.Items.begin(), Definition->AllControls.Items.end());
    entries.insert(entries.begin(), Definition);
    Reorder(entries, order);
    std::copy(entries.begin() + 1, entries.end(), Definition->AllControls.Items.begin());
    Reorder(Controls, order);
    ApplyIndexMap(MapOf(order), followCells);
    AlignInstanceControls(*this);
    Window->ControlsChanged();
    return place;
}

} // namespace kq::gui
