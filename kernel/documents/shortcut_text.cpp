/*
 * Reads a shortcut by taking modifier prefixes off the front of the text until none fits, then
 * looking up the whole remainder as one key. The lookup tries a single letter or digit first, then
 * the name table, then the function keys. A remainder that none of these accepts gives no
 * shortcut, whatever modifiers were read before it.
 */
#include "kernel/documents/shortcut_text.h"

#include <cctype>
#include <string>

namespace kq {

namespace {

struct TKeyName {
    const char* Name;
    std::uint16_t Key;
};

constexpr TKeyName kKeyNames[] = {
    {"BkSp", 0x08}, {"Tab", 0x09},   {"Esc", 0x1B},  {"Enter", 0x0D}, {"Space", 0x20},
    {"PgUp", 0x21}, {"PgDn", 0x22},  {"End", 0x23},  {"Home", 0x24},  {"Left", 0x25},
    {"Up", 0x26},   {"Right", 0x27}, {"Down", 0x28}, {"Ins", 0x2D},   {"Del", 0x2E},
    // The keyboard's own names of the other keys (a US keyboard).
    {"Pause", 0x13}, {"Caps Lock", 0x14}, {"Num Lock", 0x90}, {"Scroll Lock", 0x91},
    {"Num *", 0x6A}, {"Num +", 0x6B},     {"Num -", 0x6D},    {"Num Del", 0x6E},    {"Num /", 0x6F},
    {";", 0xBA},     {"=", 0xBB},         {",", 0xBC},        {"-", 0xBD},          {".", 0xBE},
    {"/", 0xBF},     {"[", 0xDB},         {"\\", 0xDC},       {"]", 0xDD},          {"'", 0xDE},
};

// Function keys are numbered in sequence from here: F12 is 0x70 + 11 = 0x7B.
constexpr std::uint16_t kF1 = 0x70;
constexpr int kFunctionKeyCount = 24;

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Shortens the view only on a match, so a failed try leaves the text whole for the next prefix.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (text.size() < prefix.size() || !EqualIgnoringCase(text.substr(0, prefix.size()), prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

std::optional<std::uint16_t> FunctionKey(std::string_view name) {
    if (name.size() < 2 || name.size() > 3 || std::toupper(static_cast<unsigned char>(name[0])) != 'F')
        return std::nullopt;
    int number = 0;
    for (char c : name.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        number = number * 10 + (c - '0');
    }
    // A leading zero is refused, so "F01" is not taken for F1; "F25" is out of range.
    if (name[1] == '0' || number < 1 || number > kFunctionKeyCount) return std::nullopt;
    return static_cast<std::uint16_t>(kF1 + number - 1);
}

std::optional<std::uint16_t> KeyOfName(std::string_view name) {
    if (name.size() == 1) {
        // The character functions are undefined for negative values, hence the unsigned char.
        // Letters use their upper-case code as key number, so "s" gives 0x53.
        const auto c = static_cast<unsigned char>(name[0]);
        if (std::isalpha(c) || std::isdigit(c)) return static_cast<std::uint16_t>(std::toupper(c));
    }
    for (const TKeyName& key : kKeyNames)
        if (EqualIgnoringCase(name, key.Name)) return key.Key;
    return FunctionKey(name);
}

} // namespace

std::optional<TShortCut> TextToShortCut(std::string_view text) {
    TShortCut shortCut;
    // Prefixes may come in any order and repeat. "Ctrl+Shift+F12" sets two flags and leaves "F12";
    // "Ctrl+" alone leaves an empty name, which matches no key.
    for (;;) {
        if (TakePrefix(text, "Shift+"))
            shortCut.Shift = true;
        else if (TakePrefix(text, "Ctrl+") || TakePrefix(text, "^"))
            shortCut.Ctrl = true;
        else if (TakePrefix(text, "Alt+"))
            shortCut.Alt = true;
        else
            break;
    }
    const std::optional<std::uint16_t> key = KeyOfName(text);
    if (!key) return std::nullopt;
    shortCut.Key = *key;
    return shortCut;
}

} // namespace kq
