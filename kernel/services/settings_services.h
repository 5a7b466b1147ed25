#pragma once
// The user's settings store. Values live under subkeys, paths whose levels are separated by "\"
// ("\3D\Controls"; leading and doubled separators are ignored), and are named by any text, "/" and
// "\" included. Every value is kept as text; the typed reads and writes below fix its text form
// (integers in decimal, numbers in their shortest round-trip form with ".", booleans "true" and
// "false"). Secrets (passwords) are kept apart and never stored as plain values.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kq {

enum class TSettingStatus { Missing, Found, Damaged };

// The result of a typed read: Value is meaningful only when Status is Found; Stored holds the
// text found when it is Damaged (not of the type asked for).
template <class T> struct TSettingValue {
    TSettingStatus Status = TSettingStatus::Missing;
    T Value{};
    std::string Stored;
};

class SettingsServices {
public:
    virtual ~SettingsServices() = default;

    virtual std::optional<std::string> ReadValue(const std::string& subkey, const std::string& name) = 0;
    virtual void WriteValue(const std::string& subkey, const std::string& name, const std::string& text) = 0;
    // The names of the values directly below Subkey, in name order.
    virtual std::vector<std::string> ValueNames(const std::string& subkey) = 0;
    // The names of the subkeys directly below Subkey, in name order.
    virtual std::vector<std::string> SubkeyNames(const std::string& subkey) = 0;
    virtual void DeleteValue(const std::string& subkey, const std::string& name) = 0;

    virtual std::optional<std::string> ReadSecret(const std::string& subkey, const std::string& name) = 0;
    // Keeps Secret (an empty one is forgotten). True when it outlasts this session; false when only
    // this session keeps it (no secret store runs).
    virtual bool WriteSecret(const std::string& subkey, const std::string& name, const std::string& secret) = 0;

    // Writes pending changes to lasting storage; false when that failed.
    virtual bool Sync() = 0;
    // Where the settings are kept, for messages that send the user there; empty when in memory only.
    virtual std::string Location() const { return {}; }

    // The secret Name, or else a value Name written in the clear (by hand, or by an older version),
    // which then moves into the secret store where the store keeps it beyond this session; empty
    // when there is neither.
    std::string ReadPassword(const std::string& subkey, const std::string& name);

    TSettingValue<std::string> ReadText(const std::string& subkey, const std::string& name);
    TSettingValue<std::int32_t> ReadInteger(const std::string& subkey, const std::string& name);
    TSettingValue<double> ReadNumber(const std::string& subkey, const std::string& name);
    TSettingValue<bool> ReadBoolean(const std::string& subkey, const std::string& name);
    void WriteText(const std::string& subkey, const std::string& name, const std::string& value);
    void WriteInteger(const std::string& subkey, const std::string& name, std::int32_t value);
    void WriteNumber(const std::string& subkey, const std::string& name, double value);
    void WriteBoolean(const std::string& subkey, const std::string& name, bool value);
};

// The levels of Subkey, without empty ones: "\3D\Controls" gives "3D", "Controls".
std::vector<std::string> SubkeyLevels(const std::string& subkey);

// The text forms of the typed values.
std::string IntegerSettingText(std::int32_t value);
std::string NumberSettingText(double value);
std::string BooleanSettingText(bool value);

} // namespace kq
