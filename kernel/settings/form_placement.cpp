/*
 * Saves and restores window and panel bounds as integer values under a key per form, with panels
 * one level below their form. Reading passes every value through StoredInteger, which keeps a
 * missing value apart from a stored 0, so the caller can choose a default for each one. Forms also
 * carry a window state, and that state decides whether their bounds are read at all.
 */
#include "kernel/settings/form_placement.h"

#include "kernel/services/settings_services.h"

namespace kq {

namespace {

std::string FormKey(const std::string& formName) {
    return "\\Forms\\" + formName;
}

std::optional<int> StoredInteger(SettingsServices& settings, const std::string& key, const char* name) {
    const TSettingValue<std::int32_t> value = settings.ReadInteger(key, name);
    // A value that is there but was not read as Found counts as missing too.
    if (value.Status != TSettingStatus::Found) return std::nullopt;
    return value.Value;
}

TStoredBounds StoredBounds(SettingsServices& settings, const std::string& key) {
    return {StoredInteger(settings, key, "Left"), StoredInteger(settings, key, "Top"),
            StoredInteger(settings, key, "Width"), StoredInteger(settings, key, "Height")};
}

void WriteBounds(SettingsServices& settings, const std::string& key, int left, int top, int width, int height) {
    settings.WriteInteger(key, "Left", left);
    settings.WriteInteger(key, "Width", width);
    settings.WriteInteger(key, "Top", top);
    settings.WriteInteger(key, "Height", height);
}

} // namespace

TStoredBounds ReadPanelPlacement(SettingsServices& settings, const std::string& formName,
                                 const std::string& panelName) {
    return StoredBounds(settings, FormKey(formName) + "\\" + panelName);
}

void WritePanelPlacement(SettingsServices& settings, const std::string& formName, const std::string& panelName,
                         int left, int top, int width, int height) {
    WriteBounds(settings, FormKey(formName) + "\\" + panelName, left, top, width, height);
}

std::optional<TStoredFormPlacement> ReadFormPlacement(SettingsServices& settings, const std::string& formName) {
    const std::string key = FormKey(formName);
    // A key without values counts as no placement, so the caller need not tell an empty result
    // from a stored one.
    if (settings.ValueNames(key).empty()) return std::nullopt;
    TStoredFormPlacement placement;
    placement.State = StoredInteger(settings, key, "WindowState");
    // A missing state compares unequal to kWindowMaximized, so the bounds are still read then.
    if (placement.State != kWindowMaximized) placement.Bounds = StoredBounds(settings, key);
    return placement;
}

void WriteFormPlacement(SettingsServices& settings, const std::string& formName, const TWindowPlacement& placement) {
    const std::string key = FormKey(formName);
    settings.WriteInteger(key, "WindowState", placement.State);
    // The bounds are written for a maximised window as well, though ReadFormPlacement skips them
    // while that state is stored.
    WriteBounds(settings, key, placement.Left, placement.Top, placement.Width, placement.Height);
}

} // namespace kq
