/*
 * Turns the properties and events of the selected controls into rows that can be filtered,
 * expanded, edited and written back to the form's definition. Rebuild makes the rows, and
 * ListVisible picks the ones shown as plain pointers into them, so a relisting must follow each
 * time the rows are made anew. An edit runs through Validate, which changes the row alone, then
 * Apply, which writes the controls, reads the row back and tells the listeners. The two pages
 * share one current index and one scroll position; the index of the page not shown is kept aside.
 * Rows take their value from the first selected control and are mixed where another differs.
 */
#include "guibuilder/core/design/inspector_grid.h"

#include <algorithm>
#include <strings.h>

#include "guibuilder/core/design/design_values.h"
#include "guibuilder/core/design/property_editing.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"

namespace kq::gui {

namespace {

constexpr int kNoRow = -1;
constexpr int kElementIndent = 8;
constexpr int kMinSplit = 40;
constexpr int kMinValueWidth = 42;
constexpr int kMinRows = 3;
// The number under which BuildElements asks the vocabulary for the type of a set's element rows.
constexpr int kTypeBoolean = 0;

// The order of the tests decides: a type with a fixed display text is edited by dialog alone, even
// if it could also be listed, and the password test comes last, so it counts only for a type that
// none of the earlier tests claimed.
TEditKind EditKindOf(const TPropertyInfo& property) {
    const TPropertyTypeInfo& type = *property.Type;
    if (!EditorDisplayText(type.Id).empty()) return TEditKind::Dialog;
    if (HasEditor(type.Id)) return TEditKind::DialogText;
    if ((type.Flags & 0x40) != 0) return TEditKind::List;
    if (type.IsSet() && !static_cast<const TSetType&>(type).Constants().empty()) return TEditKind::Set;
    if (property.Id == kPropPassword) return TEditKind::Password;
    return TEditKind::Plain;
}

// Bit n of the value stands for ordinal n, so 5 (binary 101) holds ordinals 0 and 2. Ordinals from
// 32 up have no bit and count as absent, which also keeps the shift within the 32-bit width.
bool IsMember(std::int32_t set, int ordinal) {
    return ordinal < 32 && (static_cast<std::uint32_t>(set) & (1u << ordinal)) != 0;
}

// Text number 0 means there is no language text, and the help string is used as it stands.
std::string Description(int textNumber, const std::string& help) {
    return textNumber != 0 ? GetLangText(textNumber) : help;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && strncasecmp(text.c_str(), start.c_str(), start.size()) == 0;
}

} // namespace

std::string BooleanText(bool value) {
    return value ? "True" : "False";
}

// --- values of the definition ---

TControlInfo& TInspectorGrid::Entry(int control) const {
    // Control number 0 is the form itself and number n is item n - 1 of AllControls, so 3 reads
    // item 2. The form is dereferenced at once, so a selection without a form must be turned away
    // before any call that ends here.
    TFormInfo& form = *Selection_.Form();
    if (control == 0) return form;
    return *static_cast<TControlInfo*>(form.AllControls.Items.at(static_cast<std::size_t>(control - 1)));
}

bool TInspectorGrid::Has(int control, const TPropertyInfo& property) const {
    return Entry(control).Kind->IndexOfProperty(property.Id) >= 0;
}

TVariant TInspectorGrid::ReadValue(int control, const TPropertyInfo& property) const {
    return DesignValue(*Selection_.Form(), Entry(control), property.Id);
}

void TInspectorGrid::WriteValue(int control, const TPropertyInfo& property, const TVariant& value) {
    TFormInfo& form = *Selection_.Form();
    TControlInfo& entry = Entry(control);
    // Names bypass WriteDesignValue because they must be checked against the other controls first.
    // A form name made up of spaces alone counts as none; any other is stored as given, outer
    // spaces included.
    if (property.Id == kPropName) {
        // A control's name stays unique within its form; the form keeps its name when given none.
        if (control != 0)
            MakeUniqueName(entry, value.Text, &form.AllControls);
        else if (value.Text.find_first_not_of(' ') != std::string::npos)
            entry.Name = value.Text;
        return;
    }
    WriteDesignValue(form, entry, property.Id, value);
}

// --- rows ---

std::string TInspectorGrid::TextOf(const TValueItem& row) const {
    // Elements come first because their Type is the boolean type while their meaning is one bit of
    // the set.
    if (row.IsElement()) return BooleanText(row.Value.Int != 0);
    const std::string fixed = EditorDisplayText(row.Type->Id);
    if (!fixed.empty()) return fixed;
    // One star per character, not per byte, so the stars match what was typed even for letters
    // that take several bytes.
    if (row.EditKind == TEditKind::Password) return std::string(Utf8CharacterCount(row.Value.Text), '*');
    return row.Type->ValueToText(Selection_.Form(), row.Value);
}

// Fills only what follows from the property itself; value, text and the mixed mark come later from
// ReadRow. The row keeps a pointer to the property and does not own it.
std::unique_ptr<TValueItem> TInspectorGrid::NewRow(const TPropertyInfo& property) const {
    auto row = std::make_unique<TValueItem>();
    row->Caption = property.Name;
    row->Property = &property;
    row->Type = property.Type;
    row->EditKind = EditKindOf(property);
    return row;
}

// The value from the first selected control, mixed when another one differs.
void TInspectorGrid::ReadRow(TValueItem& row) const {
    const std::vector<int>& controls = Selection_.Controls();
    row.Value = ReadValue(controls.front(), *row.Property);
    row.Mixed = false;
    // The search ends at the first difference. A control lacking the property is passed over;
    // after BuildPropertyRows this can concern the Name row alone, as every other row is common to
    // the whole selection.
    for (std::size_t i = 1; i < controls.size() && !row.Mixed; ++i)
        if (Has(controls[i], *row.Property)) row.Mixed = ReadValue(controls[i], *row.Property) != row.Value;
    row.Text = TextOf(row);
    // For a set this replaces the mixed mark just computed with one gathered from the elements.
    if (row.EditKind == TEditKind::Set) ComputeElements(row);
}

// Appends one child row per constant of the set, so it must run once per row. Each child points
// back to its set row, which therefore must keep its address: the rows are held by unique_ptr, and
// moving the vector around does not disturb them.
void TInspectorGrid::BuildElements(TValueItem& row) const {
    const TPropertyTypeInfo* boolean = Vocabulary().Type(kTypeBoolean);
    for (const TConstant& element : static_cast<const TSetType&>(*row.Type).Constants()) {
        auto item = std::make_unique<TValueItem>();
        item->Caption = element.Name;
        item->EditKind = TEditKind::List;
        item->Indent = kElementIndent;
        item->Property = row.Property;
        item->Type = boolean;
        item->SetRow = &row;
        item->Ordinal = element.Ordinal;
        row.Elements.push_back(std::move(item));
    }
}

// Needs row.Value already read from the first control. With the values 5 and 4 in two controls,
// ordinal 0 is mixed, ordinal 2 is not, and the set row becomes mixed because one element is.
void TInspectorGrid::ComputeElements(TValueItem& row) const {
    const std::vector<int>& controls = Selection_.Controls();
    // Starts afresh so that bits without a listed element do not make the row mixed.
    row.Mixed = false;
    for (const auto& element : row.Elements) {
        const bool member = IsMember(row.Value.Int, element->Ordinal);
        element->Value = TVariant::Of(member ? 1 : 0);
        element->Text = TextOf(*element);
        element->Mixed = false;
        for (std::size_t i = 1; i < controls.size(); ++i)
            if (Has(controls[i], *row.Property) &&
                IsMember(ReadValue(controls[i], *row.Property).Int, element->Ordinal) != member)
                element->Mixed = true;
        row.Mixed = row.Mixed || element->Mixed;
    }
}

// The first selected control sets which rows exist and their order; further controls can only take
// rows away. Replacing AllProperties_ frees the old rows, so Visible_ must be relisted before it
// is used again.
void TInspectorGrid::BuildPropertyRows() {
    const std::vector<int>& controls = Selection_.Controls();
    const TControlClassInfo& kind = *Entry(controls.front()).Kind;
    std::vector<std::unique_ptr<TValueItem>> rows;
    for (int position : kind.DisplayOrder) {
        auto row = NewRow(*kind.Properties[static_cast<std::size_t>(position)]);
        if (row->EditKind == TEditKind::Set) BuildElements(*row);
        rows.push_back(std::move(row));
    }
    // Only the rows common to every selected control stay, and the Name row.
    for (std::size_t i = 1; i < controls.size(); ++i)
        std::erase_if(rows, [&](const std::unique_ptr<TValueItem>& row) {
            return row->Property->Id != kPropName && !Has(controls[i], *row->Property);
        });
    // Values are read after the common rows are known, so none is read for a row that is dropped.
    for (auto& row : rows)
        ReadRow(*row);
    AllProperties_ = std::move(rows);
}

void TInspectorGrid::BuildEventRows() {
    AllEvents_.clear();
    // Event rows exist for a single selected control only; with several, the list stays empty and
    // Rebuild turns to the property page.
    if (Selection_.Controls().size() != 1) return;
    const TControlClassInfo& kind = *Entry(Selection_.Controls().front()).Kind;
    // The slot is the position in the kind's event list and also the index into the control's own
    // Events, which EventCode and SetEventCode rely on.
    for (std::size_t slot = 0; slot < kind.Events.size(); ++slot)
        AllEvents_.push_back({kind.Events[slot]->Name, static_cast<int>(slot), kind.Events[slot]});
}

void TInspectorGrid::ListVisible() {
    Visible_.clear();
    for (const auto& row : AllProperties_) {
        // The Name row passes whatever the category filter says, so the fallbacks that look for it
        // find it even with all categories off.
        if (row->Property->Id != kPropName && (row->Property->Categories & PropertyCategories) == 0) continue;
        Visible_.push_back(row.get());
        // Elements follow their set row directly; ToggleExpanded counts on this block being
        // unbroken.
        if (row->Expanded)
            for (const auto& element : row->Elements)
                Visible_.push_back(element.get());
    }
    VisibleEvents_.clear();
    for (const TEventItem& event : AllEvents_)
        if ((event.Kind->Categories & EventCategories) != 0) VisibleEvents_.push_back(&event);
}

// Falls back in steps when the wanted property is not listed: the Name row, then the first row,
// then no row.
int TInspectorGrid::SavedIndexOf(int propertyId) const {
    const int index = IndexOfProperty(propertyId);
    if (index >= 0) return index;
    const int name = IndexOfProperty(kPropName);
    if (name >= 0) return name;
    return Visible_.empty() ? kNoRow : 0;
}

void TInspectorGrid::Rebuild() {
    // With nothing selected both lists are emptied before relisting, so no pointer to an old row
    // remains.
    if (Selection_.Empty() || Selection_.Form() == nullptr) {
        AllProperties_.clear();
        AllEvents_.clear();
        ListVisible();
        Current_ = SavedPropertyRow_ = SavedEventRow_ = kNoRow;
        TopRow = 0;
        return;
    }
    // Current_ belongs to the page shown and the saved index to the other. Only ids are carried
    // over, and they must be taken before the rows are rebuilt, since that frees the rows. An
    // element row yields the id of its set, so the set row becomes current.
    const TValueItem* propertyRow = Attributes_ ? PropertyRow(Current_) : PropertyRow(SavedPropertyRow_);
    const TEventItem* eventRow = Attributes_ ? EventRow(SavedEventRow_) : EventRow(Current_);
    const int propertyId = propertyRow != nullptr ? propertyRow->Property->Id : kPropName;
    const int eventKind = eventRow != nullptr ? eventRow->Kind->Index : -1;
    BuildPropertyRows();
    BuildEventRows();
    ListVisible();
    SavedPropertyRow_ = SavedIndexOf(propertyId);
    const int event = IndexOfEventKind(eventKind);
    SavedEventRow_ = event >= 0 ? event : (VisibleEvents_.empty() ? kNoRow : 0);
    // This comes after both saved indexes are set, so the line below can pick the right one for
    // the page that is finally shown.
    if (!Attributes_ && AllEvents_.empty()) Attributes_ = true;
    Current_ = Attributes_ ? SavedPropertyRow_ : SavedEventRow_;
    // Scrolls just far enough to show the current row at the bottom: row 12 with 10 visible rows
    // gives 12 - 10 + 1 = 3, showing rows 3 to 12.
    TopRow = Current_ >= VisibleRowCount() ? Current_ - VisibleRowCount() + 1 : 0;
}

// Re-reads the named rows in place, filtered ones included, so the current row, the expansion and
// the scroll position stay as they are.
void TInspectorGrid::RefreshProperties(const std::vector<int>& propertyIds) {
    if (Selection_.Empty()) return;
    for (const auto& row : AllProperties_)
        if (std::find(propertyIds.begin(), propertyIds.end(), row->Property->Id) != propertyIds.end())
            ReadRow(*row);
}

// --- pages and current row ---

void TInspectorGrid::SetPage(bool attributes) {
    if (attributes == Attributes_) return;
    (Attributes_ ? SavedPropertyRow_ : SavedEventRow_) = Current_;
    Attributes_ = attributes;
    Current_ = Attributes_ ? SavedPropertyRow_ : SavedEventRow_;
    TopRow = 0;
    MakeCurrentVisible();
}

int TInspectorGrid::RowCount() const {
    return static_cast<int>(Attributes_ ? Visible_.size() : VisibleEvents_.size());
}

// Any index outside the list, kNoRow included, gives null, so callers can pass Current_ unchecked.
TValueItem* TInspectorGrid::PropertyRow(int index) const {
    return index >= 0 && index < static_cast<int>(Visible_.size()) ? Visible_[static_cast<std::size_t>(index)]
                                                                    : nullptr;
}

const TEventItem* TInspectorGrid::EventRow(int index) const {
    return index >= 0 && index < static_cast<int>(VisibleEvents_.size())
               ? VisibleEvents_[static_cast<std::size_t>(index)]
               : nullptr;
}

int TInspectorGrid::IndexOfProperty(int propertyId) const {
    // Element rows share the property of their set and are skipped, so the answer is the set row
    // itself.
    for (std::size_t i = 0; i < Visible_.size(); ++i)
        if (!Visible_[i]->IsElement() && Visible_[i]->Property->Id == propertyId) return static_cast<int>(i);
    return kNoRow;
}

int TInspectorGrid::IndexOfEventKind(int eventKind) const {
    for (std::size_t i = 0; i < VisibleEvents_.size(); ++i)
        if (VisibleEvents_[i]->Kind->Index == eventKind) return static_cast<int>(i);
    return kNoRow;
}

// Scrolls by the least amount that brings the current row into view, and not at all if it is
// already there.
void TInspectorGrid::MakeCurrentVisible() {
    if (Current_ < 0) return;
    if (Current_ < TopRow) TopRow = Current_;
    if (Current_ >= TopRow + VisibleRowCount()) TopRow = Current_ - VisibleRowCount() + 1;
}

void TInspectorGrid::SelectRow(int index) {
    // An index past the end selects the last row. On an empty page RowCount() - 1 is -1, which
    // ends as no row.
    Current_ = std::min(index, RowCount() - 1);
    if (Current_ < 0) Current_ = kNoRow;
    MakeCurrentVisible();
}

std::string TInspectorGrid::CurrentDescription() const {
    if (const TValueItem* row = CurrentPropertyRow()) return Description(row->Property->HintText, row->Property->Help);
    if (const TEventItem* row = CurrentEventRow()) return Description(row->Kind->HintText, row->Kind->Help);
    return {};
}

// --- filter and expansion ---

void TInspectorGrid::FilterProperties(bool keepCurrent) {
    // Relisting changes only which rows are shown, not the row objects, so the pointer taken here
    // can be looked up again afterwards.
    const TValueItem* current = keepCurrent && Attributes_ ? PropertyRow(Current_) : nullptr;
    ListVisible();
    // While the event page is shown, Current_ counts event rows and must not be touched by a
    // property filter.
    if (!Attributes_) return;
    const auto found = std::find(Visible_.begin(), Visible_.end(), current);
    // A current row that was filtered out, or need not be kept, gives way to the Name row.
    Current_ = current != nullptr && found != Visible_.end() ? static_cast<int>(found - Visible_.begin())
                                                             : SavedIndexOf(kPropName);
    MakeCurrentVisible();
}

void TInspectorGrid::FilterEvents(bool keepCurrent) {
    const TEventItem* current = keepCurrent && !Attributes_ ? EventRow(Current_) : nullptr;
    ListVisible();
    if (Attributes_) return;
    const auto found = std::find(VisibleEvents_.begin(), VisibleEvents_.end(), current);
    Current_ = current != nullptr && found != VisibleEvents_.end()
                   ? static_cast<int>(found - VisibleEvents_.begin())
                   : (VisibleEvents_.empty() ? kNoRow : 0);
    MakeCurrentVisible();
}

void TInspectorGrid::ViewAll() {
    if (Attributes_) PropertyCategories = kAllPropertyCategories;
    else EventCategories = kAllEventCategories;
    Attributes_ ? FilterProperties(true) : FilterEvents(true);
}

void TInspectorGrid::ViewNone() {
    if (Attributes_) PropertyCategories = 0;
    else EventCategories = 0;
    Attributes_ ? FilterProperties(true) : FilterEvents(true);
}

void TInspectorGrid::ToggleView() {
    // The mask drops the bits above the known categories that the inversion would otherwise set.
    if (Attributes_) PropertyCategories = static_cast<std::uint16_t>(~PropertyCategories & kAllPropertyCategories);
    else EventCategories = static_cast<std::uint8_t>(~EventCategories & kAllEventCategories);
    Attributes_ ? FilterProperties(true) : FilterEvents(true);
}

// Takes the number of the bit, not a mask: 2 flips the category with value 4.
void TInspectorGrid::SwapCategory(int bit) {
    if (Attributes_) PropertyCategories = static_cast<std::uint16_t>(PropertyCategories ^ (1u << bit));
    else EventCategories = static_cast<std::uint8_t>(EventCategories ^ (1u << bit));
    Attributes_ ? FilterProperties(true) : FilterEvents(true);
}

// Returns how many rows appeared, or the negative count of those that went, and 0 when the row has
// nothing to expand.
int TInspectorGrid::ToggleExpanded(int index) {
    TValueItem* row = PropertyRow(index);
    if (row == nullptr || row->Elements.empty()) return 0;
    const TValueItem* current = PropertyRow(Current_);
    row->Expanded = !row->Expanded;
    ListVisible();
    const auto found = std::find(Visible_.begin(), Visible_.end(), current);
    // Collapsing can remove the current row when it is one of the elements; the set row at index
    // then becomes current.
    if (current != nullptr)
        Current_ = found != Visible_.end() ? static_cast<int>(found - Visible_.begin()) : index;
    const int count = static_cast<int>(row->Elements.size());
    if (!row->Expanded) return -count;
    // The set row's block stays in view below the current row.
    const int blockEnd = index + count;
    // With row 5 expanded by 4 elements, 8 visible rows and TopRow 0, the block ends at 9 and
    // TopRow becomes min(5, 2) = 2. A block taller than the view stops at index, keeping the set
    // row at the top. Nothing scrolls when the current row is the top one, since that would push
    // it out of view.
    if (Current_ != TopRow && blockEnd >= TopRow + VisibleRowCount())
        TopRow = std::min(index, blockEnd - VisibleRowCount() + 1);
    return count;
}

std::string TInspectorGrid::HiddenRowsText() const {
    if (Selection_.Empty()) return {};
    int hidden = 0;
    if (Attributes_) {
        // Visible_ also holds element rows, so the sizes cannot simply be subtracted as they are
        // for events; each property row is looked up instead.
        for (const auto& row : AllProperties_)
            if (std::find(Visible_.begin(), Visible_.end(), row.get()) == Visible_.end()) ++hidden;
    } else {
        hidden = static_cast<int>(AllEvents_.size() - VisibleEvents_.size());
    }
    return hidden == 0 ? GetLangText(6751) : std::to_string(hidden) + " " + GetLangText(6752);
}

// --- editing ---

std::string TInspectorGrid::EditText(bool inspectorActive) const {
    // An event row shows what its value cell shows: the code's caption only when there is code.
    if (!Attributes_) return EventCode(Current_).empty() ? std::string() : EventCaption(Current_);
    const TValueItem* row = CurrentPropertyRow();
    // A mixed row gives an empty text unless inspectorActive is set, in which case the first
    // control's value is offered.
    if (row == nullptr || (row->Mixed && !inspectorActive)) return {};
    // The Text of a password row holds stars, so the real value has to be handed out for editing.
    return row->EditKind == TEditKind::Password ? row->Value.Text : row->Text;
}

// A set row is changed through its element rows and a Dialog row through its dialog. Without a
// current property row, as on the event page, nothing can be typed either.
bool TInspectorGrid::ReadOnly() const {
    const TValueItem* row = CurrentPropertyRow();
    return row == nullptr || row->EditKind == TEditKind::Dialog || row->EditKind == TEditKind::Set;
}

std::vector<std::string> TInspectorGrid::PossibleValues() const {
    const TValueItem* row = CurrentPropertyRow();
    // Values are offered for a single control only, so completion and cycling do nothing while
    // several are selected.
    if (row == nullptr || Selection_.Controls().size() != 1) return {};
    TEntries selected;
    for (const int control : Selection_.Controls())
        selected.push_back(&Entry(control));
    std::vector<std::string> values = row->Type->GetPossibleValues(Selection_.Form(), selected);
    // Completion takes the first match and Cycle steps in this order, so both depend on the
    // sorting.
    std::stable_sort(values.begin(), values.end(), LessTextAscii);
    return values;
}

std::optional<std::string> TInspectorGrid::Completion(const std::string& typed) const {
    const TValueItem* row = CurrentPropertyRow();
    if (row == nullptr || row->EditKind != TEditKind::List || typed.empty()) return std::nullopt;
    for (const std::string& entry : PossibleValues())
        if (StartsWithIgnoringCase(entry, typed))
            return entry.size() > typed.size() ? std::optional<std::string>(entry) : std::nullopt;
    return std::nullopt;
}

bool TInspectorGrid::Validate(const std::string& text) {
    TValueItem* row = CurrentPropertyRow();
    if (row == nullptr || ReadOnly()) return true;
    std::string error;
    // Parsing works on a copy, so a text that is refused leaves the row's value and text
    // untouched.
    TVariant value = row->Value;
    if (!row->Type->TextToValue(Selection_.Form(), text, error, value)) {
        // The type's own message is preferred; the general one serves when it gave none.
        PendingError_ = error.empty() ? InvalidValueText(text) : error;
        return false;
    }
    row->Value = value;
    row->Text = TextOf(*row);
    return true;
}

// Writes the current row's value into the selection, so the row must already hold the new value,
// from Validate or from a dialog.
void TInspectorGrid::Apply() {
    TValueItem* row = CurrentPropertyRow();
    if (row == nullptr) return;
    const std::vector<int>& controls = Selection_.Controls();
    TValueItem& target = row->IsElement() ? *row->SetRow : *row;
    // Whole values go through WriteValues when it is set, and the loop below is then skipped. An
    // element is always written here, because its change must be merged into each control's own
    // set.
    const bool throughDesigner = !row->IsElement() && Selection_.WriteValues;
    if (throughDesigner) Selection_.WriteValues(row->Property->Id, row->Value);
    // Runs from the last control to the first, so the one ReadRow takes its value from is written
    // last.
    for (auto it = controls.rbegin(); !throughDesigner && it != controls.rend(); ++it) {
        if (!Has(*it, *row->Property)) continue;
        if (!row->IsElement()) {
            WriteValue(*it, *row->Property, row->Value);
            continue;
        }
        // One element's bit changes; the other elements of each control stay.
        TVariant set = ReadValue(*it, *row->Property);
        // Setting ordinal 1 in the value 5 gives 5 | 2 = 7, and clearing ordinal 0 gives 5 & ~1 =
        // 4. An ordinal from 32 up yields no bit and leaves the set as it was.
        const std::uint32_t bit = row->Ordinal < 32 ? 1u << row->Ordinal : 0u;
        set.Int = static_cast<std::int32_t>(row->Value.Int != 0 ? (static_cast<std::uint32_t>(set.Int) | bit)
                                                                 : (static_cast<std::uint32_t>(set.Int) & ~bit));
        WriteValue(*it, *row->Property, set);
    }
    // Reads back what was really stored, which can differ from what was entered, as with a name
    // made unique. For an element the whole set row is read, which refreshes its siblings' values
    // and the mixed marks too.
    ReadRow(target);
    const int id = row->Property->Id;
    if (Applied) Applied(id);
    if (Selection_.ValuesChanged) Selection_.ValuesChanged(DesignChangedIds(id));
}

bool TInspectorGrid::Cycle() {
    const TValueItem* row = CurrentPropertyRow();
    if (row == nullptr || row->EditKind != TEditKind::List) return false;
    const std::vector<std::string> values = PossibleValues();
    if (values.empty()) return false;
    const auto current = std::find_if(values.begin(), values.end(),
                                      [&](const std::string& value) { return SameTextAscii(value, row->Text); });
    // Wraps from the last value to the first, and also starts at the first when the row's text is
    // not among the values.
    const std::string& next =
        current == values.end() || current + 1 == values.end() ? values.front() : *(current + 1);
    return ValidateAndApply(next);
}

bool TInspectorGrid::EditWithDialog() {
    TValueItem* row = CurrentPropertyRow();
    if (row == nullptr || (row->EditKind != TEditKind::Dialog && row->EditKind != TEditKind::DialogText))
        return false;
    const std::optional<TVariant> value =
        EditValue(*row->Property, row->Value, Selection_.Form() != nullptr ? Selection_.Form()->FileName : "");
    // No value means the dialog gave no result, and neither the row nor the controls change.
    if (!value) return false;
    // The value is already typed, so it skips the text parsing of Validate and goes straight to
    // Apply.
    row->Value = *value;
    Apply();
    return true;
}

// --- events ---

std::string TInspectorGrid::EventCode(int index) const {
    const TEventItem* row = EventRow(index);
    if (row == nullptr) return {};
    const TEventCodeInfo& slot = Entry(Selection_.Controls().front()).Events[static_cast<std::size_t>(row->Slot)];
    // A linked event shows the code of the event it points to. One link is followed: the target's
    // own Code is taken even if the target is linked in turn.
    if (slot.Linked())
        return slot.LinkControl->Events[static_cast<std::size_t>(slot.LinkEvent)].Code;
    return slot.Code;
}

std::string TInspectorGrid::EventCaption(int index) const {
    const TEventItem* row = EventRow(index);
    if (row == nullptr) return {};
    // A control Button1 with the event Click and the parameter list Sender gives
    // Button1_Click(Sender).
    return Entry(Selection_.Controls().front()).Name + "_" + row->Name + "(" + row->Kind->ParamList + ")";
}

void TInspectorGrid::SetEventCode(int index, const std::string& code) {
    const TEventItem* row = EventRow(index);
    if (row == nullptr) return;
    TEventCodeInfo& slot = Entry(Selection_.Controls().front()).Events[static_cast<std::size_t>(row->Slot)];
    slot.Code = code;
    // Dropping the link makes EventCode read this slot's own code from now on; the event it was
    // linked to keeps its code.
    slot.LinkControl = nullptr;
    slot.LinkEvent = -1;
    // The list carries -1 in place of a property id, as an event's code is no property.
    if (Selection_.ValuesChanged) Selection_.ValuesChanged({-1});
}

// --- geometry ---

int TInspectorGrid::VisibleRowCount() const {
    // Counts whole rows and never less than one, so the scroll arithmetic holds even for a grid
    // lower than a row.
    return std::max(1, Height / RowHeight);
}

void TInspectorGrid::SetSplit(int x) {
    // With Width 200 the split stops at 158. The lower bound is applied last and wins in a narrow
    // grid: Width 60 would allow 18, but 40 is used.
    Split = std::max(kMinSplit, std::min(x, Width - kMinValueWidth));
}

void TInspectorGrid::SnapSize(int& width, int& height) {
    // A narrower grid first takes space from the name column, and the width is held only once the
    // split is at its minimum. With Split 100, a width of 120 moves the split to 78; a width of 60
    // moves it to 40 and is raised to 82.
    if (width < Split + kMinValueWidth) Split = std::max(kMinSplit, width - kMinValueWidth);
    width = std::max(width, Split + kMinValueWidth);
    // Rounds to the nearest whole number of rows: with RowHeight 18, a height of 100 gives 109 /
    // 18 = 6 rows, so 108.
    const int rows = std::max(kMinRows, (height + RowHeight / 2) / RowHeight);
    height = rows * RowHeight;
    Width = width;
    Height = height;
}

int TInspectorGrid::MinimumWidth() const {
    return kMinSplit + kMinValueWidth;
}

int TInspectorGrid::MinimumHeight() const {
    return kMinRows * RowHeight;
}

TGridHit TInspectorGrid::HitTest(int x, int y) const {
    TGridHit hit;
    if (y <= 0 || y >= Height || x < 0 || x > Width) return hit;
    const int row = y / RowHeight + TopRow;
    const bool onRow = row < RowCount();
    // The two-pixel split strip is tested before the row lines, so it can be grabbed over its full
    // height, even below the last row, where the hit carries no row.
    if (x >= Split && x <= Split + 1) return {TGridHit::TArea::Split, onRow ? row : kNoRow};
    // The last pixel line of each row separates it from the next and hits nothing: with RowHeight
    // 18 these are y 17, 35 and so on.
    if ((y + 1) % RowHeight == 0 || !onRow) return hit;
    hit.Row = row;
    hit.Area = x >= Split ? TGridHit::TArea::Value : TGridHit::TArea::Name;
    const TValueItem* item = Attributes_ ? PropertyRow(row) : nullptr;
    const int top = (row - TopRow) * RowHeight;
    // The expand box is a 10 by 10 pixel square, 5 pixels in from the row's indent and 4 below its
    // top; inside it the hit replaces the column's area.
    if (item != nullptr && !item->Elements.empty() && x >= item->Indent + 5 && x <= item->Indent + 14 &&
        y >= top + 4 && y <= top + 13)
        hit.Area = TGridHit::TArea::ExpandBox;
    return hit;
}

} // namespace kq::gui
