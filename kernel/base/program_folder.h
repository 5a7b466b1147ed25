#pragma once
#include <string>

namespace kq {

// The folder that holds the running program, with a trailing "/".
const std::string& ProgramFolder();

} // namespace kq
