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
                 {Qt::Key_Left, 0x25}, {Qt::Key_Delete, 0x2E}};
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualKeyOfQtKey(c.Qt), c.Virtual) << c.Virtual;
        EXPECT_EQ(QtKeyOfVirtualKey(c.Virtual), c.Qt) << c.Virtual;
    }
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_unknown), 0);
    EXPECT_EQ(QtKeyOfVirtualKey(0xFF), 0);
}

} // namespace
} // namespace kq
