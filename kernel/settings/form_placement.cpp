#include "kernel/settings/form_placement.h"

#include "kernel/services/settings_services.h"

namespace kq {

namespace {

std::string FormKey(const std::string& formName) {
    return "\\Forms\\" + formName;
}

std::optional<int> StoredInteger(SettingsServices& settings, const std::string& key, const char* name) {
    const TSettingValue<std::int32_t> value = settings.ReadInteger(key, name);
    if (value.Status != TSettingStatus::Found) return std::nullopt;
    return value.Value;
}

void ReadInteger(SettingsServices& settings, const std::string& key, const char* name, int& field) {
    if (const std::optional<int> value = StoredInteger(settings, key, name)) field = *value;
}

} // namespace

TPanelPlacement ReadPanelPlacement(SettingsServices& settings, const std::string& formName,
                                   const std::string& panelName) {
    const std::string key = FormKey(formName) + "\\" + panelName;
    return {StoredInteger(settings, key, "Left"), StoredInteger(settings, key, "Top"),
            StoredInteger(settings, key, "Width"), StoredInteger(settings, key, "Height")};
}

void WritePanelPlacement(SettingsServices& settings, const std::string& formName, const std::string& panelName,
                         int left, int top, int width, int height) {
    const std::string key = FormKey(formName) + "\\" + panelName;
    settings.WriteInteger(key, "Left", left);
    settings.WriteInteger(key, "Top", top);
    settings.WriteInteger(key, "Width", width);
    settings.WriteInteger(key, "Height", height);
}

std::optional<TWindowPlacement> ReadFormPlacement(SettingsServices& settings, const std::string& formName) {
    const std::string key = FormKey(formName);
    if (settings.ValueNames(key).empty()) return std::nullopt;
    TWindowPlacement placement;
    ReadInteger(settings, key, "WindowState", placement.State);
    if (placement.State == kWindowMaximized) return placement;
    ReadInteger(settings, key, "Left", placement.Left);
    ReadInteger(settings, key, "Width", placement.Width);
    ReadInteger(settings, key, "Top", placement.Top);
    ReadInteger(settings, key, "Height", placement.Height);
    return placement;
}

void WriteFormPlacement(SettingsServices& settings, const std::string& formName, const TWindowPlacement& placement) {
    const std::string key = FormKey(formName);
    settings.WriteInteger(key, "WindowState", placement.State);
    settings.WriteInteger(key, "Left", placement.Left);
    settings.WriteInteger(key, "Width", placement.Width);
    settings.WriteInteger(key, "Top", placement.Top);
    settings.WriteInteger(key, "Height", placement.Height);
}

} // namespace kq
