/*
 * Checks two pure translations: Windows virtual-key codes to Qt keys, and shortcut texts to the
 * key sequences Qt parses from its own spelling.
 */
#include <gtest/gtest.h>

#include "environment/key_codes.h"

namespace kq {
namespace {

TEST(KeyCodes, VirtualKeysBecomeQtKeys) {
    // F1 to F24 run from 0x70 to 0x87; numeric-pad 3 (0x63) gives the plain digit key, and codes
    // without a key give Key_unknown.
    const struct {
        int VirtualKey;
        Qt::Key Key;
    } cases[] = {
        {'A', Qt::Key_A},          {'Z', Qt::Key_Z},        {'0', Qt::Key_0},         {0x70, Qt::Key_F1},
        {0x87, Qt::Key_F24},       {0x08, Qt::Key_Backspace}, {0x21, Qt::Key_PageUp}, {0x2E, Qt::Key_Delete},
        {0x63, Qt::Key_3},         {0x0D, Qt::Key_Return},  {0xFF, Qt::Key_unknown}, {0, Qt::Key_unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.VirtualKey);
        EXPECT_EQ(QtKeyOfVirtualKey(c.VirtualKey), c.Key);
    }
}

TEST(KeyCodes, ShortcutTextsBecomeKeySequences) {
    EXPECT_EQ(KeySequenceOf(*TextToShortCut("Ctrl+S")), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(KeySequenceOf(*TextToShortCut("Shift+Alt+F4")), QKeySequence(QStringLiteral("Shift+Alt+F4")));
    // The caret means Ctrl here, and BkSp means Backspace.
    EXPECT_EQ(KeySequenceOf(*TextToShortCut("^BkSp")), QKeySequence(QStringLiteral("Ctrl+Backspace")));
}

} // namespace
} // namespace kq
