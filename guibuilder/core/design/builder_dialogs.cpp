/*
 * Holds the logic behind several form-designer dialogs: password length, child ordering, form
 * details, the list of form classes and event code captions. TOrderList copies a container's
 * children into a working list, lets entries be swapped, and writes the result back only on
 * Confirm. AllFormClassEntries builds the entries that a TAllEditFormsList can take over, and its
 * Refresh has to run after the entries change because the lookups depend on the count it sets. The
 * remaining functions turn their arguments into results and keep no state.
 */
#include "guibuilder/core/design/builder_dialogs.h"

#include <algorithm>
#include <utility>

#include "guibuilder/core/forms/form_definition.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"

namespace kq::gui {

namespace {

enum : int {
    kTextUnregister = 6910,
    kTextRegister = 6912,
    kTextNoFormClass = 6914,
    kTextFormClassSuffix = 6915,
    kTextEventCode = 7103,
    kTextOneLine = 7404,
    kTextLines = 7405,
    kTextNoChildren = 7706,
};

// A child without a Kind counts as having no tab stop, so it stays out of the tab order list.
bool HasTabStop(const TControlInfo& child) {
    return child.Kind != nullptr && child.Kind->IndexOfProperty(kPropTabStop) >= 0;
}

} // namespace

bool PasswordAcceptable(const std::string& text) {
    const std::size_t length = Utf8CharacterCount(text);
    // Both limits are inclusive and apply to the character count, not to the byte size of the
    // text.
    return length >= 8 && length <= 255;
}

TOrderCaptions OrderCaptionsOf(int mode) {
    switch (mode) {
    case kTabOrder:
        return {"Tab order", "&Controls in tab order:"};
    case kPageOrder:
        return {"Page order", "&Pages in page order:"};
    // Any other mode is captioned as creation order.
    default:
        return {"Creation order", "&Creation order:"};
    }
}

TOrderList::TOrderList(TControlInfo& container, int mode, const TOrderAccess& access)
    : Container_(container), Mode_(mode), Access_(access) {
    const std::int32_t count = container.Children.Count();
    if (mode == kTabOrder) {
        // Each child goes into the slot of its current tab order, so reading the slots from front
        // to back yields a sorted list. With three children, A at 2, B at 0 and C without a tab
        // stop, the slots are B, empty, A and the list becomes B, A.
        std::vector<TControlInfo*> slots(static_cast<std::size_t>(count), nullptr);
        for (std::int32_t i = 0; i < count; ++i) {
            TControlInfo* child = PtrAt<TControlInfo>(container.Children, i);
            if (!HasTabStop(*child)) continue;
            // Without a TabOrder callback the order is -1, which fits no slot, so no child is
            // listed.
            const int order = Access_.TabOrder ? Access_.TabOrder(*child) : -1;
            if (order >= 0 && order < count && slots[static_cast<std::size_t>(order)] == nullptr)
                slots[static_cast<std::size_t>(order)] = child;
        }
        for (TControlInfo* child : slots)
            if (child != nullptr) Entries_.push_back({child->Name, child});
    } else {
        for (std::int32_t i = 0; i < count; ++i) {
            TControlInfo* child = PtrAt<TControlInfo>(container.Children, i);
            Entries_.push_back({child->Name, child});
        }
    }
    // Counted before the placeholder is added, so 0 still means that there is nothing to reorder.
    // The placeholder has a null Child, which Confirm must not dereference.
    ChildCount_ = static_cast<int>(Entries_.size());
    if (Entries_.empty()) Entries_.push_back({GetLangText(kTextNoChildren), nullptr});
}

// Returns the entry's new index so the caller can keep it selected; the first entry or an index
// out of range changes nothing and comes back as given.
int TOrderList::MoveUp(int index) {
    if (index <= 0 || index >= static_cast<int>(Entries_.size())) return index;
    std::swap(Entries_[static_cast<std::size_t>(index)], Entries_[static_cast<std::size_t>(index - 1)]);
    return index - 1;
}

int TOrderList::MoveDown(int index) {
    if (index < 0 || index + 1 >= static_cast<int>(Entries_.size())) return index;
    std::swap(Entries_[static_cast<std::size_t>(index)], Entries_[static_cast<std::size_t>(index + 1)]);
    return index + 1;
}

void TOrderList::Confirm() {
    if (ChildCount_ == 0) return;
    if (Mode_ == kTabOrder) {
        // Tab orders can only be written through the callback; without it the container is left as
        // it was.
        if (!Access_.SetTabOrder) return;
        // Numbers run from 0 without gaps: B, A from orders 0 and 2 become 0 and 1.
        for (int i = 0; i < ChildCount_; ++i)
            Access_.SetTabOrder(*Entries_[static_cast<std::size_t>(i)].Child, i);
        return;
    }
    // Outside tab order mode the list holds every child once, so overwriting the slots only
    // permutes the pointers and loses none.
    for (int i = 0; i < ChildCount_; ++i)
        Container_.Children.Items[static_cast<std::size_t>(i)] = Entries_[static_cast<std::size_t>(i)].Child;
    if (Access_.ApplyChildOrder) Access_.ApplyChildOrder(Container_);
}

TFormInformation InformationOf(const TFormInfo& form, std::vector<std::string> instances) {
    TFormInformation info;
    info.OpenInDesigner = form.Designer != nullptr;
    // The protected flag locks a form only while the unlocked flag is absent.
    const bool locked = (form.Flags & kFormProtected) != 0 && (form.Flags & kFormUnlocked) == 0;
    info.OpenEnabled = !locked;
    info.Registered = (form.Flags & kFormRegistered) != 0;
    info.SourceEnabled = !form.FileName.empty();
    info.Source = info.SourceEnabled ? form.FileName : GetLangText(7310);
    info.Instances = std::move(instances);
    return info;
}

std::vector<TFormListEntry> AllFormClassEntries(const std::vector<TFormInfo*>& registered,
                                                const std::vector<TFormInfo*>& openInDesigner) {
    std::vector<TFormListEntry> entries;
    for (TFormInfo* form : registered)
        entries.push_back({form->Name, form});
    // Registered forms are already listed above, so only unregistered ones are added here, marked
    // with a star.
    for (TFormInfo* form : openInDesigner)
        if ((form->Flags & kFormRegistered) == 0) entries.push_back({form->Name + "*", form});
    // Entries whose texts compare equal keep the order in which they were added.
    std::stable_sort(entries.begin(), entries.end(), [](const TFormListEntry& a, const TFormListEntry& b) {
        return LessTextAscii(a.Text, b.Text);
    });
    return entries;
}

std::string AllEditFormsCaption() {
    return std::string("All ") + kEditFormWord + GetLangText(kTextFormClassSuffix) + "...";
}

std::string AllEditFormsLabel(const std::string& ownCaption) {
    return ownCaption + kEditFormWord + GetLangText(kTextFormClassSuffix) + ":";
}

TAllEditFormsList::TAllEditFormsList(std::vector<TFormListEntry> entries) : Entries_(std::move(entries)) {}

void TAllEditFormsList::Refresh() {
    // Drops the placeholder of an earlier call, the entry with a null Form, so repeated calls
    // never pile them up.
    std::erase_if(Entries_, [](const TFormListEntry& entry) { return entry.Form == nullptr; });
    // Taken before the placeholder is added, so FormAt returns null for that row.
    KeptCount_ = static_cast<int>(Entries_.size());
    if (KeptCount_ == 0)
        Entries_.push_back({"<" + GetLangText(kTextNoFormClass) + " " + kEditFormWord +
                                GetLangText(kTextFormClassSuffix) + ">",
                            nullptr});
}

TFormInfo* TAllEditFormsList::FormAt(int selected) const {
    if (selected < 0 || selected >= KeptCount_) return nullptr;
    return Entries_[static_cast<std::size_t>(selected)].Form;
}

std::string TAllEditFormsList::DeleteCaption(int selected) const {
    if (KeptCount_ == 0) return GetLangText(kTextRegister);
    const TFormInfo* form = FormAt(selected);
    // With no valid selection in a filled list, the caption falls back to the unregister text.
    const bool registered = form == nullptr || (form->Flags & kFormRegistered) != 0;
    return GetLangText(registered ? kTextUnregister : kTextRegister);
}

void TAllEditFormsList::DeleteOrRegister(int selected, TFormClassRegistration& registration) {
    TFormInfo* form = FormAt(selected);
    if (form == nullptr) return;
    auto entry = Entries_.begin() + selected;
    // The entry is renamed or erased before unregistering, because the form may no longer exist
    // afterwards and its name and Designer are read here. A class still open in the designer stays
    // listed with a star.
    if ((form->Flags & kFormRegistered) != 0) {
        if (form->Designer != nullptr)
            entry->Text = form->Name + "*";
        else
            Entries_.erase(entry);
        registration.UnregisterFormClass(form); // frees a class nothing else holds
    } else {
        registration.RegisterFormClass(form);
        entry->Text = form->Name;
    }
    Refresh();
}

std::string EventCodeCaption(const std::string& eventName) {
    return GetLangText(kTextEventCode) + " - On" + eventName;
}

bool EventCodeChanged(const std::string& oldCode, const std::string& newCode) {
    // True only when code appears or disappears; changing one non-empty text into another gives
    // false.
    return oldCode.empty() != newCode.empty();
}

int MemoLineCount(const std::string& text) {
    if (text.empty()) return 0;
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        // Skips the second half of a CR LF pair so that it counts as one break.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        // A break opens a new line only if text follows: "a\r\nb" gives 2, while "a\r\n" gives 1.
        if (i + 1 < text.size()) ++lines;
    }
    return lines;
}

std::string LineCountText(int lines) {
    if (lines == 1) return GetLangText(kTextOneLine);
    return std::to_string(lines) + " " + GetLangText(kTextLines);
}

} // namespace kq::gui
