#include "kernel/script/interpreter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "kernel/base/text_routines.h"
#include "kernel/script/break_watch.h"
#include "kernel/script/default_routines.h"

namespace kq {

int gSilentMode = 0;
bool gProgressBarForOpen = false;
TInterpreter* gInterpreter = nullptr;

// A named namespace: the index types of the interpreter, an exported class, hold these.
namespace folded_names {

// Eight bytes with their ASCII capitals made small, all at once: a byte gets 0x20 where it lies in
// "A".."Z" (its high bit clear, and its low seven bits from "A" up and not beyond "Z").
std::uint64_t FoldAsciiWord(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = kOnes * 0x80;
    const std::uint64_t low = word & ~kHighBits;
    const std::uint64_t fromA = low + kOnes * (0x80 - 'A');
    const std::uint64_t beyondZ = low + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t capitals = (fromA ^ beyondZ) & ~word & kHighBits;
    return word | (capitals >> 2);
}

// Names are hashed eight bytes at a time, their capitals folded, the length mixed in.
struct TFoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        std::uint64_t hash = 14695981039346656037ull ^ text.size();
        while (!text.empty()) {
            std::uint64_t word = 0;
            const std::size_t piece = std::min<std::size_t>(text.size(), sizeof word);
            std::memcpy(&word, text.data(), piece);
            hash = (hash ^ FoldAsciiWord(word)) * 1099511628211ull;
            hash ^= hash >> 29;
            text.remove_prefix(piece);
        }
        return hash;
    }
};

struct TFoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return SameTextAscii(a, b); }
};

} // namespace folded_names

template <class T>
using TFoldedMap = std::unordered_map<std::string, T, folded_names::TFoldedHash, folded_names::TFoldedEqual>;

struct TInterpreter::TVariableIndex {
    // Variables whose names fold alike, in definition order.
    TFoldedMap<std::vector<TScriptVariable*>> ByName;
    std::size_t LongestName = 0; // a longer text (a whole call, say) names no variable
    std::size_t Count = 0;
    const TScriptVariable* Last = nullptr;
};

struct TInterpreter::TFunctionIndex {
    // Function id by name, ASCII case ignored.
    TFoldedMap<int> IdByName;
    std::uint32_t Edits = 0;
};

// The table starts on the default routines so that no call node can ever hold an empty routine.
TInterpreter::TInterpreter() {
    ResetFunctionTable(FunctionTable);
}

TInterpreter::~TInterpreter() {
    if (gBreakWatch && gBreakWatch->Watches(BreakCounter)) gBreakWatch.reset();
    for (const auto& variable : Variables)
        FreeScriptVariableValue(*variable);
}

const TInterpreter::TVariableIndex& TInterpreter::CurrentVariableIndex() const {
    const TScriptVariable* last = Variables.empty() ? nullptr : Variables.back().get();
    if (VariableIndex_ && VariableIndex_->Count == Variables.size() && VariableIndex_->Last == last)
        return *VariableIndex_;
    VariableIndex_ = std::make_unique<TVariableIndex>();
    for (const auto& variable : Variables) {
        VariableIndex_->ByName[variable->Name].push_back(variable.get());
        VariableIndex_->LongestName = std::max(VariableIndex_->LongestName, variable->Name.size());
    }
    VariableIndex_->Count = Variables.size();
    VariableIndex_->Last = last;
    return *VariableIndex_;
}

TScriptVariable* TInterpreter::FindVariable(std::string_view name) const {
    const TVariableIndex& index = CurrentVariableIndex();
    if (name.size() > index.LongestName) return nullptr;
    const auto found = index.ByName.find(name);
    if (found == index.ByName.end()) return nullptr;
    for (TScriptVariable* variable : found->second)
        if (variable->Name == name) return variable;
    return nullptr;
}

const TInterpreter::TFunctionIndex& TInterpreter::CurrentFunctionIndex() const {
    if (FunctionIndex_ && FunctionIndex_->Edits == fSortedNamesEdits) return *FunctionIndex_;
    FunctionIndex_ = std::make_unique<TFunctionIndex>();
    for (int i = 0; i < fSortedNames.Count(); ++i)
        FunctionIndex_->IdByName.emplace(fSortedNames.Strings(i),
                                         static_cast<int>(fSortedNames.Objects(i)) + 1);
    FunctionIndex_->Edits = fSortedNamesEdits;
    return *FunctionIndex_;
}

// An index already made takes the new name as the sorted list does: a name held already keeps its id.
void TInterpreter::IndexAddedFunction(const std::string& name, int index) {
    if (FunctionIndex_ && FunctionIndex_->Edits == fSortedNamesEdits)
        FunctionIndex_->IdByName.emplace(name, index + 1);
}

int TInterpreter::FunctionId(std::string_view name) const {
    const TFunctionIndex& index = CurrentFunctionIndex();
    const auto found = index.IdByName.find(name);
    return found == index.IdByName.end() ? 0 : found->second;
}

} // namespace kq
