#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdint>

#include "kernel/script/break_watch.h"

namespace kq {
namespace {

// Watches nest: an inner one on the same counter (a statement of a script file) or on another
// counter changes nothing for the outer one once it ends, and SIGINT gets its old handler back when
// the outermost ends.
TEST(InterruptWatch, NestedWatchesHandBackTheCounterAndTheHandler) {
    struct sigaction before {};
    sigaction(SIGINT, nullptr, &before);
    std::atomic<std::int32_t> outerCounter{0};
    std::atomic<std::int32_t> otherCounter{0};
    {
        TInterruptWatch outer(outerCounter);
        {
            TInterruptWatch same(outerCounter);
            std::raise(SIGINT);
            EXPECT_EQ(outerCounter.load(), 1);
        }
        std::raise(SIGINT);
        EXPECT_EQ(outerCounter.load(), 2);
        {
            TInterruptWatch other(otherCounter);
            std::raise(SIGINT);
            EXPECT_EQ(otherCounter.load(), 1);
        }
        std::raise(SIGINT);
        EXPECT_EQ(outerCounter.load(), 3);
        EXPECT_EQ(otherCounter.load(), 1);
    }
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
} // namespace kq
