#pragma once
// Loading and saving the user settings through the settings service: the values of gPreferences
// under their subkeys ("\General", "\2D", "\3D\Controls", ...) and the appearance schemes under
// "\Appearances\<scheme>\<category>\<item>".

#include <string>
#include <vector>

#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"

namespace kq {

class SettingsServices;

// Prefs := the defaults, then every stored value; a missing value keeps its default, and so does a
// damaged one, which is reported on the error tracer. Scheme := the stored scheme named by the
// current scheme setting, whose colours, fonts and sizes then go into Prefs.
void LoadPreferences(SettingsServices& settings, TPreferences& prefs, TAppScheme& scheme);

// Stores every value of Prefs and Scheme under Prefs' current scheme name; the password goes to
// the secret store only. False when the settings could not be written.
bool SavePreferences(SettingsServices& settings, const TPreferences& prefs, const TAppScheme& scheme);

// The scheme stored under Name, item by item; missing and damaged values keep the default
// scheme's (damaged ones are reported).
TAppScheme LoadAppearanceScheme(SettingsServices& settings, const std::string& name);
void SaveAppearanceScheme(SettingsServices& settings, const std::string& name, const TAppScheme& scheme);

// The names of the stored appearance schemes, in name order.
std::vector<std::string> ListSchemes(SettingsServices& settings);

// The settings as the program reads them at start: when no scheme is stored yet the built-in one is
// stored as "Default"; then LoadPreferences.
void ReadSettings(SettingsServices& settings, TPreferences& prefs, TAppScheme& scheme);

} // namespace kq
