/*
 * Turns typed settings into text and back on top of the store's ReadValue and WriteValue. A typed
 * read fetches the text through ReadTyped, which runs the parser for the type and reports the
 * outcome as a status; a typed write formats the value and passes the text on. ReadPassword
 * bridges the plain values and the secret ones.
 */
#include "kernel/services/settings_services.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kq {

namespace {

// from_chars takes no leading '+', so one is skipped here, and "+-5" is refused because the rest
// would parse as -5. The whole text must be used up: "12x", " 12", an empty text and a number
// outside the range of T all fail.
template <class T> bool ParseWhole(const std::string& text, T& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last;
}

// from_chars also accepts "inf" and "nan", which are refused here.
bool ParseNumber(const std::string& text, double& value) {
    return ParseWhole(text, value) && std::isfinite(value);
}

bool ParseBoolean(const std::string& text, bool& value) {
    if (text == "true" || text == "1") {
        value = true;
    } else if (text == "false" || text == "0") {
        value = false;
    } else {
        return false;
    }
    return true;
}

template <class T, class Parse>
TSettingValue<T> ReadTyped(SettingsServices& store, const std::string& subkey, const std::string& name,
                           Parse parse) {
    TSettingValue<T> result;
    std::optional<std::string> text = store.ReadValue(subkey, name);
    if (!text) return result;
    if (parse(*text, result.Value)) {
        result.Status = TSettingStatus::Found;
    } else {
        // A failed parse can leave a partial result, such as 12 for "12x", so Value is reset.
        result = {TSettingStatus::Damaged, T{}, *text};
    }
    return result;
}

} // namespace

// For "\3D\Controls" the separator at 0 ends an empty level, which is skipped; positions 1 to 3
// give "3D", 4 to 12 give "Controls", and start 13 ends the loop.
std::vector<std::string> SubkeyLevels(const std::string& subkey) {
    std::vector<std::string> levels;
    std::string::size_type start = 0;
    while (start <= subkey.size()) {
        std::string::size_type end = subkey.find('\\', start);
        if (end == std::string::npos) end = subkey.size();
        if (end > start) levels.push_back(subkey.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

std::string IntegerSettingText(std::int32_t value) {
    return std::to_string(value);
}

// Without a precision, to_chars writes the shortest text that reads back as the same double, with
// '.' in any locale.
std::string NumberSettingText(double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : "0";
}

std::string BooleanSettingText(bool value) {
    return value ? "true" : "false";
}

// The parser accepts any text, so the status is Missing or Found, never Damaged.
TSettingValue<std::string> SettingsServices::ReadText(const std::string& subkey, const std::string& name) {
    return ReadTyped<std::string>(*this, subkey, name, [](const std::string& text, std::string& value) {
        value = text;
        return true;
    });
}

TSettingValue<std::int32_t> SettingsServices::ReadInteger(const std::string& subkey,
                                                          const std::string& name) {
    return ReadTyped<std::int32_t>(*this, subkey, name, ParseWhole<std::int32_t>);
}

TSettingValue<double> SettingsServices::ReadNumber(const std::string& subkey, const std::string& name) {
    return ReadTyped<double>(*this, subkey, name, ParseNumber);
}

TSettingValue<bool> SettingsServices::ReadBoolean(const std::string& subkey, const std::string& name) {
    return ReadTyped<bool>(*this, subkey, name, ParseBoolean);
}

void SettingsServices::WriteText(const std::string& subkey, const std::string& name,
                                 const std::string& value) {
    WriteValue(subkey, name, value);
}

void SettingsServices::WriteInteger(const std::string& subkey, const std::string& name, std::int32_t value) {
    WriteValue(subkey, name, IntegerSettingText(value));
}

void SettingsServices::WriteNumber(const std::string& subkey, const std::string& name, double value) {
    WriteValue(subkey, name, NumberSettingText(value));
}

void SettingsServices::WriteBoolean(const std::string& subkey, const std::string& name, bool value) {
    WriteValue(subkey, name, BooleanSettingText(value));
}

std::string SettingsServices::ReadPassword(const std::string& subkey, const std::string& name) {
    if (std::optional<std::string> secret = ReadSecret(subkey, name)) return *secret;
    const std::optional<std::string> plain = ReadValue(subkey, name);
    if (!plain) return "";
    // The plain value is deleted only once the secret outlasts the session; otherwise it stays, or
    // the password would be gone at the next start.
    if (WriteSecret(subkey, name, *plain)) {
        DeleteValue(subkey, name);
        Sync();
    }
    return *plain;
}

} // namespace kq
