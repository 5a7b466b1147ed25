#pragma once
// The automation object TKQApp: five operations that other programs call to create, open, extend and
// save models and to run any script text. Each runs a fixed script text as command code through the
// one interpreter, so every client acts on the same model and library tree. The object keeps no state.
//
// The model operations run the program's model commands (models.app beside the program), the same
// that File > New, Open and Save run; the object runs that file itself when its functions are
// missing, so they answer alike however kq was started. An error that the program reports while a
// model operation runs makes the operation fail with that message.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace kq::links {

// Empty, an integer or a double, as the operations hand their Value back.
using TAutomationValue = std::variant<std::monostate, std::int32_t, double>;

class TKQApp {
public:
    // "tkqfnc([new model])": a new, empty model in place of the open one.
    void NewModel();
    // -1 when no file FileName exists (nothing runs), else the number result of opening it in place
    // of the open model.
    TAutomationValue OpenModel(const std::string& fileName);
    // As OpenModel, loading the atom file into the library tree.
    TAutomationValue AddAtomToLibrary(const std::string& fileName);
    // "kernelfnc([save model under same name])": fails when the model has no file name or cannot be
    // written.
    void SaveModel();
    // The number result of ScriptLine, its text result in SValue; script errors are reported by the
    // interpreter and the call still succeeds.
    TAutomationValue RunQ7Script(const std::string& scriptLine, std::string& sValue);
};

// Raised when an operation cannot run or fails: no interpreter, a file name refused because it holds
// a square bracket or a control character (which cannot stand inside a script text constant), or the
// errors the program reported meanwhile.
class EAutomation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kq::links
