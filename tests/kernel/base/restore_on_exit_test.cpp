/*
 * Checks that the guard sets a new value at once and puts the old one back when its scope ends,
 * whether normally or through an exception.
 */
#include "kernel/base/restore_on_exit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kq {
namespace {

TEST(RestoreOnExit, TheOldValueComesBackAtTheEndOfTheScopeAlsoWhenAnExceptionPasses) {
    std::string text = "old";
    {
        TRestoreOnExit<std::string> guard(text, "new");
        EXPECT_EQ(text, "new");
        // A change made inside the scope is lost as well.
        text = "changed inside";
    }
    EXPECT_EQ(text, "old");
    try {
        TRestoreOnExit<std::string> guard(text, "new");
        throw std::runtime_error("abort");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(text, "old");
}

} // namespace
} // namespace kq
