#pragma once
// The failure both .gui readers raise where a file does not hold what its form says; each reader turns
// it into its own error.

#include <exception>

namespace kq::gui {

class EReadFailed : public std::exception {};

inline void Expect(bool condition) {
    if (!condition) throw EReadFailed();
}

} // namespace kq::gui
