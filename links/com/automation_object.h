#pragma once
// The automation object TKQApp: five operations that other programs call to create, open, extend and
// save models and to run any script text. Each runs a fixed script text as command code through the
// one interpreter, so every client acts on the same model and library tree. The object keeps no state.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace kq::links {

// Empty, an integer or a double, as the operations hand their Value back.
using TAutomationValue = std::variant<std::monostate, std::int32_t, double>;

class TKQApp {
public:
    // "tkqfnc([new model])"; its result is dropped.
    void NewModel();
    // -1 when no file FileName exists (nothing runs), else the number result of the opening Do(...).
    TAutomationValue OpenModel(const std::string& fileName);
    // As OpenModel, loading the atom file into the library tree.
    TAutomationValue AddAtomToLibrary(const std::string& fileName);
    // "kernelfnc([save model under same name])"; its result is dropped.
    void SaveModel();
    // The number result of ScriptLine, its text result in SValue; both empty while the interpreter
    // has no functions registered yet (during start-up), when nothing runs.
    TAutomationValue RunQ7Script(const std::string& scriptLine, std::string& sValue);
};

// Raised when an operation cannot run: no interpreter yet, or a file name refused because it holds a
// square bracket or a control character, which cannot stand inside a script text constant.
class EAutomation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kq::links
