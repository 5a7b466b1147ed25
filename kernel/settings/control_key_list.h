#pragma once
// The keys a modeller may bind to the 3D view's actions, as the key-binding lists show them: a
// text and its Windows virtual-key code, "<none>" (0) first.

#include <cstdint>
#include <string>
#include <vector>

namespace kq {

struct TControlKeyEntry {
    std::string Text;
    std::int32_t Code = 0;
};

const std::vector<TControlKeyEntry>& ControlKeyList();

// The index of the first entry with Code; 0 ("<none>") for a code that no entry has.
int ControlKeyIndex(std::int32_t code);

} // namespace kq
