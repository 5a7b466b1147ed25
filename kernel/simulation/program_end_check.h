#pragma once
// Whether the program may end now: a part of the program holding changes that are not saved (the
// design windows of the GUI builder) asks the modeller first, and may keep the program running.

#include <functional>

namespace kq {

// True without a check installed.
bool ProgramMayEnd();
// Installs Check and returns the one it replaces.
std::function<bool()> SetProgramEndCheck(std::function<bool()> check);

} // namespace kq
