/*
 * Keeps outside texts out of a built script until it is compiled. The caller places TextSlot's
 * constants in the script. ExecuteWithTextSlots then gives the interpreter a callback that runs
 * FillTextSlots on the compiled tree, with SourceSlotTexts pointing at the same values.
 * ShowTextSlots makes the exchange on plain text.
 */
#include "kernel/script/text_slots.h"

#include <cstdlib>

#include "kernel/base/restore_on_exit.h"
#include "kernel/script/interpreter.h"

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
    // A node's own text is exchanged once and not looked at again, so a value that itself begins
    // with the marker stays as given.
    for (TScriptNode* param : tree->Params) FillTextSlots(param, values);
}

std::string ShowTextSlots(std::string_view text, const std::vector<std::string>& values) {
    std::string shown;
    std::size_t from = 0;
    for (std::size_t at = text.find(kSlotMarker); at != std::string_view::npos; at = text.find(kSlotMarker, from)) {
        char* end = nullptr;
        const std::string digits(text.substr(at + kSlotMarker.size(), 20));
        const std::size_t slot = std::strtoul(digits.c_str(), &end, 10);
        const std::size_t after = at + kSlotMarker.size() + static_cast<std::size_t>(end - digits.c_str());
        shown.append(text.substr(from, at - from));
        // The search matches the marker without its bracket, so the brackets around it are copied
        // and enclose the value. A marker without digits, or with a number past the values, is
        // copied unchanged.
        shown.append(slot < values.size() && end != digits.c_str() ? values[slot] : text.substr(at, after - at));
        from = after;
    }
    return shown.append(text.substr(from));
}

long double ExecuteWithTextSlots(const std::string& script, std::string& resultText,
                                 const std::vector<std::string>& values) {
    TRestoreOnExit<const std::vector<std::string>*> shown(gInterpreter->SourceSlotTexts, &values);
    return gInterpreter->ExecuteText(script, resultText, [&values](PScriptNode tree) { FillTextSlots(tree, values); });
}

} // namespace kq
