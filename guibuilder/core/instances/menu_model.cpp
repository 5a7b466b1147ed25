/*
 * Holds a menu's items as a tree owned from Root_ downwards, beside Order_, a flat list of raw
 * pointers in arrival order that name lookups walk. Loading a text rebuilds both, and new items
 * enter both through Attach. Removal takes pointers out of Order_ before the tree frees the items
 * they point to. Writing walks the tree instead, so the levels it gives follow present places and
 * may differ from those loaded.
 */
#include "guibuilder/core/instances/menu_model.h"

#include <algorithm>
#include <map>

#include "guibuilder/core/instances/item_records.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"

namespace kq::gui {

namespace {

// "2.0.1" gives "2.0"; a level without a dot, such as "2", gives the empty text.
std::string ParentLevel(const std::string& level) {
    const std::size_t dot = level.rfind('.');
    return dot == std::string::npos ? std::string() : level.substr(0, dot);
}

// Each item is written before its sub-items, the order SetItemsText needs to find parents. The
// second child of the first top item gets level "0.1".
void WriteItems(const std::vector<std::unique_ptr<TMenuItemData>>& items, const std::string& prefix,
                std::string& text) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TMenuItemData& item = *items[i];
        const std::string level = prefix + std::to_string(i);
        TRecordWriter record;
        record.Field("level", level);
        record.FieldIfSet("name", item.ItemName);
        record.FieldIfSet("caption", item.Caption);
        record.FieldIfSet("code", item.Code);
        record.FieldIfSet("shortcut", item.ShortcutText);
        // A flag that is off is left out, and loading takes anything but "true" as off, so the
        // defaults of a new item play no part.
        if (item.Checked) record.Field("checked", "true");
        if (item.Enabled) record.Field("enabled", "true");
        if (item.Visible) record.Field("visible", "true");
        text += record.Close();
        WriteItems(item.Children, level + ".", text);
    }
}

void Forget(const TMenuItemData& item, std::vector<TMenuItemData*>& order) {
    std::erase(order, &item);
    for (const auto& child : item.Children)
        Forget(*child, order);
}

} // namespace

// The item's address stays the same when the owning vector grows, so Order_ and Parent may keep
// it. A top-level item has a null Parent, not Root_.
TMenuItemData& TMenuModel::Attach(TMenuItemData* parent, std::unique_ptr<TMenuItemData> item) {
    TMenuItemData& owner = parent != nullptr ? *parent : Root_;
    item->Parent = parent;
    owner.Children.push_back(std::move(item));
    Order_.push_back(owner.Children.back().get());
    return *owner.Children.back();
}

void TMenuModel::SetItemsText(const std::string& text) {
    StoredText_ = text;
    Root_.Children.clear();
    Order_.clear();
    std::map<std::string, TMenuItemData*> byLevel; // the first item of each level
    for (const std::string& record : SplitRecords(text)) {
        auto item = std::make_unique<TMenuItemData>();
        item->Caption = RecordField(record, "caption");
        item->ItemName = RecordField(record, "name");
        item->Code = RecordField(record, "code");
        item->ShortcutText = RecordField(record, "shortcut");
        item->Checked = RecordField(record, "checked") == "true";
        item->Enabled = RecordField(record, "enabled") == "true";
        item->Visible = RecordField(record, "visible") == "true";
        const std::string level = RecordField(record, "level");
        item->Level = level;
        // Only records read so far can be parents: "1.0" ahead of "1" lands at the top level and
        // stays there.
        const auto parent = byLevel.find(ParentLevel(level));
        TMenuItemData& added = Attach(parent != byLevel.end() ? parent->second : nullptr, std::move(item));
        // With a repeated level the first item stays the parent for later records; the repeat is
        // still added as an item.
        byLevel.emplace(level, &added);
    }
}

std::string TMenuModel::ItemsText() const {
    std::string text;
    WriteItems(Root_.Children, "", text);
    return text;
}

TMenuItemData* TMenuModel::Find(const std::string& name) const {
    for (TMenuItemData* item : Order_)
        if (SameTextAscii(item->ItemName, name)) return item;
    return nullptr;
}

TMenuItemData& TMenuModel::Add(const std::string& name, const std::string& parentName) {
    // A parent name that matches no item puts the new one at the top level.
    TMenuItemData& item = Append(Find(parentName));
    item.ItemName = name;
    return item;
}

TMenuItemData& TMenuModel::Append(TMenuItemData* parent) {
    return Attach(parent, std::make_unique<TMenuItemData>());
}

bool TMenuModel::Remove(const std::string& name) {
    TMenuItemData* item = Find(name);
    if (item == nullptr) return false;
    Forget(*item, Order_);
    // An item whose level's parent was missing sits elsewhere in the tree; its level still names
    // it part of this item, so a script finds it no more. Its menu entry stays.
    const std::string below = item->Level + ".";
    // The closing dot keeps "1" from matching "10". An item added by name has no level, so only
    // its real sub-items are forgotten.
    if (!item->Level.empty())
        std::erase_if(Order_, [&below](const TMenuItemData* other) { return other->Level.starts_with(below); });
    auto& siblings = item->Parent != nullptr ? item->Parent->Children : Root_.Children;
    // This frees the item and its whole subtree, so it comes last, after its level and parent have
    // been read.
    std::erase_if(siblings, [item](const auto& sibling) { return sibling.get() == item; });
    return true;
}

TItemAnswer TMenuModel::ItemProperty(const std::string& name, const std::string& property, bool set,
                                     std::int32_t value, const std::string& valueText) {
    TItemAnswer answer;
    TMenuItemData* item = Find(name);
    if (item == nullptr) {
        answer.Message = "Menu item '" + name + "' not found";
        return answer;
    }
    answer = TItemAnswer::FoundWith(value, valueText);
    // Only 1 switches a flag on; 2 switches it off. Reading a flag that is off leaves the script's
    // own value as the answer.
    auto flag = [&](bool& field) {
        if (set)
            field = value == 1;
        else if (field)
            answer.Number = 1;
    };
    auto text = [&](std::string& field) { answer.TextField(field, set, valueText); };
    if (property == "checked")
        flag(item->Checked);
    else if (property == "enabled")
        flag(item->Enabled);
    else if (property == "visible")
        flag(item->Visible);
    else if (property == "caption")
        text(item->Caption);
    else if (property == "name")
        text(item->ItemName);
    else if (property == "code")
        text(item->Code);
    else if (property == "shortcut")
        text(item->ShortcutText);
    else if (property == "children")
        answer.Number = static_cast<long double>(item->Children.size());
    else
        answer.Message = "'" + property + "' : " + GetLangText(9735);
    return answer;
}

bool TMenuModel::Click(const TMenuItemData& item) {
    // An item without code still replaces the code of the click before.
    ClickedCode = item.Code;
    return !ClickedCode.empty();
}

} // namespace kq::gui
