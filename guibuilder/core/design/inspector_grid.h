#pragma once
// The Form Inspector's grid as a model: on the Attributes page one row per property common to the
// selected controls (set rows expand into one row per element), on the Behaviour page one row per
// event of the one selected control. Values are read from and written into the definition being
// designed, converted through the property types' texts; rows are filtered by category.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guibuilder/core/design/design_selection.h"
#include "guibuilder/core/forms/form_definition.h"

namespace kq::gui {

// How a row is edited.
enum class TEditKind : std::uint8_t {
    Plain = 0,      // editable text
    List = 1,       // editable text with a list of possible values
    Dialog = 2,     // read-only text with a dialog
    DialogText = 3, // editable text with a dialog
    Set = 4,        // read-only text, expands into element rows
    Password = 5,   // editable text, masked
};

struct TValueItem {
    std::string Text; // the value as shown
    std::string Caption;
    TEditKind EditKind = TEditKind::Plain;
    TVariant Value; // of the first selected control
    bool Expanded = false;
    bool Mixed = false;
    int Indent = 0; // 8 for element rows
    const TPropertyInfo* Property = nullptr;
    const TPropertyTypeInfo* Type = nullptr;
    // A set row's element rows; an element row's set row and element ordinal.
    std::vector<std::unique_ptr<TValueItem>> Elements;
    TValueItem* SetRow = nullptr;
    int Ordinal = -1;
    bool IsElement() const { return SetRow != nullptr; }
};

struct TEventItem {
    std::string Name;
    int Slot = 0; // position in the control's event list
    const TEventInfo* Kind = nullptr;
};

// What a point of the grid hits.
struct TGridHit {
    enum class TArea { Nothing, Split, Name, Value, ExpandBox };
    TArea Area = TArea::Nothing;
    int Row = -1;
};

// The texts of the element rows for false and true.
std::string BooleanText(bool value);

class TInspectorGrid {
public:
    static constexpr std::uint16_t kAllPropertyCategories = 1023;
    static constexpr std::uint8_t kAllEventCategories = 63;

    explicit TInspectorGrid(TDesignSelection& selection) : Selection_(selection) {}

    // Rows for the current selection; the row of the same property (or event) stays current.
    void Rebuild();
    // Re-reads the values of the listed properties (after the designer moved or sized controls).
    void RefreshProperties(const std::vector<int>& propertyIds);

    // --- pages and rows ---
    bool AttributesPage() const { return Attributes_; }
    void SetPage(bool attributes);
    int RowCount() const; // visible rows of the page
    TValueItem* PropertyRow(int index) const;
    const TEventItem* EventRow(int index) const;
    int AllPropertyRowCount() const { return static_cast<int>(AllProperties_.size()); }
    int CurrentRow() const { return Current_; }
    TValueItem* CurrentPropertyRow() const { return Attributes_ ? PropertyRow(Current_) : nullptr; }
    const TEventItem* CurrentEventRow() const { return Attributes_ ? nullptr : EventRow(Current_); }
    void SelectRow(int index);
    // The description of the current row for the status bar.
    std::string CurrentDescription() const;
    int IndexOfProperty(int propertyId) const; // visible row, -1 when none

    // --- category filter and expansion ---
    std::uint16_t PropertyCategories = 680;
    std::uint8_t EventCategories = 7;
    void FilterProperties(bool keepCurrent);
    void FilterEvents(bool keepCurrent);
    void ViewAll();
    void ViewNone();
    void ToggleView();
    void SwapCategory(int bit); // of the current page
    int ToggleExpanded(int row); // rows added (positive) or removed (negative)
    // The number of rows the filter hides on the current page, as the status bar says it.
    std::string HiddenRowsText() const;

    // --- editing the current row ---
    // The text the edit shows: empty for a mixed row while the inspector is not active.
    std::string EditText(bool inspectorActive) const;
    bool ReadOnly() const;
    // The values the drop-down list offers, sorted; empty unless exactly one control is selected.
    std::vector<std::string> PossibleValues() const;
    // The list entry that Typed completes to, when one starts with it and is longer.
    std::optional<std::string> Completion(const std::string& typed) const;
    // Converts Text into the current row's value; false with the pending error set when the type
    // refuses it. The row keeps the value it had then.
    bool Validate(const std::string& text);
    // Writes the current row's value into every selected control and reads it back.
    void Apply();
    bool ValidateAndApply(const std::string& text) { return Validate(text) && (Apply(), true); }
    // The next entry of the list after the current one, wrapping, becomes the value.
    bool Cycle();
    // Runs the dialog of the current row's type; true when a new value was applied.
    bool EditWithDialog();
    // Called after Apply with the property written (the window refreshes its control list).
    std::function<void(int propertyId)> Applied;
    const std::string& PendingError() const { return PendingError_; }
    void ClearPendingError() { PendingError_.clear(); }

    // --- events ---
    std::string EventCode(int row) const;
    // The code editor's caption and the value column of an event with code.
    std::string EventCaption(int row) const;
    void SetEventCode(int row, const std::string& code);
    int IndexOfEventKind(int eventKind) const;

    // --- geometry ---
    int RowHeight = 20;
    int Width = 200;
    int Height = 200;
    int Split = 80;
    int TopRow = 0;
    int VisibleRowCount() const;
    void SetSplit(int x);
    // Snaps a requested grid size: the split moves to keep 42 pixels of value column (never
    // below 40), the height becomes whole rows, at least three.
    void SnapSize(int& width, int& height);
    // The smallest grid: a split of 40 with its value column, three rows.
    int MinimumWidth() const;
    int MinimumHeight() const;
    TGridHit HitTest(int x, int y) const;

private:
    TControlInfo& Entry(int control) const;
    TVariant ReadValue(int control, const TPropertyInfo& property) const;
    void WriteValue(int control, const TPropertyInfo& property, const TVariant& value);
    bool Has(int control, const TPropertyInfo& property) const;
    std::unique_ptr<TValueItem> NewRow(const TPropertyInfo& property) const;
    std::string TextOf(const TValueItem& row) const;
    void ReadRow(TValueItem& row) const;
    void BuildElements(TValueItem& row) const;
    void ComputeElements(TValueItem& row) const;
    void BuildPropertyRows();
    void BuildEventRows();
    void ListVisible();
    void MakeCurrentVisible();
    int SavedIndexOf(int propertyId) const;

    TDesignSelection& Selection_;
    std::vector<std::unique_ptr<TValueItem>> AllProperties_;
    std::vector<TValueItem*> Visible_;
    std::vector<TEventItem> AllEvents_;
    std::vector<const TEventItem*> VisibleEvents_;
    bool Attributes_ = true;
    int Current_ = -1;
    int SavedPropertyRow_ = -1;
    int SavedEventRow_ = -1;
    std::string PendingError_;
};

} // namespace kq::gui
