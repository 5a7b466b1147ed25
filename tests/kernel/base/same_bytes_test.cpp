#include <gtest/gtest.h>

#include <string>

#include "kernel/base/same_bytes.h"

namespace kq {
namespace {

// Every length across the word sizes, with one byte changed at each place in turn (a word that a
// comparison skips shows as a change it misses), and at places that do not start a word.
TEST(SameBytesTest, FindsAChangeOfAnyByteAtAnyLength) {
    for (std::size_t length = 0; length <= 40; ++length) {
        for (std::size_t offset : {0u, 3u}) {
            const std::string text(offset + length, 'x');
            std::string other = text;
            EXPECT_TRUE(SameBytes(text.data() + offset, other.data() + offset, length)) << length;
            for (std::size_t at = 0; at < length; ++at) {
                other[offset + at] = 'y';
                EXPECT_FALSE(SameBytes(text.data() + offset, other.data() + offset, length))
                    << "length " << length << ", change at " << at;
                other[offset + at] = 'x';
            }
        }
    }
}

} // namespace
} // namespace kq
