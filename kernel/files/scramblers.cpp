/*
 * Hides a text by appending its key and shifting every byte, gives it back only when the key
 * reappears at the end, and decodes protected code from digit groups. These functions keep no
 * state and use the offsets passed to them. ScrambleKeys reads the offsets from the settings, so a
 * caller fetches them first and passes the same ones both ways.
 */
#include "kernel/files/scramblers.h"

#include "kernel/services/service_registry.h"
#include "kernel/services/settings_services.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kq {

namespace {

// The sum is cut to a byte, so the shift wraps and the opposite delta undoes it: 0xF0 + 0x4D gives
// 0x3D.
std::string Shifted(std::string_view text, int delta) {
    std::string out(text);
    for (char& ch : out)
        ch = static_cast<char>(static_cast<unsigned char>(ch) + delta);
    return out;
}

// A group of optional sign and digits; anything else reads as 0.
long ReadGroup(std::string_view group) {
    // from_chars takes a minus but no plus, so the plus is dropped here; "+-5" would then pass as
    // -5, hence the 0.
    if (group.starts_with('+')) {
        group.remove_prefix(1);
        if (group.starts_with('-')) return 0;
    }
    long value = 0;
    auto [end, error] = std::from_chars(group.data(), group.data() + group.size(), value);
    return error == std::errc() && end == group.data() + group.size() ? value : 0;
}

char UnprotectChar(std::string_view group, int addend, int offset) {
    // A sum below 0 has no square root; it counts as 0 so that malformed text only gives odd text.
    long double sum = std::max<long double>(ReadGroup(group) + static_cast<long double>(addend), 0);
    // With the built-in values the group "008391" sums to 20736: root 144, half 72, less 7 is 65,
    // an 'A'.
    auto half = static_cast<long long>(std::nearbyint(std::sqrt(sum))) / 2;
    return static_cast<char>(static_cast<unsigned char>((half - offset) & 0xFF));
}

} // namespace

std::string ScrambleText(std::string_view text, std::string_view key, std::uint8_t charOffset) {
    std::string joined(text);
    joined += key;
    return Shifted(joined, charOffset);
}

std::string UnscrambleText(std::string_view text, std::string_view key, std::uint8_t charOffset) {
    std::string plain = Shifted(text, -charOffset);
    // An empty key matches every text, which then comes back whole.
    if (plain.size() < key.size() || !std::string_view(plain).ends_with(key))
        return std::string(kInvalidPassword);
    plain.resize(plain.size() - key.size());
    return plain;
}

std::string UnprotectCode(std::string_view digits, int addend, int offset) {
    constexpr std::size_t kGroup = 6;
    std::string out;
    for (std::size_t pos = 0; pos + kGroup <= digits.size(); pos += kGroup)
        out += UnprotectChar(digits.substr(pos, kGroup), addend, offset);
    std::reverse(out.begin(), out.end());
    return out;
}

TScrambleKeys ScrambleKeys() {
    SettingsServices& settings = Settings();
    const std::string page = "\\Q7 Script";
    TScrambleKeys keys;
    const auto offset = settings.ReadInteger(page, "Scramble Offset");
    // Only 0 to 255 fits the byte; a setting of 300 leaves the built-in offset standing.
    if (offset.Status == TSettingStatus::Found && offset.Value >= 0 && offset.Value <= 255)
        keys.CharOffset = static_cast<std::uint8_t>(offset.Value);
    const auto addend = settings.ReadInteger(page, "Protect Addend");
    if (addend.Status == TSettingStatus::Found) keys.ProtectAddend = addend.Value;
    const auto protectOffset = settings.ReadInteger(page, "Protect Offset");
    if (protectOffset.Status == TSettingStatus::Found) keys.ProtectOffset = protectOffset.Value;
    return keys;
}

} // namespace kq
