#pragma once
// Where tool windows were: each keeps its state and bounds under "\Forms\<form name>" of the
// settings, written when it goes and read when it is made again.

#include <optional>
#include <string>

#include "kernel/services/environment_services.h"

namespace kq {

class SettingsServices;

// The stored placement; nothing without the key. The bounds are read only when the state is not
// maximised (they stay 0 otherwise).
std::optional<TWindowPlacement> ReadFormPlacement(SettingsServices& settings, const std::string& formName);
void WriteFormPlacement(SettingsServices& settings, const std::string& formName, const TWindowPlacement& placement);

} // namespace kq
