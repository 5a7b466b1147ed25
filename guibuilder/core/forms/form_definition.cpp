/*
 * Builds, copies, names, orders and frees the record trees that describe form classes, and reads
 * and replaces the property values packed in an entry. Ownership runs through Children;
 * AllControls lists a form's controls flat, depth first, and owns nothing, so a change to one list
 * has to be matched in the other. Positions in AllControls carry meaning: reference indexes are
 * counted from them, and a copied form finds the targets of its event links by them. Packed values
 * carry no offsets, so StoredValue and SetStoredValue reach one by reading past those before it.
 */
#include "guibuilder/core/forms/form_definition.h"

#include <algorithm>
#include <vector>

#include "guibuilder/core/kinds/tab_order.h"
#include "kernel/base/general_routines.h"

namespace kq::gui {

namespace {

// Copies one entry and recurses into its children. The caller sets the copy's Parent; Designer
// stays null, since a design-time object belongs to the source alone.
void CopyEntry(const TControlInfo& source, TControlInfo& copy, TFormInfo& form) {
    copy.Name = source.Name;
    copy.Kind = source.Kind;
    copy.Values = source.Values;
    copy.StreamClass = source.StreamClass;
    copy.StreamData = source.StreamData;
    copy.Events = source.Events;
    PtrListSetCount(copy.Children, source.Children.Count());
    for (std::int32_t i = 0; i < source.Children.Count(); ++i) {
        auto* child = new TControlInfo;
        child->Parent = &copy;
        copy.Children.Items[static_cast<std::size_t>(i)] = child;
        // The child joins AllControls before its own children do, which gives the depth-first
        // order that RelinkEvents needs to match entries by position.
        PtrListAdd(form.AllControls, child);
        CopyEntry(*PtrAt<TControlInfo>(source.Children, i), *child, form);
    }
}

// Links of the copy that point into the source are moved to the copied entries: left pointing
// into the source, an instance made from the copy would lose its linked events, and would point
// at freed entries once the source is edited or freed.
void RelinkEvents(const TFormInfo& source, TFormInfo& copy) {
    auto relink = [&](TControlInfo& entry) {
        for (TEventCodeInfo& slot : entry.Events) {
            if (slot.LinkControl == nullptr) continue;
            // The form is not in its own AllControls, so a link to it needs its own case.
            if (slot.LinkControl == &source) {
                slot.LinkControl = &copy;
                continue;
            }
            const std::int32_t position = PtrListIndexOf(source.AllControls, slot.LinkControl);
            // A target outside the source form becomes null, and Linked() is then false whatever
            // LinkEvent still holds.
            slot.LinkControl = position >= 0 ? PtrAt<TControlInfo>(copy.AllControls, position) : nullptr;
        }
    };
    relink(copy);
    for (void* entry : copy.AllControls.Items)
        relink(*static_cast<TControlInfo*>(entry));
}

bool IsStored(const TControlClassInfo& kind, int position) {
    return kind.Properties[static_cast<std::size_t>(position)]->Stored();
}

// The read position of stored property Position in Values; false when Values end before it.
bool SeekStored(const TFormInfo* form, const TControlInfo& entry, int position, TByteReader& reader) {
    // Values are packed back to back with differing widths, so the way to a position is to decode
    // and drop the stored values before it. Properties that are not stored take no bytes and are
    // passed over.
    TVariant skipped;
    for (int i = 0; i < position; ++i) {
        if (!IsStored(*entry.Kind, i)) continue;
        if (reader.Remaining() == 0) return false;
        entry.Kind->Properties[static_cast<std::size_t>(i)]->Type->ReadBinaryValue(form, nullptr, skipped,
                                                                                   reader);
    }
    return reader.Remaining() > 0;
}

// The sort key of SortFormChildren. NonVisual is tested first, so a kind that is both non-visual
// and windowless falls into group 0.
int ChildGroup(const TControlInfo& entry) {
    return entry.Kind->NonVisual ? 0 : entry.Kind->Windowless ? 1 : 2;
}

} // namespace

// The caller owns the entry, which has no parent, name or values yet. Code that walks Events and
// the kind's Events side by side, as the binary writer does, relies on the two having the same
// length.
TControlInfo* NewControlDefinition(const TControlClassInfo& kind) {
    auto* entry = new TControlInfo;
    entry->Kind = &kind;
    entry->Events.resize(kind.Events.size());
    return entry;
}

TFormInfo* NewFormDefinition() {
    auto* form = new TFormInfo;
    form->Kind = Vocabulary().Kind(kKindForm);
    form->Events.resize(form->Kind->Events.size());
    // Matches InstanceOptions value 0, as InstanceOptionOfFlags reads it back.
    form->Flags = kFormAutoDestroy;
    return form;
}

// The copy starts with no references, no library and no registration, so the first ReleaseFormInfo
// that finds it without a design window frees it.
TFormInfo* CopyFormInfo(const TFormInfo& source) {
    auto* copy = new TFormInfo;
    copy->FileName = source.FileName;
    copy->Password = source.Password;
    CopyEntry(source, *copy, *copy);
    // Must follow CopyEntry: links are matched by position, so the copy's AllControls has to be
    // complete.
    RelinkEvents(source, *copy);
    // A copy of a copy names the first definition as its Source, not the copy in between, so
    // Source never forms a chain through this function.
    copy->Source = source.Source != nullptr ? source.Source : const_cast<TFormInfo*>(&source);
    copy->Flags = static_cast<std::uint16_t>(source.Flags & ~kFormRegistered);
    return copy;
}

void ReleaseFormInfo(TFormInfo*& form) {
    if (form == nullptr) return;
    // A count already at zero stays there, so a definition that was never counted can be released
    // as well.
    if (form->RefCount > 0) --form->RefCount;
    if (form->RefCount == 0 && (form->Flags & kFormRegistered) == 0 && form->Designer == nullptr)
        FreeFormInfo(form);
    form = nullptr;
}

// Children go before their parent. AllControls and the parent's Children still hold the freed
// pointers afterwards, so the caller must drop them or free their owner too.
void FreeControlTree(TControlInfo* entry) {
    for (void* child : entry->Children.Items)
        FreeControlTree(static_cast<TControlInfo*>(child));
    delete entry;
}

void FreeFormInfo(TFormInfo* form) {
    if (form == nullptr) return;
    // Leaves the lists that point at the form before freeing it. The controls are freed through
    // Children; AllControls names the same records and must not be freed a second time.
    if (form->Library != nullptr) PtrListRemove(form->Library->Members, form);
    if (form->Parent != nullptr) PtrListRemove(form->Parent->Children, form);
    for (void* child : form->Children.Items)
        FreeControlTree(static_cast<TControlInfo*>(child));
    delete form;
}

void FreeLibraryRecord(TLibraryRecord*& library) {
    if (library == nullptr) return;
    for (void* member : library->Members.Items) {
        auto* form = static_cast<TFormInfo*>(member);
        // Cleared first, because FreeFormInfo would otherwise remove the form from Members while
        // this loop is walking that list.
        form->Library = nullptr;
        if (form->RefCount == 0 && (form->Flags & kFormRegistered) == 0 && form->Designer == nullptr)
            FreeFormInfo(form);
        else
            form->Flags &= static_cast<std::uint16_t>(~kFormRegistered);
    }
    delete library;
    library = nullptr;
}

// Changes the Children lists and Parent, not AllControls; the caller keeps that in step. Setting
// the same parent again moves the entry to the end of its siblings.
void SetEntryParent(TControlInfo* entry, TControlInfo* parent) {
    if (entry->Parent != nullptr) PtrListRemove(entry->Parent->Children, entry);
    if (parent != nullptr) PtrListAdd(parent->Children, entry);
    entry->Parent = parent;
}

// A null List means nothing is taken. Trimming alone does not count as a change: " Edit " becomes
// "Edit" and the result is false.
bool MakeUniqueName(TControlInfo& entry, const std::string& name, const TPtrListRec* list) {
    const std::string trimmed = TrimChars(name, " \t\r\n\v\f");
    bool changed = trimmed.empty();
    const std::string base = changed ? entry.Kind->Name : trimmed;
    std::string candidate = changed ? base + "1" : trimmed;
    auto taken = [&](const std::string& text) {
        if (list == nullptr) return false;
        return std::any_of(list->Items.begin(), list->Items.end(), [&](void* other) {
            return other != &entry && SameTextAscii(static_cast<TControlInfo*>(other)->Name, text);
        });
    };
    // The number is appended to the whole base. If "Edit1" is given and taken, the next try is
    // "Edit12", then "Edit13"; an empty name for a kind called Edit tries "Edit1", then "Edit2".
    for (int number = 2; taken(candidate); ++number) {
        candidate = base + std::to_string(number);
        changed = true;
    }
    entry.Name = candidate;
    return changed;
}

// Names are stored as they are made, so the search for the next control already sees them.
void NameUnnamedEntries(TFormInfo& form) {
    if (form.Name.empty()) MakeUniqueName(form, "", nullptr);
    for (void* item : form.AllControls.Items)
        if (auto* entry = static_cast<TControlInfo*>(item); entry->Name.empty())
            MakeUniqueName(*entry, "", &form.AllControls);
}

void SortFormChildren(TFormInfo& form) {
    // A stable partition of the direct children by group. Each child moved forward takes the
    // AllControls place of the child it displaces (the first place when it becomes the first
    // child), its descendants following it as one run; the other entries keep their order.
    std::vector<TControlInfo*> sorted;
    for (void* child : form.Children.Items)
        sorted.push_back(static_cast<TControlInfo*>(child));
    std::stable_sort(sorted.begin(), sorted.end(), [](const TControlInfo* a, const TControlInfo* b) {
        return ChildGroup(*a) < ChildGroup(*b);
    });
    // Places before i are final by now, so a child only ever moves forward, and the child it
    // displaces slides back by one.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(sorted.size()); ++i) {
        TControlInfo* moved = sorted[static_cast<std::size_t>(i)];
        const void* displaced = form.Children.Items[static_cast<std::size_t>(i)];
        if (moved == displaced) continue;
        PtrListMove(form.Children, PtrListIndexOf(form.Children, moved), i);
        const std::int32_t from = PtrListIndexOf(form.AllControls, moved);
        const std::int32_t run = 1 + CountDescendants(*moved);
        const std::int32_t place = i == 0 ? 0 : PtrListIndexOf(form.AllControls, displaced);
        if (from < 0 || place < 0) continue;
        // A target behind the run shifts down by the run's length once the run is taken out. With
        // AllControls W, W's child, N and N non-visual, N has from 2, run 1 and place 0, which
        // gives N, W, W's child.
        PtrListMoveRange(form.AllControls, from, run, place < from ? place : place - run);
    }
}

void SetInstanceOptionFlags(TFormInfo& form, std::int32_t value) {
    if (value < 0 || value > 2) return;
    // Both bits are cleared first so that they are not set together; value 2 is stored as neither.
    form.Flags &= static_cast<std::uint16_t>(~(kFormAutoDestroy | kFormDestroyOnHide));
    if (value == 0) form.Flags |= kFormAutoDestroy;
    if (value == 1) form.Flags |= kFormDestroyOnHide;
}

// The inverse of SetInstanceOptionFlags. Should both bits be set, DestroyOnHide wins.
std::int32_t InstanceOptionOfFlags(const TFormInfo& form) {
    if ((form.Flags & kFormDestroyOnHide) != 0) return 1;
    return (form.Flags & kFormAutoDestroy) != 0 ? 0 : 2;
}

// The form is tried first, so it wins over a control of the same name. The first control gives 2,
// and an unknown name gives 0.
std::int32_t ReferenceIndexOf(const TFormInfo& form, const std::string& name) {
    if (SameTextAscii(form.Name, name)) return 1;
    for (std::int32_t i = 0; i < form.AllControls.Count(); ++i)
        if (SameTextAscii(PtrAt<TControlInfo>(form.AllControls, i)->Name, name)) return i + 2;
    return 0;
}

std::int32_t ReferenceIndexOfEntry(const TFormInfo& form, const TControlInfo* entry) {
    if (entry == &form) return 1;
    const std::int32_t position = PtrListIndexOf(form.AllControls, entry);
    return position >= 0 ? position + 2 : 0;
}

// The inverse of ReferenceIndexOfEntry. With three controls the valid indexes are 1 to 4; 0,
// negative and larger ones give null.
const TControlInfo* ReferencedEntry(const TFormInfo& form, std::int32_t index) {
    if (index == 1) return &form;
    if (index >= 2 && index - 2 < form.AllControls.Count())
        return PtrAt<TControlInfo>(form.AllControls, index - 2);
    return nullptr;
}

int KindOfReference(const TFormInfo& form, std::int32_t index) {
    const TControlInfo* entry = ReferencedEntry(form, index);
    return entry != nullptr ? entry->Kind->Kind : -1;
}

// Position counts the kind's whole property list, unstored ones included, and must name a stored
// property. Values that end early leave the result unassigned.
TVariant StoredValue(const TFormInfo* form, const TControlInfo& entry, int position) {
    TByteReader reader{entry.Values};
    TVariant value;
    if (SeekStored(form, entry, position, reader))
        entry.Kind->Properties[static_cast<std::size_t>(position)]->Type->ReadBinaryValue(form, nullptr,
                                                                                          value, reader);
    return value;
}

void SetStoredValue(const TFormInfo* form, TControlInfo& entry, int position, const TVariant& value) {
    TByteReader reader{entry.Values};
    // Values too short to reach the property are left as they are, so an incomplete entry has to
    // be completed before it can be set.
    if (!SeekStored(form, entry, position, reader)) return;
    const std::size_t start = reader.Position;
    TVariant old;
    const TPropertyTypeInfo* type = entry.Kind->Properties[static_cast<std::size_t>(position)]->Type;
    // The old value is read only to learn where it ends. The new one may be longer or shorter; the
    // values behind it shift, so positions kept from before the call no longer hold.
    type->ReadBinaryValue(form, nullptr, old, reader);
    std::string bytes;
    type->WriteBinaryValue(form, value, bytes);
    entry.Values.replace(start, reader.Position - start, bytes);
}

// Appends to Bytes without clearing it, in the property order that SeekStored walks.
void PackStartValues(const TFormInfo* form, const TControlClassInfo& kind, std::string& bytes) {
    for (std::size_t i = 0; i < kind.Properties.size(); ++i)
        if (kind.Properties[i]->Stored())
            kind.Properties[i]->Type->WriteBinaryValue(form, kind.StartValue(static_cast<int>(i)), bytes);
}

// Entry itself is not counted; SortFormChildren adds 1 to get the length of its run in
// AllControls.
int CountDescendants(const TControlInfo& entry) {
    int count = 0;
    for (void* child : entry.Children.Items)
        count += 1 + CountDescendants(*static_cast<const TControlInfo*>(child));
    return count;
}

TControlInfo* FindControl(const TFormInfo& form, const std::string& name) {
    for (void* entry : form.AllControls.Items)
        if (SameTextAscii(static_cast<TControlInfo*>(entry)->Name, name))
            return static_cast<TControlInfo*>(entry);
    return nullptr;
}

// Entry is in the result itself when its kind has a TabOrder property. An entry without a parent,
// such as the form, gives an empty list.
std::vector<TControlInfo*> TabSiblings(const TControlInfo& entry) {
    std::vector<TControlInfo*> siblings;
    if (entry.Parent == nullptr) return siblings;
    for (void* item : entry.Parent->Children.Items)
        if (auto* child = static_cast<TControlInfo*>(item); child->Kind->IndexOfProperty(kPropTabOrder) >= 0)
            siblings.push_back(child);
    return siblings;
}

int StoredTabPlace(const TFormInfo& form, const TControlInfo& entry) {
    return TabPlaceOf(TabSiblings(entry), entry, [&form](const TControlInfo& child) {
        const int position = child.Kind->IndexOfStoredProperty(kPropTabOrder);
        // A sibling whose TabOrder is not stored takes part with 0.
        return position >= 0 ? StoredValue(&form, child, position).Int : 0;
    });
}

TVariant FileValue(const TFormInfo& form, const TControlInfo& entry, int position) {
    const int id = entry.Kind->Properties[static_cast<std::size_t>(position)]->Id;
    if (id == kPropName) return TVariant::OfText(entry.Name);
    // The place among the siblings is written instead of the raw packed number. Where TabOrder is
    // not stored the value stays unassigned, and WriteRecord then leaves the property out.
    if (id == kPropTabOrder)
        return entry.Kind->IndexOfStoredProperty(id) >= 0 ? TVariant::Of(StoredTabPlace(form, entry)) : TVariant{};
    return id == kPropPassword ? TVariant::OfText({}) : StoredValue(&form, entry, position);
}

} // namespace kq::gui
