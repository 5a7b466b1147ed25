/*
 * Runs TextToShortCut over a table of shortcut names and checks the key code with its modifier
 * flags, or that no shortcut comes back for malformed text.
 */
#include <gtest/gtest.h>

#include "kernel/documents/shortcut_text.h"

namespace kq {
namespace {

struct TShortCutCase {
    const char* Text;
    bool Valid;
    // Key code, then Shift, Ctrl and Alt. Function keys count up from F1 at 0x70, so F24 is 0x70 +
    // 23 = 0x87.
    TShortCut Expected;
};

TEST(ShortCutText, ParsesModifiersAndKeyNames) {
    const TShortCutCase cases[] = {
        {"Ctrl+S", true, {'S', false, true, false}},
        {"ctrl+s", true, {'S', false, true, false}},
        {"^Q", true, {'Q', false, true, false}},
        {"Shift+Ctrl+Alt+7", true, {'7', true, true, true}},
        {"Alt+BkSp", true, {0x08, false, false, true}},
        {"PgUp", true, {0x21, false, false, false}},
        {"shift+del", true, {0x2E, true, false, false}},
        {"F1", true, {0x70, false, false, false}},
        {"Ctrl+F24", true, {0x87, false, true, false}},
        {"Enter", true, {0x0D, false, false, false}},
        {"Ctrl+-", true, {0xBD, false, true, false}},
        {"Ctrl+=", true, {0xBB, false, true, false}},
        {"ctrl+num +", true, {0x6B, false, true, false}},
        {"Num *", true, {0x6A, false, false, false}},
        {"Pause", true, {0x13, false, false, false}},
        {"Shift+Scroll Lock", true, {0x91, true, false, false}},
        {"Alt+[", true, {0xDB, false, false, true}},
        {"", false, {}},
        {"Ctrl+", false, {}},
        {"Ctrl+Q+", false, {}},
        {"F25", false, {}},
        {"F0", false, {}},
        {"F01", false, {}},
        {"Cmd+S", false, {}},
        {"+", false, {}},
    };
    for (const TShortCutCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::optional<TShortCut> parsed = TextToShortCut(c.Text);
        // Ends the test before an empty result could be dereferenced below. For invalid text the
        // Expected value is not looked at.
        ASSERT_EQ(parsed.has_value(), c.Valid);
        if (c.Valid) {
            EXPECT_EQ(*parsed, c.Expected);
        }
    }
}

} // namespace
} // namespace kq
