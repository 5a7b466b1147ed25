#pragma once
// The member path of a late-bound call ("Items.Item(1).Name", "Range([A1])") parsed into the
// list of member calls it makes, each with its arguments as values.

#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/script/script_variable.h"

namespace kq::links {

enum class TOleArgumentKind {
    Missing,       // left out: the object takes its default
    Number,        // a number written in the path
    Text,          // a bracketed text
    Object,        // the current object or Ole(...)
    NumberVariable, // a number variable, written back after the call
    TextVariable,  // a text variable, written back after the call
};

struct TOleArgument {
    TOleArgumentKind Kind = TOleArgumentKind::Missing;
    double Number = 0;
    std::string Text;
    PInterfaceObject Object;
    TScriptVariable* Variable = nullptr; // the two variable kinds
};

struct TOleMemberCall {
    std::string Name;
    std::vector<TOleArgument> Arguments; // in the order written
};

// A path or an argument that cannot be read; What() is the text that language message 8101 shows.
class EOlePathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the parser asks about the script: its variables and the objects behind numbers.
class TOlePathScope {
public:
    virtual ~TOlePathScope() = default;
    virtual TScriptVariable* FindVariable(const std::string& name) = 0;
    virtual PInterfaceObject CurrentObject() = 0;
    virtual PInterfaceObject ObjectByNumber(long double number) = 0; // none for a number of no live object
};

// The member calls of Path in order; raises EOlePathError.
std::vector<TOleMemberCall> ParseOlePath(const std::string& path, TOlePathScope& scope);

// One argument text of a path as a value; raises EOlePathError.
TOleArgument ParseOleArgument(const std::string& text, TOlePathScope& scope);

} // namespace kq::links
