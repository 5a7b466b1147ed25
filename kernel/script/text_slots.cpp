#include "kernel/script/text_slots.h"

#include <cstdlib>

namespace kq {

namespace {

const std::string kSlotMarker = "kqTextSlot8c41e5_";

} // namespace

std::string TextSlot(int index) { return "[" + kSlotMarker + std::to_string(index) + "]"; }

void FillTextSlots(TScriptNode* tree, const std::vector<std::string>& values) {
    if (tree == nullptr) return;
    if ((tree->Flags & kNodeText) != 0 && tree->Text.rfind(kSlotMarker, 0) == 0) {
        const std::size_t slot = std::strtoul(tree->Text.c_str() + kSlotMarker.size(), nullptr, 10);
        if (slot < values.size()) tree->Text = values[slot];
    }
    for (TScriptNode* param : tree->Params) FillTextSlots(param, values);
}

} // namespace kq
