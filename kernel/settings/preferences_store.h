#pragma once
// Loading and saving the user settings through the settings service: the values of gPreferences
// under their subkeys ("\General", "\2D", "\3D\Controls", ...) and the appearance schemes under
// "\Appearances\<scheme>\<category>\<item>".

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"

namespace kq {

class SettingsServices;

// Prefs := the defaults, then every stored value; a missing value keeps its default, and so does a
// damaged one, which is reported on the error tracer. The reading goes on after a damaged value:
// stopped there, every later value would keep its default, and the next save of the options would
// write the defaults over the stored settings. The mail password stays in the secret store.
// Scheme := the stored scheme named by the current scheme setting, whose colours, fonts and sizes
// then go into Prefs.
void LoadPreferences(SettingsServices& settings, TPreferences& prefs, TAppScheme& scheme);

// What saving the preferences did.
struct TSavedPreferences {
    bool Written = true;     // false: the settings could not be written
    bool SecretsLast = true; // false: a password is kept for this session only (no secret store runs)
};

// Stores every value of Prefs and Scheme under Prefs' current scheme name; the mail password, when
// it was set in this run, goes to the secret store only. The scheme goes with the other values so
// that the next start shows the colours, fonts and sizes that were confirmed, not the ones stored
// before; Scheme must be the one stored under that name, as loaded and then edited.
TSavedPreferences SavePreferences(SettingsServices& settings, const TPreferences& prefs, const TAppScheme& scheme);

// The number of the language catalogue that start-up loads: "Application Language" under
// "\General", 9 when it is missing, or damaged (which is reported like any damaged setting).
std::int32_t ReadApplicationLanguage(SettingsServices& settings);

// The stored mail password ("" when none): the secret store is asked only here.
std::string ReadMailPassword(SettingsServices& settings);

// The scheme stored under Name, item by item, each item with only the values it uses (its colours,
// font and sizes). An item not stored keeps the built-in values; in a stored one a missing font name
// reads "Arial" and a missing font size 8, other missing and damaged values keep the built-in ones
// (damaged ones are reported).
TAppScheme LoadAppearanceScheme(SettingsServices& settings, const std::string& name);
void SaveAppearanceScheme(SettingsServices& settings, const std::string& name, const TAppScheme& scheme);

// The names of the stored appearance schemes, in name order.
std::vector<std::string> ListSchemes(SettingsServices& settings);

// The settings as the program reads them at start: when no scheme is stored yet the built-in one is
// stored as "Default"; then LoadPreferences.
void ReadSettings(SettingsServices& settings, TPreferences& prefs, TAppScheme& scheme);

} // namespace kq
