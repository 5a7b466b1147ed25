#pragma once
// Shortcut texts of menu items ("Ctrl+S", "^Q", "Shift+F12", "Alt+BkSp") parsed into a key and its
// modifiers. Keys are Windows virtual-key numbers, the numbers that settings and files store.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kq {

struct TShortCut {
    std::uint16_t Key = 0;
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool operator==(const TShortCut&) const = default;
};

// Any number of the prefixes "Shift+", "Ctrl+" (or "^") and "Alt+", then exactly one key: a letter, a
// digit, F1 .. F24, one of the key names (BkSp, Tab, Esc, Enter, Space, PgUp, PgDn, End, Home, Left,
// Up, Right, Down, Ins, Del) or the keyboard's own name of another key ("Num +", "Pause", "-", ...);
// case is ignored. Any other text gives no shortcut.
std::optional<TShortCut> TextToShortCut(std::string_view text);

} // namespace kq
