#pragma once
// A named script value: created by Dim and by the named constants. The compiler finds variables by
// their exact (case-sensitive) names.

#include <cstdint>
#include <string>

namespace kq {

enum class TVariableKind : std::uint8_t {
    Number = 0,
    Text = 1,
    AtomReference = 2,
    InterfaceObject = 3,
    NamedConstant = 4, // a number that script code cannot change
};

struct TScriptVariable {
    std::string Name;
    TVariableKind Kind = TVariableKind::Number;
    long double Number = 0; // kinds Number and NamedConstant
    std::string Text;       // kind Text
};

} // namespace kq
