#pragma once
// The program file of the local server registered for a COM class.

#include <string>

namespace kq {

// The class id registered under ProgID, then the command line of that class's local server; empty
// when ProgID is not registered. No class registry of that kind exists on this system, so every
// ProgID is unknown here and the result is always empty.
std::string ComServerPathFromProgID(const std::string& progID);

} // namespace kq
