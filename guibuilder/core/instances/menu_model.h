#pragma once
// The items of a run-time main or popup menu as a tree: read from and written to the menu items
// text, reached by name from scripts, and the code of the item clicked last.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kq::gui {

struct TMenuItemData {
    std::string Caption, ItemName, Code, ShortcutText;
    std::string Level; // as the items text gave it; empty for an item added by name
    bool Checked = false, Enabled = true, Visible = true;
    TMenuItemData* Parent = nullptr;
    std::vector<std::unique_ptr<TMenuItemData>> Children;
};

// What a script asks of one item: the result number and text.
struct TItemAnswer {
    long double Number = 0;
    std::string Text;
    bool Found = false;
    std::string Message; // a message for the tracer (an unknown property)

    // An item was found: the script's value is the answer unless the property gives another.
    static TItemAnswer FoundWith(long double value, const std::string& valueText) {
        return {value, valueText, true, {}};
    }
    // A text field of the item: written with Set, else read.
    void TextField(std::string& field, bool set, const std::string& valueText) {
        if (set)
            field = valueText;
        else
            Text = field;
    }
};

class TMenuModel {
public:
    // Replaces the items by those of Text.
    void SetItemsText(const std::string& text);
    // The text of the present items, levels given by their places.
    std::string ItemsText() const;
    // The text set last: items added or removed since by name are not in it.
    const std::string& StoredItemsText() const { return StoredText_; }
    // First item named Name (ASCII case ignored) in the order the items came; nil when none.
    TMenuItemData* Find(const std::string& name) const;
    // A new empty item named Name under the item named ParentName, or at the top level.
    TMenuItemData& Add(const std::string& name, const std::string& parentName);
    // A new empty item as last sub-item of Parent, or as last top-level item.
    TMenuItemData& Append(TMenuItemData* parent);
    // Removes the named item with its sub-items, and forgets every item whose level lies below the
    // item's level (found or not under it); false when there is none.
    bool Remove(const std::string& name);
    // Property (lower case) of the named item; Value and ValueText the script's value.
    TItemAnswer ItemProperty(const std::string& name, const std::string& property, bool set,
                             std::int32_t value, const std::string& valueText);
    const std::vector<std::unique_ptr<TMenuItemData>>& TopItems() const { return Root_.Children; }
    // A click on an item: its code becomes the clicked code; true when there is code to run.
    bool Click(const TMenuItemData& item);
    std::string ClickedCode;

private:
    TMenuItemData& Attach(TMenuItemData* parent, std::unique_ptr<TMenuItemData> item);
    TMenuItemData Root_;
    std::string StoredText_;
    std::vector<TMenuItemData*> Order_; // the items in the order they came
};

} // namespace kq::gui
