#pragma once
// Which device file a serial port number and the infrared tower name. Port N is /dev/ttyS<N-1> unless
// the settings give it a path of its own (a USB adapter, /dev/ttyUSB0, or any other); the tower is
// /dev/usb/legousbtower0 unless the settings name another device. The options dialog edits the same
// values, so both read them through these functions. Header only: the dialog's library does not link
// the links library.

#include <optional>
#include <string>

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
