#pragma once
// File names from models and scripts written on Windows: "\" separates folders, and the case of a
// name may differ from the name on disk.

#include <string>
#include <string_view>

namespace kq {

// Path with every "\" turned into "/". Where that name does not exist, each component in turn is
// looked up in its folder ignoring the case of ASCII letters (the first match in name order); from
// the first component that has no match on, the rest is kept as written.
std::string ResolvePath(std::string_view path);

} // namespace kq
