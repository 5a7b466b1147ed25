#pragma once

#include <string_view>

namespace kq {

// True when A and B have the same length and the same characters, the letters A-Z and a-z being
// equal to each other; every other byte (also those of non-ASCII letters) must match exactly.
bool SameAtomName(std::string_view a, std::string_view b);

} // namespace kq
