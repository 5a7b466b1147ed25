#pragma once
// The script-built bar of the main window as data: the menu tree with its items' code, the numbered
// speed bars with their buttons and the speed-bar menu that lists them. Windows show this model and
// hand clicks back to it; a run without a display keeps it in memory.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/documents/shortcut_text.h"
#include "kernel/services/environment_services.h"

namespace kq {

struct TMenuItemNode {
    std::string Caption;
    std::string Code;
    std::optional<TShortCut> ShortCut; // an item with a shortcut acts through an action
    bool Checked = false;
    bool Enabled = true;
    std::vector<std::unique_ptr<TMenuItemNode>> Items;
};

struct TSpeedButton {
    bool Separator = false;
    bool Visible = true;
    std::string Code;
    std::string Hint;
    std::string ImageFile;
};

// The separator width of a speed bar, in pixels.
inline constexpr int kSpeedSeparatorWidth = 8;

struct TSpeedBar {
    int Number = 0;
    std::string BarCaption; // trimmed, without hot-key markers; empty: none
    std::string ShownText;
    bool Visible = false;
    int MenuIndex = 0;
    std::vector<TSpeedButton> Buttons;
    bool HasVisibleButton() const;
};

struct TSpeedBarMenuEntry {
    std::string Caption;
    int BarIndex = -1; // -1: a separator
    bool Enabled = false;
    bool Checked = false;
};

// "&&" becomes "&", every other "&" goes.
std::string StripHotKeys(const std::string& caption);

class TFloatingBarModel : public FloatingBar {
public:
    using TCodeRunner = std::function<void(const std::string& code)>;
    using TImageCheck = std::function<bool(const std::string& fileName)>;

    // Runner runs item and button code; ImageCheck tells whether a button's picture loads.
    TFloatingBarModel(TCodeRunner runner, TImageCheck imageCheck);

    bool AddMenu(const std::string& caption, const std::string& parentCaption, const std::string& code,
                 const std::string& shortCutText, bool checked, bool grayed) override;
    bool DeleteMenu(const std::string& caption) override;
    bool GrayMenu(const std::string& caption, bool gray) override;
    bool MenuExists(const std::string& caption) override;
    std::string LastClickedItem() const override;
    bool ToggleLastClickedChecked() override;
    bool ShowSpeedBar(int bar) override;
    bool SetSpeedBarCaption(int bar, const std::string& caption) override;
    bool HideSpeedBar(int bar) override;
    bool ShowButton(int bar, int position, const std::string& code, const std::string& hint,
                    const std::string& imageFile) override;
    bool HideButton(int bar, int button) override;
    int Height() const override { return 0; }

    bool HasMenuBar() const { return MenuBar_; }
    const TMenuItemNode& Root() const { return Root_; }
    const std::vector<TSpeedBar>& SpeedBars() const { return Bars_; }
    const std::vector<TSpeedBarMenuEntry>& SpeedBarMenu() const { return Menu_; }
    // The item of that caption (the search from the end of the menu); nullptr when none.
    const TMenuItemNode* FindMenuItem(const std::string& caption) const;

    // A click on an item without sub-items runs its code with the item as the current one. A
    // top-level item is a button of the menu bar, whose code runs without a current item.
    void ClickItem(const TMenuItemNode& item);
    // The item's shortcut pressed: its code runs with the item as the current one, also for a
    // top-level item or one with sub-items.
    void PressShortCut(const TMenuItemNode& item);
    // A speed-bar button's code runs without a current item.
    void ClickButton(int barIndex, int button);
    // An entry of the speed-bar menu toggles the visibility of its bar.
    void ClickSpeedBarMenuEntry(int entry);
    // Called after every change of the menus or the speed bars.
    void SetChangeListener(std::function<void()> listener) { Changed_ = std::move(listener); }

private:
    TMenuItemNode* Find(TMenuItemNode& root, const std::string& caption);
    int IndexOf(int number) const;
    int Ensure(int number);
    void RebuildSpeedBarMenu();
    void RefreshSpeedBarMenuStates();
    void NotifyChanged();
    // Runs Code with Current as the current item while it runs; nothing for empty code.
    void RunCode(std::string code, const TMenuItemNode* current);
    bool Contains(const TMenuItemNode& root, const TMenuItemNode* item) const;

    TCodeRunner Runner_;
    TImageCheck ImageCheck_;
    std::function<void()> Changed_;
    bool MenuBar_ = false;
    TMenuItemNode Root_;
    TMenuItemNode* CurrentItem_ = nullptr;
    std::vector<TSpeedBar> Bars_; // sorted by Number
    std::vector<TSpeedBarMenuEntry> Menu_;
};

} // namespace kq
