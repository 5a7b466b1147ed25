/*
 * Checks the values that the old visual script members still answer with, and the flag and value
 * that TraceVisual leaves in the simulator.
 */
#include "builtins/obsolete_visuals.h"

#include <gtest/gtest.h>

#include "kernel/simulation/simulator.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

using ObsoleteVisualsTest = ScriptTest;

TEST_F(ObsoleteVisualsTest, ResultsOfTheSmallMembers) {
    struct Case {
        const char* Script;
        long double Result;
    };
    // The rows share state and must keep their order: gx(5) is what the next gx reads, gLoc(1, 2,
    // 3) gives gz its 3, and gx reads 0 again after gInit.
    const Case cases[] = {
        {"gx(5)", 5},
        {"gx", 5},
        {"gc(2.6)", 3},
        {"gLoc(1, 2, 3)", 0},
        {"gz", 3},
        {"gInit", 0},
        {"gx", 0},
        {"gxs", 1},
        {"gv", 1},
        {"rColor(RgbColor(10, 20, 30))", 10},
        {"gColor(RgbColor(10, 20, 30))", 20},
        {"bColor(RgbColor(10, 20, 30))", 30},
        {"InViewField(1, 2, 3)", 1},
        {"ViewerInBox(1, 2, 3, 4)", 1},
        {"vrFog(1, 2, 3)", 0},
        {"Shading", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.Script).Number, c.Result) << c.Script;
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ObsoleteVisualsTest, TraceVisualStoresALimitedValue) {
    TSimulator simulator(interpreter);
    TSimulator* previous = gSimulator;
    gSimulator = &simulator;
    struct Case {
        const char* Script;
        bool Flag;
        int Value;
    };
    // The value is held between 1 and 50: 80 becomes 50, 0 becomes 1, and 7 stays as it is.
    for (const Case& c : {Case{"TraceVisual(1, 80)", true, 50}, Case{"TraceVisual(1, 0)", true, 1},
                          Case{"TraceVisual(2, 7)", false, 7}}) {
        Run(c.Script);
        EXPECT_EQ(simulator.TraceFlag, c.Flag) << c.Script;
        EXPECT_EQ(simulator.TraceValue, c.Value) << c.Script;
    }
    // Put back before the local simulator goes out of scope, as the global would otherwise point
    // to a dead object.
    gSimulator = previous;
}

} // namespace
} // namespace kq
