/*
 * Runs tables of scripts and compares the number each one gives, within 1e-9, with the expected
 * one. The rows of a table run in order in one interpreter, so later rows read what earlier ones
 * left behind. Tests that change preferences or view globals work on the shared objects and put
 * the saved copies back at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/preferences.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

struct ValueCase {
    const char* Script;
    long double Expected;
};

class VisualEntriesTest : public ScriptTest {
protected:
    void Expect(const std::vector<ValueCase>& cases) {
        for (const ValueCase& c : cases)
            EXPECT_NEAR(static_cast<double>(Run(c.Script).Number), static_cast<double>(c.Expected), 1e-9)
                << c.Script;
        EXPECT_TRUE(TakeErrors().empty());
    }
};

TEST_F(VisualEntriesTest, EntriesKeptForOlderModelsDoNothingAndEvaluateNothing) {
    interpreter.ExecuteTextSection("Dim([n],0,0)", "");
    // n counts evaluations: a parameter Inc(n) that ran would raise it. It still reads 0 after the
    // entries before it, and 1 after GlobalFixedStepFactor. The three visibility questions answer
    // 1 without looking at their parameters.
    Expect({
        {"Set3DMode(Inc(n), 1)", 0},
        {"vrFog(Inc(n), Inc(n), 1)", 0},
        {"AviOpen(Inc(n), 1)", 0},
        {"gDraw(Inc(n))", 0},
        {"TimerStart", 0},
        {"TimerStop", 0},
        {"InViewField(Inc(n), 1)", 1},
        {"ViewerInBox(Inc(n), 1, 1, 1)", 1},
        {"BoxVisible(Inc(n), 1, 1, 1, 1, 1)", 1},
        {"n", 0},
        {"GlobalFixedStepFactor(Inc(n))", 0},
        {"n", 1}, // the one entry that evaluates its parameter
    });
}

TEST_F(VisualEntriesTest, ObsoleteDrawingValuesAreKeptBetweenCalls) {
    // gc rounds 2.6 to 3, and gy + gz gives 2 + 3 from gLoc. gInit does not go back to the first
    // values: gxs was 0 at the start and is 1 after it.
    Expect({
        {"gx", 0},
        {"gxs", 0},
        {"gx(5)", 5},
        {"gx", 5},
        {"gc(2.6)", 3},
        {"gc", 3},
        {"gLoc(1, 2, 3)", 0},
        {"gy + gz", 5},
        {"gSiz(4, 5, 6)", 0},
        {"gzs", 6},
        {"grz(-1.5)", -1.5},
        {"gInit", 0},
        {"gx", 0},
        {"gxs", 1},
        {"gv", 1},
        {"grz", 0},
    });
}

TEST_F(VisualEntriesTest, TheScriptVectorIsSetAndMovedAlongAnAngle) {
    // With six parameters the point moves by the fourth along two angles in degrees, and that
    // distance is returned: 10 at 90 and 0 takes y from 2 to 12. Sines and cosines are not exact,
    // so such rows need the tolerance.
    Expect({
        {"SetVector(1, 2, 3)", 0},
        {"vx * 100 + vy * 10 + vz", 123},
        {"SetVector(1, 2, 3, 10, 90, 0)", 10},
        {"vx", 1},
        {"vy", 12},
        {"vz", 3},
        {"SetVector(0, 0, 0, 2, 0, 90)", 2},
        {"vz", 2},
    });
}

TEST_F(VisualEntriesTest, ColoursAreTakenApartAsTheyArePutTogether) {
    Expect({
        {"RgbColor(10, 20, 30)", 10 + 20 * 256 + 30 * 65536},
        {"rColor(RgbColor(10, 20, 30))", 10},
        {"gColor(RgbColor(10, 20, 30))", 20},
        {"bColor(RgbColor(10, 20, 30))", 30},
        {"bColor(16777215)", 255},
    });
}

TEST_F(VisualEntriesTest, GetPreferenceReadsANamedItemByItsComponent) {
    const TPreferences saved = gPreferences;
    const std::vector<TPreferenceItem> savedItems = gPreferenceItems;
    // Emptied first so that the names registered next are the only ones.
    gPreferenceItems.clear();
    RegisterPreferenceItems();
    gPreferences.WindowX = 11;
    gPreferences.WindowY = 12;
    gPreferences.WindowWidth = 640;
    gPreferences.WindowHeight = 480;
    gPreferences.WindowHeight3D = 300;
    // A missing or unknown component gives the height, 480; upper or lower case makes no
    // difference to a component.
    Expect({
        {"GetPreference([Window2D], [x])", 11},
        {"GetPreference([Window2D], [y])", 12},
        {"GetPreference([Window2D], [width])", 640},
        {"GetPreference([Window2D], [WIDTH])", 640},
        {"GetPreference([Window2D], [anything])", 480},
        {"GetPreference([Window2D])", 480},
        {"GetPreference([window2d], [width])", 0}, // the name is compared exactly
        {"GetPreference([Window3D], [HEIGHT])", 300},
        {"GetPreference([Nothing], [x])", 0},
    });
    gPreferenceItems = savedItems;
    gPreferences = saved;
}

TEST_F(VisualEntriesTest, MouseAndDropPositionsAreThoseTheViewsKept) {
    TViewGlobals& globals = Views().Globals();
    // A copy, while globals is a reference: assigning it back restores the shared object.
    const TViewGlobals saved = globals;
    globals.MouseX = 120;
    globals.MouseY = 80;
    globals.MouseModelX = 1.5;
    globals.MouseModelY = -2.25;
    globals.DropX = 3.5;
    globals.DropY = 4.5;
    Expect({
        {"MouseX", 120},
        {"MouseY", 80},
        {"MouseXCo", 1.5},
        {"MouseYCo", -2.25},
        {"DropX", 3.5},
        {"DropY", 4.5},
    });
    globals = saved;
}

TEST_F(VisualEntriesTest, FlagsTraceSettingsAndTheClock) {
    Environment().DoubleClicked() = true;
    EXPECT_EQ(Run("DoubleClick").Number, 1);
    Environment().DoubleClicked() = false;
    EXPECT_EQ(Run("DoubleClick").Number, 0);
    const long double before = Run("Delay(0)").Number;
    EXPECT_GE(Run("Delay(-5)").Number, before) << "a negative wait ends at once";
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq
