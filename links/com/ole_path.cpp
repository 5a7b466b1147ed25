/*
 * Turns the text of a member path into a list of calls by cutting it at dots and parentheses, then
 * reading each argument as a text, object, number or variable. Splitting respects nested
 * parentheses and bracketed texts, so separators inside them do not count. Objects are looked up
 * during parsing, whereas number and text variables are passed on as pointers, which must stay
 * valid until the calls are done. Unreadable input raises EOlePathError with the argument or the
 * whole path as its text.
 */
#include "links/com/ole_path.h"

#include <cstddef>

#include "kernel/base/general_routines.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"

namespace kq::links {

namespace {

// Removes spaces only; tabs and line ends stay part of the text.
std::string Trimmed(const std::string& text) {
    return TrimChars(text, " ");
}

// The position after the bracketed text that starts at Start ("[" ... "]", nested, "\" protecting
// the next character); npos when the text ends first.
std::size_t SkipBracketed(const std::string& path, std::size_t start) {
    // Start has to be at a "[", which raises the depth to 1. For "[a[b]c]" the first "]" lowers it
    // from 2 to 1 and the last, at index 6, to 0, so the result is 7.
    int depth = 0;
    for (std::size_t i = start; i < path.size(); ++i) {
        if (path[i] == '\\') {
            ++i;
        } else if (path[i] == '[') {
            ++depth;
        } else if (path[i] == ']' && --depth == 0) {
            return i + 1;
        }
    }
    return std::string::npos;
}

// Splits the argument list whose "(" is at Open; Next receives the position after its ")".
std::vector<std::string> SplitArguments(const std::string& path, std::size_t open, std::size_t& next) {
    std::vector<std::string> arguments;
    std::size_t start = open + 1;
    int depth = 0;
    for (std::size_t i = open + 1; i < path.size();) {
        const char c = path[i];
        if (c == '[') {
            // Jumps over the whole text, so a comma or parenthesis within brackets splits nothing.
            i = SkipBracketed(path, i);
            if (i == std::string::npos) break;
            continue;
        }
        if (c == '(') ++depth;
        // The depth is compared before it is lowered: at 0 this is the list's own ")", above 0 it
        // closes an inner "(".
        if (c == ')' && depth-- == 0) {
            arguments.push_back(path.substr(start, i - start));
            next = i + 1;
            return arguments;
        }
        if (c == ',' && depth == 0) {
            arguments.push_back(path.substr(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    throw EOlePathError(path);
}

// The characters between the first and the last of Text: "\n" becomes CR LF, a backslash before any
// other character is dropped.
std::string BracketedText(const std::string& text) {
    std::string result;
    // For a single character the end equals the start index 1, so the loop does not run and the
    // result is empty.
    const std::size_t end = text.size() > 1 ? text.size() - 1 : 1;
    for (std::size_t i = 1; i < end; ++i) {
        // A backslash directly before the closing bracket has nothing left to protect and is kept
        // as a character.
        if (text[i] == '\\' && i + 1 < end) {
            ++i;
            if (text[i] == 'n') {
                result += "\r\n";
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

TOleArgument ObjectArgument(PInterfaceObject object) {
    TOleArgument argument;
    argument.Kind = TOleArgumentKind::Object;
    argument.Object = std::move(object);
    return argument;
}

// "Ole(" Inner ")": an object number, or a number or object variable.
TOleArgument NamedObject(const std::string& text, const std::string& inner, TOlePathScope& scope) {
    long double number = 0;
    // A number is tried before a variable name. Errors carry Text, the argument as written, not
    // just the part in parentheses.
    if (ReadNumber(inner, number)) {
        if (PInterfaceObject object = scope.ObjectByNumber(number)) return ObjectArgument(std::move(object));
        throw EOlePathError(text);
    }
    if (inner.empty() || inner.front() == '[') throw EOlePathError(text);
    const TScriptVariable* variable = scope.FindVariable(inner);
    if (variable == nullptr) throw EOlePathError(text);
    PInterfaceObject object;
    // A number variable stands for the object with that number: if it holds 7, object 7 is meant.
    if (variable->Kind == TVariableKind::Number) object = scope.ObjectByNumber(variable->Number);
    if (variable->Kind == TVariableKind::InterfaceObject) object = variable->Object;
    if (!object) throw EOlePathError(text);
    return ObjectArgument(std::move(object));
}

TOleArgument VariableArgument(const std::string& text, TOlePathScope& scope) {
    // The name is looked up first with its spaces, then trimmed, so a variable whose name begins
    // or ends with a space can still be found.
    TScriptVariable* variable = scope.FindVariable(text);
    if (variable == nullptr) variable = scope.FindVariable(Trimmed(text));
    if (variable == nullptr) throw EOlePathError(text);
    TOleArgument argument;
    argument.Variable = variable;
    switch (variable->Kind) {
    case TVariableKind::Number:
        argument.Kind = TOleArgumentKind::NumberVariable;
        return argument;
    case TVariableKind::Text:
        argument.Kind = TOleArgumentKind::TextVariable;
        return argument;
    case TVariableKind::InterfaceObject:
        // The object is taken from the variable now and Variable stays nil in the result, unlike
        // for numbers and texts. An empty object variable raises the error below.
        if (variable->Object) return ObjectArgument(variable->Object);
        break;
    default:
        break;
    }
    throw EOlePathError(text);
}

} // namespace

// The order decides the meaning: "[12]" is a text and "12" a number, and "Ole" is the current
// object even if a variable has that name. What fits nothing else must be a variable.
TOleArgument ParseOleArgument(const std::string& text, TOlePathScope& scope) {
    const std::string trimmed = Trimmed(text);
    TOleArgument argument;
    if (trimmed.empty()) return argument;
    if (trimmed.front() == '[') {
        argument.Kind = TOleArgumentKind::Text;
        argument.Text = BracketedText(trimmed);
        return argument;
    }
    if (SameTextAscii(trimmed, "Ole")) return ObjectArgument(scope.CurrentObject());
    // The shortest form is "Ole()", 5 characters. In "Ole( 7 )", 8 characters, the 3 from index 4
    // are " 7 ", trimmed to "7".
    if (trimmed.size() >= 5 && SameTextAscii(trimmed.substr(0, 4), "Ole(") && trimmed.back() == ')')
        return NamedObject(text, Trimmed(trimmed.substr(4, trimmed.size() - 5)), scope);
    long double number = 0;
    if (ReadNumber(trimmed, number)) {
        argument.Kind = TOleArgumentKind::Number;
        argument.Number = static_cast<double>(number);
        return argument;
    }
    return VariableArgument(text, scope);
}

// "Items.Item(1).Name" gives three calls, the second with one argument; an empty path gives none.
// Dots inside an argument list, as in "Item(1.5)", end no name, because the list is consumed
// before the next search.
std::vector<TOleMemberCall> ParseOlePath(const std::string& path, TOlePathScope& scope) {
    std::vector<TOleMemberCall> calls;
    std::size_t i = 0;
    while (i < path.size()) {
        TOleMemberCall call;
        const std::size_t end = path.find_first_of("(.", i);
        call.Name = path.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? path.size() : end;
        if (i < path.size() && path[i] == '(') {
            // Open is passed by value and Next by reference, so the same i serves both: it moves
            // from the "(" to just past the matching ")" before the first argument is read.
            for (const std::string& text : SplitArguments(path, i, i))
                call.Arguments.push_back(ParseOleArgument(text, scope));
        }
        if (i < path.size() && path[i] == '.') ++i;
        calls.push_back(std::move(call));
    }
    return calls;
}

} // namespace kq::links
