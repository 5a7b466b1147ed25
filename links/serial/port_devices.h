#pragma once
// Which device file a serial port number and the infrared tower name. Port N is /dev/ttyS<N-1> unless
// the settings give it a path of its own (a USB adapter, /dev/ttyUSB0, or any other); the tower is
// /dev/usb/legousbtower0 unless the settings name another device. The options dialog edits the same
// values, so both read them through these functions. Header only: the dialog's library does not link
// the links library.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "kernel/services/settings_services.h"

namespace kq::links {

inline constexpr const char* kPortDevicesKey = "\\Serial Ports";
inline constexpr const char* kTowerKey = "\\RCX";
inline constexpr const char* kTowerDeviceName = "Tower Device";
inline constexpr const char* kDefaultTowerDevice = "/dev/usb/legousbtower0";

// The settings value that holds the device of Port: "COM3" for port 3.
inline std::string PortDeviceValueName(int port) {
    return "COM" + std::to_string(port);
}

// /dev/ttyS<Port-1>; none for a number below 1, which names no device.
inline std::optional<std::string> DefaultPortDevice(int port) {
    if (port < 1) return std::nullopt;
    return "/dev/ttyS" + std::to_string(port - 1);
}

inline std::optional<std::string> PortDevice(SettingsServices& settings, int port) {
    if (port < 1) return std::nullopt;
    const TSettingValue<std::string> stored = settings.ReadText(kPortDevicesKey, PortDeviceValueName(port));
    if (stored.Status == TSettingStatus::Found && !stored.Value.empty()) return stored.Value;
    return DefaultPortDevice(port);
}

// The ports that have a device of their own, in the order of their value names.
inline std::vector<int> PortsWithOwnDevice(SettingsServices& settings) {
    std::vector<int> ports;
    for (const std::string& name : settings.ValueNames(kPortDevicesKey)) {
        if (name.rfind("COM", 0) != 0) continue;
        const std::string digits = name.substr(3);
        const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
        if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), isDigit)) continue;
        if (const int port = std::stoi(digits); port >= 1) ports.push_back(port);
    }
    return ports;
}

// An empty Device, or the default one, removes the port's own entry.
inline void SetPortDevice(SettingsServices& settings, int port, const std::string& device) {
    if (device.empty() || device == DefaultPortDevice(port))
        settings.DeleteValue(kPortDevicesKey, PortDeviceValueName(port));
    else
        settings.WriteText(kPortDevicesKey, PortDeviceValueName(port), device);
}

inline std::string TowerDevice(SettingsServices& settings) {
    const TSettingValue<std::string> stored = settings.ReadText(kTowerKey, kTowerDeviceName);
    return stored.Status == TSettingStatus::Found && !stored.Value.empty() ? stored.Value : kDefaultTowerDevice;
}

inline void SetTowerDevice(SettingsServices& settings, const std::string& device) {
    if (device.empty() || device == kDefaultTowerDevice)
        settings.DeleteValue(kTowerKey, kTowerDeviceName);
    else
        settings.WriteText(kTowerKey, kTowerDeviceName, device);
}

} // namespace kq::links
