#pragma once
// What the text reader and the binary reader share when they keep statement trees to run again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/script/interpreter.h"
#include "kernel/settings/preferences.h"

namespace kq {

// What a statement's tree depends on besides its text: no name changed its meaning (NameEdits, the
// variables), the debug state and the nesting limit are as they were, and the function table is of
// the same edition (its calls still have the table's routines). A kept tree serves while the stamp
// it was made under stays.
struct TTreeStamp {
    std::uint64_t NameEdits = 0;
    std::size_t VariableCount = 0;
    const TScriptVariable* LastVariable = nullptr;
    std::uint8_t DebugState = 0;
    std::int32_t ScriptNesting = 0;
    std::uint64_t FunctionEdition = 0;
    bool operator==(const TTreeStamp&) const = default;
};

inline TTreeStamp TreeStampOf(const TInterpreter& interpreter) {
    return {interpreter.NameEdits, interpreter.Variables.size(),
            interpreter.Variables.empty() ? nullptr : interpreter.Variables.back().get(), interpreter.DebugState,
            gPreferences.ScriptNesting, interpreter.FunctionTable.Edition()};
}

// True when a statement or the debugger holds on to one of Nodes: its tree may then not be kept.
inline bool AnyNodeHeld(const std::vector<TScriptNode*>& nodes) {
    return std::ranges::any_of(nodes, [](const TScriptNode* node) { return (node->Flags & kNodeHoldFlags) != 0; });
}

} // namespace kq
