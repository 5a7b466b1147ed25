#pragma once
// A named script value: created by Dim and by the named constants. The compiler finds variables by
// their exact (case-sensitive) names.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace kq {

enum class TVariableKind : std::uint8_t {
    Number = 0,
    Text = 1,
    AtomReference = 2,
    InterfaceObject = 3,
    NamedConstant = 4, // a number that script code cannot change
};

// An automation object handed out to scripts. Scripts see it as its object number; it lives as long
// as a variable, the interpreter or the links hold it.
class TInterfaceObject {
public:
    explicit TInterfaceObject(std::int32_t number) : Number(number) {}
    virtual ~TInterfaceObject() = default;
    TInterfaceObject(const TInterfaceObject&) = delete;
    TInterfaceObject& operator=(const TInterfaceObject&) = delete;

    const std::int32_t Number;
};

using PInterfaceObject = std::shared_ptr<TInterfaceObject>;

struct TScriptVariable {
    std::string Name;
    TVariableKind Kind = TVariableKind::Number;
    double Number = 0;       // kinds Number and NamedConstant
    std::string Text;        // kind Text
    std::uint32_t Atom = 0;  // kind AtomReference: the atom's handle, 0 for none
    PInterfaceObject Object; // kind InterfaceObject
};

// Releases Variable's value: a number becomes 0, a text empty, the atom and the object none; a named
// constant keeps its value.
void FreeScriptVariableValue(TScriptVariable& variable);

// Throws the floating-point overflow (a std::overflow_error), which the guarded evaluation reports.
[[noreturn]] void ThrowNumberOverflow();

// Value as a number variable holds it: a double. A value beyond the range of a double throws the
// floating-point overflow before anything is stored, so the variable keeps what it held.
inline double StoredNumber(long double value) {
    if (std::fabs(value) > std::numeric_limits<double>::max()) [[unlikely]]
        ThrowNumberOverflow();
    return static_cast<double>(value);
}

} // namespace kq
