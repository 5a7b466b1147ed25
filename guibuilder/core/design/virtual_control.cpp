/*
 * Lets a form definition be designed without live widgets: property values are read from and
 * written into the bytes of each definition entry. TVirtualForm wraps the form and its entries in
 * TVirtualControl objects, found through a map, while Entry.Designer points back from an entry to
 * its wrapper. Changes of size, and the adding of existing entries or removal of controls, end in
 * a realignment of the definition. TReferenceKeeper spans an edit of the control list: it notes
 * the targets of object references when built and writes their new indexes when destroyed.
 */
#include "guibuilder/core/design/virtual_control.h"

#include <algorithm>
#include <stdexcept>

#include "guibuilder/core/instances/control_layout.h"

namespace kq::gui {

namespace {

// A page fills its page control below the row of tabs.
constexpr int kTabRowHeight = 24;
// The size of a control whose kind stores no width or height (it keeps its class's own size).
constexpr TDesignRect kClassSize{0, 0, 121, 21};

// The number of stored properties whose values Entry's bytes hold in full.
std::size_t StoredValuesHeld(const TFormInfo& form, const TControlInfo& entry) {
    // The values lie one after another in property order, so the only way to count them is to read
    // each one from the start. With five stored properties and bytes that end after the third
    // value, the result is 3.
    TByteReader reader{entry.Values};
    std::size_t held = 0;
    for (const TPropertyInfo* property : entry.Kind->Properties) {
        if (!property->Stored()) continue;
        if (reader.Remaining() == 0) break;
        TVariant skipped;
        property->Type->ReadBinaryValue(&form, nullptr, skipped, reader);
        ++held;
    }
    return held;
}

} // namespace

// The stored number counts from 1, the result from 0: a stored 2 gives page 1. With two pages, a
// stored 0 or 3 is out of range and falls back to page 0; without pages the result is -1.
int ActivePageOf(const TControlInfo& pages) {
    const int count = pages.Children.Count();
    if (count == 0) return -1;
    const int active = StoredValue(nullptr, pages, pages.Kind->IndexOfStoredProperty(kPropActivePage)).Int - 1;
    return active >= 0 && active < count ? active : 0;
}

void SetActivePage(TVirtualControl& pages, int index) {
    pages.SetValue(kPropActivePage, TVariant::Of(index + 1));
}

// Climbs to the top and fails at the first page control that shows another page than the one on
// this path, so a control on the active page of an inner page control is still hidden when the
// outer one shows a different page.
bool OnShownPages(const TControlInfo& entry) {
    for (const TControlInfo* at = &entry; at->Parent != nullptr; at = at->Parent) {
        const TControlInfo& parent = *at->Parent;
        if (parent.Kind->Kind == kKindMultiPage && PtrListIndexOf(parent.Children, at) != ActivePageOf(parent))
            return false;
    }
    return true;
}

// Every stored property takes its kind's default, also one not flagged for a default, else what
// its class gives it: the values live here, with no widget library behind them to give them.
std::string NewControlValues(const TFormInfo& form, const TControlClassInfo& kind) {
    std::string bytes;
    PackStartValues(&form, kind, bytes);
    return bytes;
}

// Missing values can only be at the end, so they are appended in property order. Only stored
// properties advance seen: with stored A and B, an unstored one, then stored C, and two values
// held, just C is added.
void CompleteValues(const TFormInfo& form, TControlInfo& entry) {
    std::size_t held = StoredValuesHeld(form, entry);
    std::size_t seen = 0;
    for (std::size_t i = 0; i < entry.Kind->Properties.size(); ++i) {
        const TPropertyInfo& property = *entry.Kind->Properties[i];
        if (!property.Stored() || seen++ < held) continue;
        property.Type->WriteBinaryValue(&form, entry.Kind->StartValue(static_cast<int>(i)), entry.Values);
    }
}

// Gives up the form only when no wrapper, registration or reference holds it, and then clears the
// caller's pointer. The TVirtualForm on it must be destroyed first, as that is what resets
// Designer.
bool ReleaseDesignedForm(TFormInfo*& form) {
    if (form == nullptr || form->Designer != nullptr || (form->Flags & kFormRegistered) != 0 || form->RefCount > 0)
        return false;
    FreeFormInfo(form);
    form = nullptr;
    return true;
}

// TReferenceKeeper asks this before it uses a remembered holder, which may have been removed in
// the meantime.
bool BelongsTo(const TFormInfo& form, const TControlInfo* entry) {
    return entry == &form || PtrListIndexOf(form.AllControls, entry) >= 0;
}

// --- TVirtualControl ---

TVirtualControl::TVirtualControl(TVirtualForm& ownerForm, TControlInfo& entry)
    : OwnerForm(ownerForm), Entry(entry) {
    // When the form itself is being built, this runs before TVirtualForm has bound its Form
    // member, so only Entry may be used here, not OwnerForm.Form.
    Entry.Designer = this;
}

TVirtualControl::~TVirtualControl() {
    Entry.Designer = nullptr;
}

bool TVirtualControl::IsForm() const {
    return &Entry == &OwnerForm.Form;
}

bool TVirtualControl::SetUniqueName(const std::string& name) {
    const bool changed = MakeUniqueName(Entry, name, &OwnerForm.Form.AllControls);
    // The name is kept twice, in Entry.Name and as a stored property; this brings the second in
    // line with the name actually chosen.
    SetValue(kPropName, TVariant::OfText(Entry.Name));
    return changed;
}

TVariant TVirtualControl::Value(int propertyId) const {
    const int position = Entry.Kind->IndexOfStoredProperty(propertyId);
    return position >= 0 ? StoredValue(&OwnerForm.Form, Entry, position) : TVariant{};
}

// A property the kind does not store is silently ignored, which lets SetBounds and AddControl
// write without asking first.
void TVirtualControl::SetValue(int propertyId, const TVariant& value) {
    const int position = Entry.Kind->IndexOfStoredProperty(propertyId);
    if (position >= 0) SetStoredValue(&OwnerForm.Form, Entry, position, value);
}

TDesignRect TVirtualControl::Bounds() const {
    if (Entry.Kind->NonVisual) return {Placeholder.X, Placeholder.Y, kPlaceholderSize, kPlaceholderSize};
    if (Entry.Kind->Kind == kKindSinglePage && Entry.Parent != nullptr) {
        TDesignRect area;
        // The PageArea callback, when set and successful, decides the page's area. Otherwise it is
        // worked out from the page control: 200 by 150 gives a page at 0, 24 of 200 by 126, and a
        // height under 24 gives 0.
        if (OwnerForm.PageArea && OwnerForm.PageArea(Entry, area)) return area;
        const TDesignRect pages = OwnerForm.Of(*Entry.Parent).Bounds();
        return {0, kTabRowHeight, pages.Width, std::max(0, pages.Height - kTabRowHeight)};
    }
    // The form is the origin of its own coordinates, so its stored position is left out.
    const int left = IsForm() ? 0 : IntValue(kPropLeft);
    const int top = IsForm() ? 0 : IntValue(kPropTop);
    return {left, top, Has(kPropWidth) ? IntValue(kPropWidth) : kClassSize.Width,
            Has(kPropHeight) ? IntValue(kPropHeight) : kClassSize.Height};
}

void TVirtualControl::SetBounds(const TDesignRect& bounds) {
    if (Entry.Kind->NonVisual) {
        Placeholder = {bounds.Left, bounds.Top};
        return;
    }
    // The client area has to be taken before the new size is written, because RealignEntry is
    // given the old one.
    const TLayoutBox old = EntryClientArea(OwnerForm.Form, Entry);
    if (!IsForm()) {
        SetValue(kPropLeft, TVariant::Of(bounds.Left));
        SetValue(kPropTop, TVariant::Of(bounds.Top));
    }
    SetValue(kPropWidth, TVariant::Of(bounds.Width));
    SetValue(kPropHeight, TVariant::Of(bounds.Height));
    RealignEntry(OwnerForm.Form, Entry, old); // an aligned control keeps to its side
}

TVirtualControl* TVirtualControl::ParentControl() const {
    return Entry.Parent != nullptr ? &OwnerForm.Of(*Entry.Parent) : nullptr;
}

void TVirtualControl::SetParentControl(TVirtualControl* parent) {
    TControlInfo* newParent = parent != nullptr ? &parent->Entry : nullptr;
    if (Entry.Parent == newParent) return;
    SetEntryParent(&Entry, newParent);
}

// Counts the control itself too: a panel with two buttons gives 3.
int TVirtualControl::CountControls() const {
    int count = 1;
    for (void* child : Entry.Children.Items)
        count += OwnerForm.Of(*static_cast<TControlInfo*>(child)).CountControls();
    return count;
}

bool TVirtualControl::AcceptsChildren() const {
    return Entry.Kind->Kind == kKindForm || Entry.Kind->Container || Entry.Kind->OnlyChild >= 0;
}

// --- TVirtualForm ---

TVirtualForm::TVirtualForm(TFormInfo& form) : TVirtualControl(*this, form), Form(form) {
    CompleteValues(Form, Form);
    int placeholders = 0;
    for (void* entry : Form.AllControls.Items)
        Adopt(*static_cast<TControlInfo*>(entry), placeholders);
    AlignDefinition(Form);
}

TVirtualForm::~TVirtualForm() {
    // Wrapper destructors write to their entries, so the definition must outlive this object.
    Controls_.clear();
}

void TVirtualForm::Adopt(TControlInfo& entry, int& placeholders) {
    // Entries that already have a wrapper are passed over, so AdoptNewEntries can simply walk the
    // whole list again.
    if (entry.Designer != nullptr) return;
    CompleteValues(Form, entry);
    auto control = std::make_unique<TVirtualControl>(*this, entry);
    // Placeholders of one pass stand in a row: the first at x 8, the next at 44, then 80.
    if (entry.Kind->NonVisual) control->Placeholder = {8 + 36 * placeholders++, 8};
    Controls_[&entry] = std::move(control);
}

void TVirtualForm::AdoptNewEntries() {
    int placeholders = 0;
    for (void* entry : Form.AllControls.Items)
        Adopt(*static_cast<TControlInfo*>(entry), placeholders);
    AlignDefinition(Form);
}

bool TVirtualForm::SetUniqueName(const std::string& name) {
    TPtrListRec others;
    // Only a registered form has to differ in name from the forms in Classes.
    if ((Form.Flags & kFormRegistered) != 0 && Classes != nullptr)
        for (TFormInfo* other : *Classes)
            PtrListAdd(others, other);
    const bool changed = MakeUniqueName(Form, name, others.Count() > 0 ? &others : nullptr);
    SetValue(kPropName, TVariant::OfText(Form.Name));
    return changed;
}

TVirtualControl& TVirtualForm::AddControl(const TControlClassInfo& kind) {
    TControlInfo* entry = NewControlDefinition(kind);
    entry->Values = NewControlValues(Form, kind);
    // The entry must be in the list and have its values before it is named, since SetUniqueName
    // compares against the list and stores the name among the values. The new control has no
    // parent yet.
    PtrListAdd(Form.AllControls, entry);
    auto owned = std::make_unique<TVirtualControl>(*this, *entry);
    TVirtualControl& control = *owned;
    Controls_[entry] = std::move(owned);
    control.SetUniqueName("");
    const int caption = kind.IndexOfProperty(kPropCaption) >= 0 ? kPropCaption : kPropText;
    control.SetValue(caption, TVariant::OfText(entry->Name));
    return control;
}

// The wrappers of the control and its descendants are destroyed here, so the caller's reference is
// dead on return.
void TVirtualForm::RemoveControl(TVirtualControl& control) {
    TControlInfo* entry = &control.Entry;
    std::vector<TControlInfo*> doomed;
    auto collect = [&](auto& self, TControlInfo* at) -> void {
        doomed.push_back(at);
        for (void* child : at->Children.Items)
            self(self, static_cast<TControlInfo*>(child));
    };
    // The subtree is gathered first, and the wrappers go before FreeControlTree, because their
    // destructors still reset Designer in the entries.
    collect(collect, entry);
    SetEntryParent(entry, nullptr);
    for (TControlInfo* gone : doomed) {
        PtrListRemove(Form.AllControls, gone);
        Controls_.erase(gone);
    }
    FreeControlTree(entry);
    AlignDefinition(Form); // the aligned controls beside it take its room
}

TVirtualControl& TVirtualForm::Of(const TControlInfo& entry) const {
    // The form is not in the map. For any other entry, a missing wrapper throws, so entries added
    // from outside need AdoptNewEntries first.
    if (&entry == &Form) return const_cast<TVirtualForm&>(*this);
    const auto found = Controls_.find(&entry);
    if (found == Controls_.end()) throw std::logic_error("entry without virtual control");
    return *found->second;
}

// Descends one level per round, making the point relative to the child it hits: 50, 60 in a panel
// at 40, 30 becomes 10, 30. Children are tried from last to first, so the later one wins where two
// overlap. The form is the answer when no child contains the point.
TVirtualControl& TVirtualForm::ControlAt(TDesignPoint point) const {
    TVirtualControl* at = &Of(Form);
    for (bool deeper = true; deeper;) {
        deeper = false;
        const TPtrListRec& children = at->Entry.Children;
        const bool pages = at->Entry.Kind->Kind == kKindMultiPage;
        for (std::int32_t i = children.Count() - 1; i >= 0; --i) {
            if (pages && i != ActivePageOf(at->Entry)) continue;
            TVirtualControl& child = Of(*PtrAt<TControlInfo>(children, i));
            const TDesignRect bounds = child.Bounds();
            if (!bounds.Contains(point)) continue;
            point = {point.X - bounds.Left, point.Y - bounds.Top};
            at = &child;
            deeper = true;
            break;
        }
    }
    return *at;
}

// Adds up the offsets on the way to the form: 1, 2 in a button at 10, 5 on a panel at 40, 30
// becomes 51, 37.
TDesignPoint TVirtualForm::ToForm(const TVirtualControl& control, TDesignPoint local) const {
    for (const TVirtualControl* at = &control; at != nullptr && !at->IsForm(); at = at->ParentControl()) {
        const TDesignRect bounds = at->Bounds();
        local = {local.X + bounds.Left, local.Y + bounds.Top};
    }
    return local;
}

// Undoes ToForm by subtracting the control's origin: with the origin at 50, 35, form point 51, 37
// gives 1, 2.
TDesignPoint TVirtualForm::FromForm(const TVirtualControl& control, TDesignPoint formPoint) const {
    const TDesignPoint origin = ToForm(control, {0, 0});
    return {formPoint.X - origin.X, formPoint.Y - origin.Y};
}

TDesignRect TVirtualForm::FormBounds(const TVirtualControl& control) const {
    const TDesignRect bounds = control.Bounds();
    if (control.IsForm()) return bounds;
    const TDesignPoint origin = ToForm(control, {0, 0});
    return {origin.X, origin.Y, bounds.Width, bounds.Height};
}

// --- TReferenceKeeper ---

TReferenceKeeper::TReferenceKeeper(TFormInfo& form) : Form_(form) {
    auto record = [&](TControlInfo& holder) {
        // Values are completed first so that each reference property has a stored index to read.
        CompleteValues(Form_, holder);
        for (std::size_t i = 0; i < holder.Kind->Properties.size(); ++i) {
            const TPropertyInfo& property = *holder.Kind->Properties[i];
            if (!property.Stored() || !property.Type->IsObjectReference()) continue;
            const int position = static_cast<int>(i);
            const std::int32_t index = StoredValue(&Form_, holder, position).Int;
            // The target is kept as an entry, not as its index, because indexes can shift when the
            // list changes.
            References_.push_back({&holder, position, ReferencedEntry(Form_, index)});
        }
    };
    record(Form_);
    for (void* entry : Form_.AllControls.Items)
        record(*static_cast<TControlInfo*>(entry));
}

TReferenceKeeper::~TReferenceKeeper() {
    for (const TReference& reference : References_) {
        if (!BelongsTo(Form_, reference.Holder)) continue;
        // A reference that had no target is written back as 0.
        const std::int32_t index = reference.Target != nullptr ? ReferenceIndexOfEntry(Form_, reference.Target) : 0;
        SetStoredValue(&Form_, *reference.Holder, reference.Position, TVariant::Of(index));
    }
    auto unlinkGone = [&](TControlInfo& entry) {
        // A slot linked to a control that has left the form is reset whole, not just its link.
        for (TEventCodeInfo& slot : entry.Events)
            if (slot.LinkControl != nullptr && !BelongsTo(Form_, slot.LinkControl)) slot = {};
    };
    unlinkGone(Form_);
    for (void* entry : Form_.AllControls.Items)
        unlinkGone(*static_cast<TControlInfo*>(entry));
}

} // namespace kq::gui
