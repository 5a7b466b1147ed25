// The checks of texts bound for the session bus against libdbus's own: a text that a check lets
// through must be one that libdbus accepts, for libdbus ends the process on any other. The input is
// taken whole as each kind of text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <dbus/dbus.h>

#include "links/com/bus_names.h"

namespace {

// libdbus reads C strings: a text with a NUL inside must never pass a check.
bool LibDBusAccepts(dbus_bool_t (*validate)(const char*, DBusError*), const std::string& text) {
    return text.find('\0') == std::string::npos && validate(text.c_str(), nullptr);
}

void Agree(bool ours, dbus_bool_t (*validate)(const char*, DBusError*), const std::string& text) {
    if (ours && !LibDBusAccepts(validate, text)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kq::links;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Agree(IsBusName(text), dbus_validate_bus_name, text);
    Agree(IsObjectPath(text), dbus_validate_path, text);
    Agree(IsInterfaceName(text), dbus_validate_interface, text);
    Agree(IsMemberName(text), dbus_validate_member, text);
    Agree(IsBusText(text), dbus_validate_utf8, text);
    try {
        CheckBusCall(text, text, text, text);
    } catch (const EDBusCallError&) {
    }
    return 0;
}
