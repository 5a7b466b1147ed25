#pragma once
// Long texts for tests of long statements.

#include <string>
#include <string_view>

namespace kq::test {

// Piece written Count times one after another.
inline std::string RepeatedText(std::string_view piece, int count) {
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

} // namespace kq::test
