/*
 * Builds the key table once and answers lookups from a code to its position in it. An index means
 * nothing beyond that position, so appending order is part of the result: inserting an entry
 * shifts the index of those after it.
 */
#include "kernel/settings/control_key_list.h"

namespace kq {

namespace {

// The keys on which "{", "|", "}" and "~" lie; their own character codes 123 to 126 would
// bind them to F12 and the function keys after it.
constexpr std::int32_t kBraceLeftKey = 219, kBarKey = 220, kBraceRightKey = 221, kTildeKey = 192;

std::vector<TControlKeyEntry> MakeControlKeyList() {
    std::vector<TControlKeyEntry> keys = {
        {"<none>", 0}, {"Arrow left", 37}, {"Arrow right", 39}, {"Arrow up", 38}, {"Arrow down", 40},
    };
    // Letters and digits use their own character codes as key codes, "A" being 65 and "0" being
    // 48.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        keys.push_back({std::string(1, letter), letter});
    for (char digit = '0'; digit <= '9'; ++digit)
        keys.push_back({std::string(1, digit), digit});
    keys.insert(keys.end(), {{"SHIFT", 16}, {"CTRL", 17}, {"ALT", 18}, {"Left SHIFT", 160}, {"Left CTRL", 162},
                             {"Left ALT", 164}, {"Right SHIFT", 161}, {"Right CTRL", 163}, {"Right ALT", 165},
                             {"{", kBraceLeftKey}, {"|", kBarKey}, {"}", kBraceRightKey}, {"~", kTildeKey}});
    // The numpad digits run from 96, so n = 5 gives 101.
    for (int n = 0; n <= 9; ++n)
        keys.push_back({"Numpad " + std::to_string(n), 96 + n});
    // F1 is 112 and F12 is 123, hence the base of 111.
    for (int n = 1; n <= 12; ++n)
        keys.push_back({"F" + std::to_string(n), 111 + n});
    keys.insert(keys.end(), {{"-", 109}, {"+", 107}, {"*", 106}, {"/", 111}, {"Insert", 45}, {"Delete", 46},
                             {"Space", 32}, {"Page up", 33}, {"Page down", 34}, {"Home", 36}, {"End", 35},
                             {"Backspace", 8}, {"Space", 32}});
    return keys;
}

} // namespace

const std::vector<TControlKeyEntry>& ControlKeyList() {
    // Built on the first call only; the returned reference stays valid until the program ends.
    static const std::vector<TControlKeyEntry> keys = MakeControlKeyList();
    return keys;
}

int ControlKeyIndex(std::int32_t code) {
    const std::vector<TControlKeyEntry>& keys = ControlKeyList();
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].Code == code) return static_cast<int>(i);
    return 0;
}

} // namespace kq
