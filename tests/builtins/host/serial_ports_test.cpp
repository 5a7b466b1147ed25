// The serial-port and RCX built-ins in a run without the links: every one is built, and each answers
// the failure its caller expects.

#include <gtest/gtest.h>

#include "tests/builtins/script_test_fixture.h"

namespace kq {

namespace {

class SerialPortBuiltinsTest : public ScriptTest {};

TEST_F(SerialPortBuiltinsTest, EveryOneIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : {717, 718, 719, 720, 721, 722, 723, 724, 1250, 1251, 1252, 1253})
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

TEST_F(SerialPortBuiltinsTest, WithoutLinksPortsOpenClosedAndTheTowerFails) {
    EXPECT_EQ(Run("CommOpen(2)").Number, 1);
    EXPECT_EQ(Run("CommWrite(2, [x])").Number, 0);
    const TScriptResult read = Run("CommRead(2)");
    EXPECT_EQ(read.Number, 0);
    EXPECT_EQ(read.Text, "");
    EXPECT_EQ(Run("CommClose(2)").Number, 1);
    EXPECT_EQ(Run("CommClose(9)").Number, 0);
    EXPECT_EQ(Run("RCXOpen(1)").Number, 0);
    EXPECT_EQ(Run("RCXReceive").Number, -1);
    EXPECT_EQ(Run("RCXClose").Number, 1);
    const std::vector<std::string> reported = TakeErrors();
    EXPECT_NE(std::find(reported.begin(), reported.end(), "Could not initialize RCX"), reported.end());
}

} // namespace

} // namespace kq
