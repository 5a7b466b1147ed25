#pragma once
// The forms that the session bus accepts for the texts of a message. libdbus ends the whole process
// when a message is built with a malformed name, path or string, so every text that comes from a
// script, a model file, a form or a peer's description is checked here before it reaches the bus.

#include <stdexcept>
#include <string>
#include <string_view>

#include <QString>

namespace kq::links {

// A call that the bus or the object refused, or that was never sent, with the text it gave.
class EDBusCallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A well-known name ("org.example.Sheet": two or more elements of letters, digits, "_" and "-", none
// starting with a digit) or a unique name (":1.42"); at most 255 characters.
bool IsBusName(std::string_view name);
// "/" or "/" followed by elements of letters, digits and "_", separated by single "/".
bool IsObjectPath(std::string_view path);
// Two or more elements of letters, digits and "_", none starting with a digit; at most 255 characters.
bool IsInterfaceName(std::string_view name);
// One element of letters, digits and "_", not starting with a digit; at most 255 characters.
bool IsMemberName(std::string_view name);
// Well-formed UTF-8 without a NUL character.
bool IsBusText(std::string_view text);

// Text as a string of the bus; raises EDBusCallError when it is no IsBusText.
QString BusText(const std::string& text);

// Raises EDBusCallError naming the first of the four that the bus would refuse.
void CheckBusCall(const std::string& service, const std::string& path, const std::string& interfaceName,
                  const std::string& member);

} // namespace kq::links
