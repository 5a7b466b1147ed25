/*
 * Holds the property values of a live control and passes changes on to its view. Reads and writes
 * by property go through GetProperty and SetProperty, which prefer the property's own getter or
 * setter and otherwise use the control's value store. Items, grid and view panel live apart from
 * that store and are created on first use, so their changes are announced separately through
 * ItemsChanged.
 */
#include "guibuilder/core/instances/live_control.h"

#include <algorithm>
#include <iterator>

#include "guibuilder/core/instances/instance.h"

namespace kq::gui {

TVariant TLiveControl::Value(int propertyId) const {
    // A property that was never stored reads as the class value of the control's kind.
    const auto found = Values_.find(propertyId);
    return found != Values_.end() ? found->second : Kind.ClassValue(propertyId);
}

void TLiveControl::SetValue(int propertyId, const TVariant& value) {
    // Stored before the view is told, so a view that reads the control back during the call finds
    // the new value.
    Values_[propertyId] = value;
    if (View != nullptr) View->PropertyChanged(propertyId, value);
}

TLiveItems& TLiveControl::Items() {
    if (Items_ == nullptr) {
        // Items_ must be set before the grid defaults are taken: TakeGridDefaults calls Items()
        // again and would otherwise recurse without end.
        Items_ = std::make_unique<TLiveItems>();
        if (Kind.Kind == kKindTable) {
            TakeGridDefaults(*this);
            Items_->Grid.SetSize(5, 5);
        }
        if (Kind.Kind == kKindVisualization2D || Kind.Kind == kKindVisualization3D)
            Items_->View = std::make_unique<TViewPanel>(*this);
    }
    return *Items_;
}

void TLiveControl::Initialized() {
    // Item types: main-menu and popup-menu items, tree nodes, status panels; and a table's cells.
    constexpr int kItemTypes[] = {24, 26, 27, 31};
    for (const TPropertyInfo* property : Kind.Properties)
        if (property->Id == kPropCells || std::find(std::begin(kItemTypes), std::end(kItemTypes), property->Type->Id) !=
                                          std::end(kItemTypes))
            ItemsChanged(property->Id);
}

void TLiveControl::ItemsChanged(int propertyId) {
    // The value is fetched through GetProperty, so a property with a getter supplies its current
    // content; unlike SetValue, this stores nothing in Values_.
    if (View != nullptr)
        View->PropertyChanged(propertyId, GetProperty(*this, *Vocabulary().Property(propertyId)));
}

void TakeGridDefaults(TLiveControl& control) {
    TStringGrid& grid = control.Items().Grid;
    const TVariant width = control.Value(kPropDefaultWidth), height = control.Value(kPropDefaultHeight);
    // Width and height fall back separately: one left unassigned keeps the size the grid already
    // has.
    grid.SetDefaultSizes(width.Assigned() ? width.Int : grid.DefaultColWidth,
                         height.Assigned() ? height.Int : grid.DefaultRowHeight);
}

TVariant GetProperty(const TLiveControl& control, const TPropertyInfo& property) {
    if (property.Getter != nullptr) return property.Getter(control, property.Id);
    return control.Value(property.Id);
}

void SetProperty(TLiveControl& control, const TPropertyInfo& property, const TVariant& value) {
    // A flag is true or false, whatever number it is given.
    const TVariant given = property.Type->Id == kBooleanTypeId && value.Kind == TVariant::TKind::Integer
                               ? TVariant::Of(value.Int != 0 ? 1 : 0)
                               : value;
    // A setter replaces the default path completely: the value reaches Values_ and the view only
    // if the setter passes it on.
    if (property.Setter != nullptr)
        property.Setter(control, property.Id, given);
    else
        control.SetValue(property.Id, given);
}

namespace {

// A flag property of Control; true when its kind has none.
bool FlagOrTrue(const TLiveControl& control, int propertyId) {
    // A kind without the property counts as true, so AcceptsReference does not treat such a
    // control as disabled or hidden.
    return control.Kind.IndexOfProperty(propertyId) < 0 ||
           GetProperty(control, *Vocabulary().Property(propertyId)).Int != 0;
}

} // namespace

bool HasLineList(const TLiveControl& control) {
    constexpr int kListKinds[] = {kKindComboBox, kKindListBox,        kKindMemo,      kKindRadioGroup,
                                  kKindTabs,     kKindSyntaxComboBox, kKindCodeEditor};
    return std::find(std::begin(kListKinds), std::end(kListKinds), control.Kind.Kind) != std::end(kListKinds);
}

bool AcceptsReference(const TObjectType& type, const TLiveControl& candidate) {
    return type.AcceptsControl(candidate.Kind.Kind, FlagOrTrue(candidate, kPropEnabled), FlagOrTrue(candidate, kPropVisible));
}

TVariant GetInstanceOptions(const TLiveControl& control, int) {
    // Reads back only 1 or 2. A 0 given to SetInstanceOptions comes back as the choice it was
    // resolved to.
    return TVariant::Of((control.Instance.Flags & kInstanceDestroyOnHide) != 0 ? 1 : 2);
}

// Scripts never get the password in clear: any script of the model could print it.
TVariant GetPassword(const TLiveControl&, int) {
    return TVariant::OfText("");
}

void SetPassword(TLiveControl&, int, const TVariant&) {}

void SetInstanceOptions(TLiveControl& control, int, const TVariant& value) {
    TInstance& instance = control.Instance;
    bool destroyOnHide = false;
    switch (value.Int) {
    case 0:
        // Resolved once, at the time of the call: for an instance with kInstanceShownByGui set, 0
        // acts as 1, and a later change of that flag does not alter the result.
        destroyOnHide = (instance.Flags & kInstanceShownByGui) != 0 ||
                        (instance.FormClass()->Flags & kFormTestClass) != 0;
        break;
    case 1:
        destroyOnHide = true;
        break;
    case 2:
        break;
    default:
        // Any other number leaves the instance's flag as it was.
        return;
    }
    if (destroyOnHide)
        instance.Flags |= kInstanceDestroyOnHide;
    else
        instance.Flags &= static_cast<std::uint8_t>(~kInstanceDestroyOnHide);
}

} // namespace kq::gui
