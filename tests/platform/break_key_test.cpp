#include "platform/break_key.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace kq {
namespace {

TKeyMap With(std::initializer_list<unsigned char> codes) {
    TKeyMap keys{};
    for (unsigned char code : codes)
        keys[code / 8] = static_cast<char>(keys[code / 8] | 1 << (code % 8));
    return keys;
}

TEST(BreakKeyTest, ControlAndTheBreakKeyMustBeDownTogether) {
    const TBreakKeyCodes codes{{37, 105}, {127}};
    const struct {
        TKeyMap Keys;
        bool Down;
    } cases[] = {
        {With({37, 127}), true}, {With({105, 127}), true}, {With({127}), false},
        {With({37}), false},     {With({37, 126}), false}, {With({}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BreakKeysDown(c.Keys, codes), c.Down);
    EXPECT_FALSE(BreakKeysDown(With({0, 37}), TBreakKeyCodes{{37}, {}})) << "a keyboard without the key";
}

TEST(BreakKeyTest, WithoutAnXDisplayNothingIsWatched) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    setenv("DISPLAY", ":no-such-display", 1);
    const TBreakKeyThread thread([] {});
    EXPECT_FALSE(thread.Watching());
    if (display != nullptr)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace
} // namespace kq
