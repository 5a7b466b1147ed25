#pragma once
// The program's file version and its parts.

#include <string>

namespace kq {

// The file version of the program: "6.0.0.455".
std::string GetProgramFileVersion();

// Head: the text before the second "." of Version; Tail: the text after the third ".", empty when
// there is none. With fewer than two "." both are empty.
void SplitProgramVersion(const std::string& version, std::string& head, std::string& tail);

} // namespace kq
