#include "links/com/bus_names.h"

#include <cstddef>
#include <cstdint>


namespace kq::links {

namespace {

constexpr std::size_t kMaxNameLength = 255;

bool IsLetterOrUnderscore(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One element of a dotted name or a path: not empty, of letters, digits, "_" (and "-" when
// HyphenAllowed), and starting with a digit only when LeadingDigit allows it.
bool IsElement(std::string_view element, bool hyphenAllowed, bool leadingDigit) {
    if (element.empty() || (!leadingDigit && IsDigit(element.front()))) return false;
    for (const char c : element)
        if (!IsLetterOrUnderscore(c) && !IsDigit(c) && !(hyphenAllowed && c == '-')) return false;
    return true;
}

// Two or more elements separated by "." with at most 255 characters in all.
bool IsDottedName(std::string_view name, bool hyphenAllowed, bool leadingDigit) {
    if (name.size() > kMaxNameLength) return false;
    int elements = 0;
    for (std::size_t start = 0;; ++elements) {
        const std::size_t dot = name.find('.', start);
        if (!IsElement(name.substr(start, dot - start), hyphenAllowed, leadingDigit)) return false;
        if (dot == std::string_view::npos) return elements >= 1;
        start = dot + 1;
    }
}

// The length of the UTF-8 sequence that starts with Lead and the least code point it may encode;
// 0 for a byte that starts none.
int SequenceLength(unsigned char lead, std::uint32_t& least) {
    if (lead < 0x80) return least = 0, 1;
    if (lead >= 0xC2 && lead <= 0xDF) return least = 0x80, 2;
    if (lead >= 0xE0 && lead <= 0xEF) return least = 0x800, 3;
    if (lead >= 0xF0 && lead <= 0xF4) return least = 0x10000, 4;
    return 0;
}

// The message for a text the bus would refuse; the text itself is named only when it is a short UTF-8
// text, so that the message stays readable.
std::string Refusal(const std::string& text, const char* reason) {
    const bool nameable = text.size() <= 80 && IsBusText(text);
    return (nameable ? "\"" + text + "\"" : std::string("The text")) + " " + reason;
}

} // namespace

bool IsBusName(std::string_view name) {
    if (!name.empty() && name.front() == ':') return IsDottedName(name.substr(1), true, true) && name.size() <= kMaxNameLength;
    return IsDottedName(name, true, false);
}

bool IsObjectPath(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    if (path.size() == 1) return true;
    for (std::size_t start = 1;;) {
        const std::size_t slash = path.find('/', start);
        if (!IsElement(path.substr(start, slash - start), false, true)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool IsInterfaceName(std::string_view name) {
    return IsDottedName(name, false, false);
}

bool IsMemberName(std::string_view name) {
    return name.size() <= kMaxNameLength && IsElement(name, false, false);
}

bool IsBusText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t least = 0;
        const int length = SequenceLength(static_cast<unsigned char>(text[i]), least);
        if (length == 0 || text[i] == '\0' || i + length > text.size()) return false;
        std::uint32_t code = length == 1 ? text[i] : static_cast<unsigned char>(text[i]) & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, the surrogate halves and code points beyond Unicode are not UTF-8.
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

QString BusText(const std::string& text) {
    if (!IsBusText(text)) throw EDBusCallError("A text for the session bus must be UTF-8 without a NUL character");
    return QString::fromStdString(text);
}

void CheckBusCall(const std::string& service, const std::string& path, const std::string& interfaceName,
                  const std::string& member) {
    if (!IsBusName(service)) throw EDBusCallError(Refusal(service, "is not a name of the session bus"));
    if (!IsObjectPath(path)) throw EDBusCallError(Refusal(path, "is not an object path of the session bus"));
    if (!IsInterfaceName(interfaceName))
        throw EDBusCallError(Refusal(interfaceName, "is not an interface name of the session bus"));
    if (!IsMemberName(member)) throw EDBusCallError(Refusal(member, "is not a member name of the session bus"));
}

} // namespace kq::links
