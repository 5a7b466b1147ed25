#pragma once
// Comparing a few dozen bytes in place: the statements of a script text are that short, and a call
// of memcmp costs more than the comparison itself.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kq {

namespace same_bytes_detail {
// The bytes at At as one word, in whatever order the machine keeps them.
template <typename TWord> TWord WordAt(const char* at) {
    TWord word;
    std::memcpy(&word, at, sizeof word);
    return word;
}
} // namespace same_bytes_detail

// Whether the Count bytes at A and at B are the same: a word at a time, the last word overlapping.
inline bool SameBytes(const char* a, const char* b, std::size_t count) {
    using same_bytes_detail::WordAt;
    using TLong = std::uint64_t;
    using TShort = std::uint32_t;
    if (count >= sizeof(TLong)) {
        for (std::size_t i = 0; i + sizeof(TLong) < count; i += sizeof(TLong))
            if (WordAt<TLong>(a + i) != WordAt<TLong>(b + i)) return false;
        return WordAt<TLong>(a + count - sizeof(TLong)) == WordAt<TLong>(b + count - sizeof(TLong));
    }
    if (count >= sizeof(TShort))
        return WordAt<TShort>(a) == WordAt<TShort>(b) &&
               WordAt<TShort>(a + count - sizeof(TShort)) == WordAt<TShort>(b + count - sizeof(TShort));
    for (std::size_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace kq
