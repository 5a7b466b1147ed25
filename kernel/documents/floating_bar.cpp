/*
 * Holds the state of a script-made menu tree and of numbered speed bars, and runs the code
 * attached to their items and buttons through Runner_. Menu items are found by caption, speed bars
 * by number in Bars_, which Ensure keeps in ascending order. Menu_ is a list derived from Bars_:
 * RebuildSpeedBarMenu makes it anew when bars or captions change, while RefreshSpeedBarMenuStates
 * only updates its ticks and enabled flags. CurrentItem_ points into the menu tree while an item's
 * code runs, so that the code can ask about or tick the item that started it. Successful edits end
 * in NotifyChanged.
 */
#include "kernel/documents/floating_bar.h"

#include <algorithm>
#include <cctype>

#include "kernel/base/general_routines.h"
#include "kernel/settings/paths.h"

namespace kq {

namespace {

// Blanks and control characters, as trimming removes them.
constexpr std::string_view kTrimmed{"\x01\x02\x03\x04\x05\x06\x07\x08\t\n\x0b\x0c\r\x0e\x0f\x10\x11\x12\x13"
                                    "\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f ",
                                    32};
// Ten digits and 26 letters, the range that HotKeyChar covers.
constexpr int kHotKeyCount = 36;

std::string Upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which char can hold for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string DefaultBarText(int number) {
    return "Speedbar " + std::to_string(number);
}

char HotKeyChar(int index) {
    // Index 9 gives '9', 10 gives 'A' and 35 gives 'Z'.
    return static_cast<char>(index < 10 ? '0' + index : 'A' + index - 10);
}

// Of equal captions (case ignored) every one but the first entry of the menu gets " (n)" appended.
void NumberRepeatedCaptions(std::vector<TSpeedBarMenuEntry>& entries) {
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const std::string own = Upper(entries[i].Caption);
        // The text searched for changes with each match, so numbers already given are counted too.
        // With three entries "A", the second meets the first and becomes "A (2)"; the third meets
        // "A", then looks for "A (2)", finds it and becomes "A (3)".
        std::string compared = own;
        int count = 1;
        for (std::size_t j = 0; j < entries.size(); ++j) {
            if (j == i || Upper(entries[j].Caption) != compared) continue;
            ++count;
            compared = own + " (" + std::to_string(count) + ")";
        }
        if (count > 1) entries[i].Caption += " (" + std::to_string(count) + ")";
    }
}

} // namespace

bool TSpeedBar::HasVisibleButton() const {
    return std::any_of(Buttons.begin(), Buttons.end(), [](const TSpeedButton& b) { return b.Visible; });
}

// A single ampersand is dropped, also at the end, and a doubled one becomes one literal ampersand:
// "&File" gives "File" and "A && B" gives "A & B".
std::string StripHotKeys(const std::string& caption) {
    std::string result;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&') {
            result += caption[i];
        } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
            result += '&';
            ++i;
        }
    }
    return result;
}

TFloatingBarModel::TFloatingBarModel(TCodeRunner runner, TImageCheck imageCheck)
    : Runner_(std::move(runner)), ImageCheck_(std::move(imageCheck)) {
    // Find tests only the items below the node it is given, so this caption on the root is never
    // matched.
    Root_.Caption = "MAINMENU";
}

// Depth first from the last item to the first; an item's sub-items before the item itself.
TMenuItemNode* TFloatingBarModel::Find(TMenuItemNode& root, const std::string& caption) {
    // Among siblings with the same caption the one added last is found, and the comparison is
    // case-sensitive. Every operation that takes a menu caption shares this choice.
    for (auto it = root.Items.rbegin(); it != root.Items.rend(); ++it) {
        if (TMenuItemNode* found = Find(**it, caption)) return found;
        if ((*it)->Caption == caption) return it->get();
    }
    return nullptr;
}

const TMenuItemNode* TFloatingBarModel::FindMenuItem(const std::string& caption) const {
    // The casts let the const lookup share Find, which changes no node.
    return const_cast<TFloatingBarModel*>(this)->Find(const_cast<TMenuItemNode&>(Root_), caption);
}

bool TFloatingBarModel::AddMenu(const std::string& caption, const std::string& parentCaption,
                                const std::string& code, const std::string& shortCutText, bool checked,
                                bool grayed) {
    // The menu bar comes into being with the first call that names no parent, even if the caption
    // is empty; such a call makes the bar, adds no item and returns false.
    if (!MenuBar_) {
        if (!parentCaption.empty()) return false;
        MenuBar_ = true;
    }
    if (caption.empty()) {
        NotifyChanged();
        return false;
    }
    TMenuItemNode* parent = &Root_;
    if (!parentCaption.empty()) {
        parent = Root_.Items.empty() ? nullptr : Find(Root_, parentCaption);
        if (parent == nullptr) return false;
    }
    // Nodes are allocated one by one, so their addresses, which CurrentItem_ may hold, survive
    // growth of the list they are in.
    auto item = std::make_unique<TMenuItemNode>();
    item->Caption = caption;
    item->Code = code;
    item->ShortCut = TextToShortCut(shortCutText);
    item->Checked = checked;
    item->Enabled = !grayed;
    parent->Items.push_back(std::move(item));
    NotifyChanged();
    return true;
}

bool TFloatingBarModel::Contains(const TMenuItemNode& root, const TMenuItemNode* item) const {
    // The node itself counts as contained, so deleting exactly the running item is noticed as well
    // as deleting one of its ancestors.
    if (&root == item) return true;
    return std::any_of(root.Items.begin(), root.Items.end(),
                       [&](const auto& child) { return Contains(*child, item); });
}

bool TFloatingBarModel::DeleteMenu(const std::string& caption) {
    if (!MenuBar_ || caption.empty()) return false;
    TMenuItemNode* found = Find(Root_, caption);
    if (found == nullptr) return false;
    // Code that deletes its own item must not leave the current item dangling.
    if (CurrentItem_ != nullptr && Contains(*found, CurrentItem_)) CurrentItem_ = nullptr;
    // Removal goes by address, so it takes exactly the node Find chose even when captions repeat,
    // together with its sub-items. The search stops right after the erase, since the loop's
    // iterator is no longer valid then.
    std::function<bool(TMenuItemNode&)> remove = [&](TMenuItemNode& parent) {
        for (auto it = parent.Items.begin(); it != parent.Items.end(); ++it) {
            if (it->get() == found) {
                parent.Items.erase(it);
                return true;
            }
            if (remove(**it)) return true;
        }
        return false;
    };
    remove(Root_);
    NotifyChanged();
    return true;
}

bool TFloatingBarModel::GrayMenu(const std::string& caption, bool gray) {
    TMenuItemNode* found = Find(Root_, caption);
    if (found == nullptr) return false;
    found->Enabled = !gray;
    NotifyChanged();
    return true;
}

bool TFloatingBarModel::MenuExists(const std::string& caption) {
    return MenuBar_ && !caption.empty() && Find(Root_, caption) != nullptr;
}

std::string TFloatingBarModel::LastClickedItem() const {
    return CurrentItem_ != nullptr ? CurrentItem_->Caption : std::string();
}

bool TFloatingBarModel::ToggleLastClickedChecked() {
    if (CurrentItem_ == nullptr) return false;
    CurrentItem_->Checked = !CurrentItem_->Checked;
    NotifyChanged();
    // The result is the new tick; false also stands for no current item.
    return CurrentItem_->Checked;
}

// The code is a copy: it may delete its own item.
void TFloatingBarModel::RunCode(std::string code, const TMenuItemNode* current) {
    if (code.empty()) return;
    // The item is current only during the Runner_ call. Speed buttons and clicked top-level items
    // pass null, so for their code LastClickedItem is empty.
    CurrentItem_ = const_cast<TMenuItemNode*>(current);
    Runner_(code);
    CurrentItem_ = nullptr;
}

void TFloatingBarModel::ClickItem(const TMenuItemNode& item) {
    // An item with sub-items only opens them, so its own code is not run by a click.
    if (!item.Items.empty() || !item.Enabled) return;
    const bool button = std::any_of(Root_.Items.begin(), Root_.Items.end(),
                                    [&](const auto& topLevel) { return topLevel.get() == &item; });
    RunCode(item.Code, button ? nullptr : &item);
}

void TFloatingBarModel::PressShortCut(const TMenuItemNode& item) {
    // Unlike a click, a shortcut makes a top-level item current too, and it runs the code of an
    // item that has sub-items.
    if (item.Enabled) RunCode(item.Code, &item);
}

// Both indexes count from 0 here, and the bar is given by its place in Bars_, whereas ShowButton
// and HideButton take the bar's number and count buttons from 1.
void TFloatingBarModel::ClickButton(int barIndex, int button) {
    if (barIndex < 0 || barIndex >= static_cast<int>(Bars_.size())) return;
    const std::vector<TSpeedButton>& buttons = Bars_[static_cast<std::size_t>(barIndex)].Buttons;
    if (button < 0 || button >= static_cast<int>(buttons.size())) return;
    RunCode(buttons[static_cast<std::size_t>(button)].Code, nullptr);
}

// --- Speed bars ---

int TFloatingBarModel::IndexOf(int number) const {
    for (std::size_t i = 0; i < Bars_.size(); ++i) {
        if (Bars_[i].Number == number) return static_cast<int>(i);
        // Bars_ is in ascending order, so a larger number ends the search.
        if (Bars_[i].Number > number) break;
    }
    return -1;
}

int TFloatingBarModel::Ensure(int number) {
    if (const int index = IndexOf(number); index >= 0) return index;
    const auto at = std::find_if(Bars_.begin(), Bars_.end(), [&](const TSpeedBar& b) { return b.Number > number; });
    const int index = static_cast<int>(at - Bars_.begin());
    // Menu entries refer to bars by index, so those at or behind the new place move up by one.
    // With bars 1 and 5, adding 3 puts it at index 1 and bar 5's entry goes from 1 to 2;
    // separators hold -1 and stay. The new bar has no entry until the menu is rebuilt.
    for (TSpeedBarMenuEntry& entry : Menu_)
        if (entry.BarIndex >= index) ++entry.BarIndex;
    TSpeedBar bar;
    bar.Number = number;
    bar.ShownText = DefaultBarText(number);
    Bars_.insert(at, std::move(bar));
    return index;
}

bool TFloatingBarModel::ShowSpeedBar(int number) {
    // An unknown number creates the bar, which remains even though the call returns false for want
    // of a visible button. The reference holds only until Bars_ next grows or shrinks.
    TSpeedBar& bar = Bars_[static_cast<std::size_t>(Ensure(number))];
    if (!bar.HasVisibleButton()) {
        NotifyChanged();
        return false;
    }
    bar.Visible = true;
    RefreshSpeedBarMenuStates();
    NotifyChanged();
    return true;
}

bool TFloatingBarModel::SetSpeedBarCaption(int number, const std::string& caption) {
    const std::string stripped = StripHotKeys(TrimChars(caption, kTrimmed));
    TSpeedBar& bar = Bars_[static_cast<std::size_t>(Ensure(number))];
    // Trimmed a second time because removing an ampersand can uncover a blank: "& File" gives "
    // File" as the shown text and "File" as the menu caption.
    bar.BarCaption = TrimChars(stripped, kTrimmed);
    bar.ShownText = stripped;
    RebuildSpeedBarMenu();
    const bool shown = bar.HasVisibleButton();
    if (shown) bar.Visible = true;
    RefreshSpeedBarMenuStates();
    NotifyChanged();
    return shown;
}

bool TFloatingBarModel::HideSpeedBar(int number) {
    const int index = IndexOf(number);
    if (index < 0) return false;
    Bars_[static_cast<std::size_t>(index)].Visible = false;
    RefreshSpeedBarMenuStates();
    NotifyChanged();
    return true;
}

// The picture's name may be written as on Windows ("\" between folders, letters in another case).
bool TFloatingBarModel::ShowButton(int number, int position, const std::string& code, const std::string& hint,
                                   const std::string& imageFile) {
    // Remembered before Ensure, so that a picture that fails the check takes away only a bar this
    // call has made.
    const bool existed = IndexOf(number) >= 0;
    const int index = Ensure(number);
    if (position < 0) return false;
    const std::string picture = ResolvePath(imageFile);
    if (!ImageCheck_(picture)) {
        if (!existed) {
            // Ensure has already moved the later menu entries up by one, so the erase must be
            // followed by a rebuild to make their indexes match Bars_ again.
            Bars_.erase(Bars_.begin() + index);
            RebuildSpeedBarMenu();
        }
        return false;
    }
    std::vector<TSpeedButton>& buttons = Bars_[static_cast<std::size_t>(index)].Buttons;
    // A position beyond the next free one leaves a gap entry without code or picture before the
    // new button. With two buttons, position 5 adds the gap as the third and the button becomes
    // the fourth; position 3 just appends, and position 2 inserts before the second.
    if (position > static_cast<int>(buttons.size()) + 1) {
        buttons.push_back(TSpeedButton{true, true, "", "", ""});
        position = static_cast<int>(buttons.size()) + 1;
    }
    if (position == 0) position = static_cast<int>(buttons.size()) + 1;
    buttons.insert(buttons.begin() + (position - 1), TSpeedButton{false, true, code, hint, picture});
    RebuildSpeedBarMenu();
    NotifyChanged();
    return true;
}

bool TFloatingBarModel::HideButton(int number, int button) {
    const int index = IndexOf(number);
    if (index < 0) return false;
    TSpeedBar& bar = Bars_[static_cast<std::size_t>(index)];
    if (button < 1 || button > static_cast<int>(bar.Buttons.size())) return false;
    // The button is hidden but stays in the list, so the numbers of the other buttons do not
    // change.
    bar.Buttons[static_cast<std::size_t>(button - 1)].Visible = false;
    // Hiding the last visible button hides the bar too; a bar already hidden is not brought back.
    if (bar.Visible) bar.Visible = bar.HasVisibleButton();
    RefreshSpeedBarMenuStates();
    NotifyChanged();
    return true;
}

void TFloatingBarModel::RebuildSpeedBarMenu() {
    Menu_.clear();
    if (Bars_.empty()) return;
    std::vector<TSpeedBarMenuEntry> entries;
    for (std::size_t i = 0; i < Bars_.size(); ++i) {
        std::string caption = StripHotKeys(Bars_[i].BarCaption);
        // A lone "-" is the separator caption in this menu, so a bar named that way gets a blank
        // to remain an ordinary entry.
        if (caption == "-") caption = "- ";
        if (caption.empty()) caption = DefaultBarText(Bars_[i].Number);
        entries.push_back({caption, static_cast<int>(i), false, false});
    }
    // Numbering comes before sorting, so among equal captions the bar with the lowest number keeps
    // its caption unchanged.
    NumberRepeatedCaptions(entries);
    std::vector<TSpeedBarMenuEntry> named, unnamed;
    // Bars are split by their own caption, since the entry caption has been filled with the
    // default text by now. Bars 1 "Tools", 2 without a caption and 3 "edit" give edit, Tools, a
    // separator and Speedbar 2.
    for (TSpeedBarMenuEntry& entry : entries)
        (Bars_[static_cast<std::size_t>(entry.BarIndex)].BarCaption.empty() ? unnamed : named).push_back(entry);
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        return Upper(a.Caption) < Upper(b.Caption);
    });
    std::stable_sort(unnamed.begin(), unnamed.end(), [this](const auto& a, const auto& b) {
        return Bars_[static_cast<std::size_t>(a.BarIndex)].Number < Bars_[static_cast<std::size_t>(b.BarIndex)].Number;
    });
    Menu_ = std::move(named);
    if (!unnamed.empty()) {
        if (!Menu_.empty()) Menu_.push_back({"-", -1, false, false});
        Menu_.insert(Menu_.end(), unnamed.begin(), unnamed.end());
    }
    int hotKey = 0;
    // Hot keys go in after sorting, so that the prefix does not affect the order. The separator
    // takes a position but no key, which keeps hotKey within 0 to 35; entries from position 36 on
    // have none.
    for (std::size_t position = 0; position < Menu_.size(); ++position) {
        TSpeedBarMenuEntry& entry = Menu_[position];
        if (entry.BarIndex < 0) continue;
        Bars_[static_cast<std::size_t>(entry.BarIndex)].MenuIndex = static_cast<int>(position);
        if (position < kHotKeyCount) entry.Caption = std::string("&") + HotKeyChar(hotKey++) + " " + entry.Caption;
    }
    RefreshSpeedBarMenuStates();
}

void TFloatingBarModel::RefreshSpeedBarMenuStates() {
    for (TSpeedBarMenuEntry& entry : Menu_) {
        if (entry.BarIndex < 0 || entry.BarIndex >= static_cast<int>(Bars_.size())) continue;
        const TSpeedBar& bar = Bars_[static_cast<std::size_t>(entry.BarIndex)];
        entry.Enabled = bar.HasVisibleButton();
        entry.Checked = bar.Visible;
    }
}

void TFloatingBarModel::ClickSpeedBarMenuEntry(int entry) {
    if (entry < 0 || entry >= static_cast<int>(Menu_.size())) return;
    TSpeedBarMenuEntry& item = Menu_[static_cast<std::size_t>(entry)];
    if (item.BarIndex < 0) return;
    // The tick is the state being toggled, so it must agree with the bar's Visible beforehand.
    // Both are written here, which makes a refresh of the other entries unnecessary.
    item.Checked = !item.Checked;
    Bars_[static_cast<std::size_t>(item.BarIndex)].Visible = item.Checked;
    NotifyChanged();
}

void TFloatingBarModel::NotifyChanged() {
    // The callback is optional; without one, changes are simply not announced.
    if (Changed_) Changed_();
}

} // namespace kq
