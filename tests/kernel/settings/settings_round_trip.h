#pragma once
// Test support shared by the settings tests of the core and of the platform store: a store that
// records what is written to it, and a changed copy of every stored value of the settings.

#include <charconv>
#include <map>
#include <string>
#include <utility>

#include "kernel/services/headless_settings_services.h"

namespace kq::testing {

using TStoredValues = std::map<std::pair<std::string, std::string>, std::string>;

// Keeps every value written, keyed by subkey and name as written.
class TRecordingSettings : public HeadlessSettingsServices {
public:
    void WriteValue(const std::string& subkey, const std::string& name, const std::string& text) override {
        Written[{subkey, name}] = text;
        HeadlessSettingsServices::WriteValue(subkey, name, text);
    }
    TStoredValues Written;
};

// Another valid value of the same type: booleans flipped, whole numbers plus one, other numbers
// plus a half, texts with "x" appended.
inline std::string ChangedValue(const std::string& text) {
    if (text == "true") return "false";
    if (text == "false") return "true";
    long long whole = 0;
    auto [wholeEnd, wholeError] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (wholeError == std::errc() && wholeEnd == text.data() + text.size()) return std::to_string(whole + 1);
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size()) {
        char buffer[32];
        auto [out, outError] = std::to_chars(buffer, buffer + sizeof buffer, number + 0.5);
        return std::string(buffer, out);
    }
    return text + "x";
}

// Every value changed, except the name of the current scheme, which keys the stored scheme.
inline TStoredValues ChangedValues(const TStoredValues& values) {
    TStoredValues changed;
    for (const auto& [key, text] : values) {
        changed[key] = key.second == "Current Scheme" ? text : ChangedValue(text);
    }
    return changed;
}

} // namespace kq::testing
