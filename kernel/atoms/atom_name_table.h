#pragma once
// Names of the standard library atoms in models of earlier versions: such a model names a library
// atom by its library code followed by further text, and loading it with conversion looks up the
// current name instead.

#include <string>
#include <string_view>

namespace kq {

// The current library name for a name that begins with a known library code (letter case ignored);
// any other name unchanged.
std::string OldAtomNameToCurrent(std::string_view name);

// False for a name that OldAtomNameToCurrent certainly leaves unchanged; a quick test without a
// search of the table: every library code begins with "T" (the table checks this when it compiles).
inline bool MayBeOldAtomName(std::string_view name) {
    return !name.empty() && (name.front() == 'T' || name.front() == 't');
}

} // namespace kq
