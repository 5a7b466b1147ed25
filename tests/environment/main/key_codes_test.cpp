/*
 * Parses shortcut texts with TextToShortCut, converts them with KeySequenceOf and compares each
 * with Qt's own parse; "^BkSp" must equal Ctrl+Backspace.
 */
#include <gtest/gtest.h>

#include "environment/main/key_codes.h"

namespace kq {
namespace {

TEST(ShortcutKeys, ShortcutTextsBecomeKeySequences) {
    EXPECT_EQ(KeySequenceOf(*TextToShortCut("Ctrl+S")), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(KeySequenceOf(*TextToShortCut("Shift+Alt+F4")), QKeySequence(QStringLiteral("Shift+Alt+F4")));
    EXPECT_EQ(KeySequenceOf(*TextToShortCut("^BkSp")), QKeySequence(QStringLiteral("Ctrl+Backspace")));
}

} // namespace
} // namespace kq
