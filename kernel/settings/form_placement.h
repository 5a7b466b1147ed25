#pragma once
// Where tool windows were: each keeps its state and bounds under "\Forms\<form name>" of the
// settings, written when it goes and read when it is made again.

#include <optional>
#include <string>

#include "kernel/services/environment_services.h"

namespace kq {

class SettingsServices;

// Bounds as the settings hold them: each value only when it is stored.
struct TStoredBounds {
    std::optional<int> Left, Top, Width, Height;
};

struct TStoredFormPlacement {
    std::optional<int> State;
    TStoredBounds Bounds; // read only when the state is not maximised
};

// The stored placement; nothing without the key.
std::optional<TStoredFormPlacement> ReadFormPlacement(SettingsServices& settings, const std::string& formName);
void WriteFormPlacement(SettingsServices& settings, const std::string& formName, const TWindowPlacement& placement);

// A panel's bounds within its window, under "\Forms\<form name>\<panel name>"; written all four.
TStoredBounds ReadPanelPlacement(SettingsServices& settings, const std::string& formName,
                                 const std::string& panelName);
void WritePanelPlacement(SettingsServices& settings, const std::string& formName, const std::string& panelName,
                         int left, int top, int width, int height);

} // namespace kq
