/*
 * Checks the translation between Qt's keys and Windows virtual key codes, in both directions for
 * keys that pair one to one, and from virtual code to Qt only for the number pad.
 */
#include "platform/key_codes.h"

#include <Qt>

#include <gtest/gtest.h>

namespace kq {
namespace {

TEST(KeyCodes, MapBothWays) {
    const struct {
        int Qt;
        int Virtual;
    } cases[] = {{Qt::Key_A, 0x41},    {Qt::Key_7, 0x37},      {Qt::Key_F1, 0x70},
                 {Qt::Key_F12, 0x7B},  {Qt::Key_Return, 0x0D}, {Qt::Key_Escape, 0x1B},
                 {Qt::Key_Left, 0x25}, {Qt::Key_Delete, 0x2E}, {Qt::Key_Menu, 0x5D}};
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualKeyOfQtKey(c.Qt), c.Virtual) << c.Virtual;
        EXPECT_EQ(QtKeyOfVirtualKey(c.Virtual), c.Qt) << c.Virtual;
    }
    // A key or code without a partner gives 0 in either direction, so 0 stands for no key.
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_unknown), 0);
    EXPECT_EQ(QtKeyOfVirtualKey(0xFF), 0);
}

// Keys that only map one way: the number pad shares Qt's keys with the main keyboard.
TEST(KeyCodes, NumberPadKeysBecomeTheirQtKeys) {
    const struct {
        int Virtual;
        int Qt;
    } cases[] = {{0x60, Qt::Key_0},        {0x63, Qt::Key_3},    {0x69, Qt::Key_9},
                 {0x6A, Qt::Key_Asterisk}, {0x6B, Qt::Key_Plus}, {0x6D, Qt::Key_Minus},
                 {0x6E, Qt::Key_Period},   {0x6F, Qt::Key_Slash}};
    for (const auto& c : cases)
        EXPECT_EQ(QtKeyOfVirtualKey(c.Virtual), c.Qt) << c.Virtual;
    // The way back picks the main keyboard: 0x6D becomes Key_Minus, but Key_Minus becomes 0xBD, so
    // a number pad code does not survive a round trip.
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_Minus), 0xBD);
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_3), 0x33);
}

} // namespace
} // namespace kq
