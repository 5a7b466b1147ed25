/*
 * Tests the built-ins for location, speed, rotation, size and travel on one cart whose clock is
 * set by hand. An atom stores its motion as it was at the time in Stamp, and readers work out the
 * present value from it without changing it. The Set... routines first bring the stored state up
 * to the clock, whereas Set on a component writes the stored number as it is. Most tests therefore
 * set a motion, move the clock and compare what scripts read with the stored fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/atoms/atom_motion.h"
#include "tests/builtins/atom_script_fixture.h"

namespace kq {
namespace {

// Scripts give angles in degrees while the atom's fields hold radians, so expected field values
// are multiplied by this.
constexpr double kDegree = std::numbers::pi / 180;

struct TNumberCase {
    const char* Script;
    long double Expected;
};

// A cart in the model, current atom c of the scripts.
class PositionTest : public AtomScriptTest {
protected:
    void SetUp() override {
        AtomScriptTest::SetUp();
        Cart = Make(Model, "Cart");
        SetCurrent(Cart);
    }

    // What the position and speed of a body are after Dt time units of uniform acceleration.
    static double Travelled(double location, double speed, double accel, double dt) {
        return location + speed * dt + accel * dt * dt / 2;
    }

    // The tolerance allows for rounding in the motion and angle formulas; checks that must be
    // exact use EXPECT_EQ instead.
    void ExpectNumbers(const std::vector<TNumberCase>& cases) {
        for (const TNumberCase& c : cases)
            EXPECT_NEAR(static_cast<double>(Value(c.Script)), static_cast<double>(c.Expected), 1e-9)
                << c.Script;
    }

    TAtom* Cart = nullptr;
};

TEST_F(PositionTest, ReadersGiveLocationAndSpeedAtTheClock) {
    // The clock is set before the motion, so the state is stamped with 10 and the jump to 13
    // leaves 3 time units to work out. For y that gives 3 - 3 + 9 = 9, and for z 4 + 0 + 2.25 =
    // 6.25.
    Sim->Time = 10;
    Run("SetLoc(2, 3, 4, c)");
    Run("SetSpeed(1, -1, 0, c)");
    Run("SetSpeedChange(0, 2, 0.5, c)");
    Sim->Time = 13;
    const double dt = 3;
    ExpectNumbers({
        {"xLoc(c)", Travelled(2, 1, 0, dt)},
        {"yLoc(c)", Travelled(3, -1, 2, dt)},
        {"zLoc(c)", Travelled(4, 0, 0.5, dt)},
        {"xSpeed(c)", 1},
        {"ySpeed(c)", -1 + 2 * dt},
        {"zSpeed(c)", 0.5 * dt},
        {"xSpeedChange(c)", 0},
        {"ySpeedChange(c)", 2},
        {"zSpeedChange(c)", 0.5},
    });
    // The stored state still holds at time 10: the readers changed nothing.
    EXPECT_EQ(Cart->Stamp, 10);
    EXPECT_EQ(Cart->Location, (Vector3d{2, 3, 4}));
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PositionTest, SpeedHoldsWithoutAccelerationAndAMissingAtomMeansA) {
    Sim->Time = 10;
    Run("SetSpeed(1, 0, 0, c)");
    const long double before = Value("xLoc(c)");
    Sim->Time = 15;
    EXPECT_EQ(Value("xLoc(c)"), before + 5);
    EXPECT_EQ(Value("xSpeed"), 1); // a is c after the last call
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PositionTest, SettersBringTheMotionUpToTheClockFirst) {
    Run("SetSpeed(2, 0, 0, c)");
    Sim->Time = 4;
    // The location is replaced as of time 4 and the speed of 2 stays, so at time 6 the cart is at
    // 1 + 2 * 2 = 5.
    Run("SetLoc(1, 2, 3, c)");
    EXPECT_EQ(Value("xLoc(c)"), 1); // at the same time, even while moving
    Sim->Time = 6;
    EXPECT_EQ(Value("xLoc(c)"), 1 + 2 * 2);
    Run("ShiftLoc(10, 0, -1, c)");
    // The shift is added to the location at time 6 and not to the stored one of time 4: 5 + 10 =
    // 15.
    EXPECT_EQ(Cart->Location, (Vector3d{15, 2, 2}));
    EXPECT_EQ(Cart->Stamp, 6);
    Run("StopAtom(c)");
    Sim->Time = 9;
    EXPECT_EQ(Value("xLoc(c)"), 15);
    EXPECT_FALSE(Cart->Moving);
    // The acceleration is set before the speed is cleared, so SetSpeed with zeros must look at
    // both before it decides that the atom rests.
    Run("SetSpeedChange(0, 0, 1, c)");
    Run("SetSpeed(0, 0, 0, c)");
    EXPECT_TRUE(Cart->Moving); // the acceleration still moves it
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PositionTest, SizeTranslationAndAppearance) {
    // The sign is dropped here and in SetAtomAppearance, while Set(xSize(c), ...) keeps it, as a
    // later test shows.
    Run("SetSize(-2, 3, -4, c)");
    Run("SetTranslation(0.5, -1, 2, c)");
    ExpectNumbers({{"xSize(c)", 2},
                   {"ySize(c)", 3},
                   {"zSize(c)", 4},
                   {"xCenter(c)", 0.5},
                   {"yCenter(c)", -1},
                   {"zCenter(c)", 2},
                   {"xTrans(c)", 0.5},
                   {"yTrans(c)", -1},
                   {"zTrans(c)", 2}});
    // The colour is one number with red in the lowest byte and green in the next: 255 gives red 1,
    // and 51 of 255 gives green 0.2.
    Run("SetAtomAppearance(-1, 5, 6, 7, +(255, *(256, 51)), c)");
    EXPECT_EQ(Cart->Size, (Vector3d{1, 5, 6}));
    EXPECT_EQ(Cart->Icon, 7);
    EXPECT_FLOAT_EQ(Cart->Color.R, 1);
    EXPECT_FLOAT_EQ(Cart->Color.G, 0.2f);
    EXPECT_FLOAT_EQ(Cart->Color.B, 0);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PositionTest, RotationsInDegrees) {
    Run("Set(RotationAc(c), 90)");
    Run("Set(RotationSpeedAs(c), 30)");
    EXPECT_NEAR(Cart->RotationAc, 90 * kDegree, 1e-12);
    EXPECT_NEAR(Cart->RotationSpeedAs, 30 * kDegree, 1e-12);
    // Two time units at 30 degrees turn As to 60, while Ac has no turning speed yet and stays at
    // 90.
    Sim->Time = 2;
    ExpectNumbers({{"RotationAc(c)", 90},
                   {"RotationSpeedAc(c)", 0},
                   {"RotationAs(c)", 60},
                   {"RotationSpeedAs(c)", 30}});
    Run("Set(RotationAs(c), 10)"); // brings the turning up to time 2 first
    // Ac turns only from time 2 on, so two units at -45 bring it from 90 to 0 at time 4.
    Run("Set(RotationSpeedAc(c), -45)");
    Sim->Time = 4;
    ExpectNumbers({{"RotationAs(c)", 10 + 2 * 30}, {"RotationAc(c)", 90 - 2 * 45}});
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PositionTest, AbsoluteLocationGoesThroughEveryContainer) {
    TAtom* box = Make(Model, "Box");
    TAtom* item = Make(box, "Item");
    box->Location = {10, 0, 0};
    box->RotationAc = 90 * kDegree;
    item->Location = {1, 0, 0};
    SetCurrent(item);
    // The involved atom i is the frame to measure in: the sum runs from the item outward and stops
    // at that container.
    Sim->Handler.Involved = Model;
    // The box turns its location and the item's about the model's origin: (0, 10) + (0, 1).
    ExpectNumbers({{"xAbsLoc(c, i)", 0}, {"yAbsLoc(c, i)", 11}, {"zAbsLoc(c, i)", 0}});
    EXPECT_EQ(Sim->Handler.LastAtom, Model);
    // Measured in its own container, the item is simply at its own location, and the turn of the
    // box no longer counts.
    Sim->Handler.Involved = box;
    EXPECT_EQ(Value("xAbsLoc(c, i)"), 1);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PositionTest, AutoLocatePlacesTheNthOfASeries) {
    // The height of 3 is also the step between layers in the expected z values.
    Cart->Size = {1, 1, 3};
    // The arguments are the number in the series, the spacing and the number per layer. With 4 per
    // layer, the fifth starts the second layer at x = 0 and z = 3, and the tenth is the second of
    // the third layer: x = 1.5 and z = 6.
    Run("AutoLocate(5, 2, 4, c)");
    EXPECT_EQ(Cart->Location, (Vector3d{0, 0, 3}));
    Run("AutoLocate(3, 2, 4, c)");
    EXPECT_EQ(Cart->Location, (Vector3d{4, 0, 0}));
    Run("AutoLocate(10, 1.5, 4, c)");
    EXPECT_EQ(Cart->Location, (Vector3d{1.5, 0, 6}));
    EXPECT_TRUE(TakeErrors().empty());
    // Zero per layer cannot be divided by; the fault is reported and the cart keeps the location
    // of the tenth.
    Run("AutoLocate(2, 1, 0, c)");
    EXPECT_EQ(Cart->Location, (Vector3d{1.5, 0, 6}));
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{GetLangText(3023) + " \"AutoLocate\":" + GetLangText(9707)});
}

TEST_F(PositionTest, TravelTimes) {
    // Signs are ignored, so 10 at speed -2 takes 5, and a speed of 0 gives 0 instead of a
    // division.
    ExpectNumbers({{"TravelTime(0, 10)", 0},
                   {"TravelTime(-2, 10)", 5},
                   {"TravelTime(4, -10)", 2.5},
                   {"TravelTime(0, /(1, 0))", 0}}); // the distance is not evaluated
    EXPECT_TRUE(TakeErrors().empty());
    Sim->Time = 3;
    // This returns the travel time and also sets the cart moving from time 3, so at 5 it is at 2 *
    // 2 = 4.
    EXPECT_EQ(Value("TravelTimeStartx(2, -10, c)"), 5);
    EXPECT_EQ(Cart->Speed, (Vector3d{2, 0, 0}));
    EXPECT_EQ(Cart->Stamp, 3);
    Sim->Time = 5;
    EXPECT_EQ(Value("xLoc(c)"), 4);
    // A speed of 0 gives the time 0 and stops the cart.
    EXPECT_EQ(Value("TravelTimeStartx(0, 10, c)"), 0);
    EXPECT_FALSE(Cart->Moving);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PositionTest, TripPlanners) {
    // Constant speed: one phase of length distance / maximum speed, turned toward the target.
    EXPECT_EQ(Value("TravelTo(c, 1, 3, 4, 0, 5)"), 1);
    EXPECT_EQ(Value("TravelEventCode"), 1);
    EXPECT_EQ(Cart->Speed, (Vector3d{3, 4, 0}));
    EXPECT_NEAR(static_cast<double>(Value("RotationAs(c)")), std::atan2(4.0, 3.0) / kDegree, 1e-9);
    Sim->Time = 1;
    EXPECT_NEAR(static_cast<double>(Value("yLoc(c)")), 4, 1e-12);
    // Already there.
    EXPECT_EQ(Value("TravelTo(c, 0, xLoc(c), yLoc(c), 0, 5)"), 0);
    EXPECT_EQ(Value("TravelEventCode"), 2);
    EXPECT_FALSE(Cart->Moving);
    EXPECT_TRUE(TakeErrors().empty());
    // With a maximum speed of 0 there is no way to arrive, which is told apart from the 0 of being
    // there already by its own return value and an error.
    EXPECT_EQ(Value("TravelTo(c, 0, 100, 0, 0, 0)"), kNoTravelPlan);
    EXPECT_EQ(TakeErrors().size(), 1u);
    // Too fast toward a target 100 away: braking from 10 to 5 covers 25, the rest keeps the speed.
    Run("SetLoc(0, 0, 0, c)");
    Run("SetSpeed(10, 0, 0, c)");
    EXPECT_EQ(Value("MovingTo(c, 1, 100, 0, 0, 5, 0, 1, 1)"), (100 - 25) / 5);
    EXPECT_EQ(Value("TravelEventCode"), 1);
    EXPECT_EQ(Cart->Speed, (Vector3d{10, 0, 0}));
    EXPECT_EQ(Cart->SpeedChange, (Vector3d{0, 0, 0}));
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PositionTest, SetWritesStoredComponentsAsTheyAre) {
    Run("SetSpeed(1, 0, 0, c)");
    Sim->Time = 5;
    // The stored x is overwritten while Stamp stays 0, so the reader still adds the 5 units
    // travelled since then and gives 8, not the 3 just written. SetLoc would have given 3.
    EXPECT_EQ(Value("Set(xLoc(c), 3)"), 3);
    EXPECT_EQ(Cart->Stamp, 0); // not brought up to the clock
    EXPECT_EQ(Value("xLoc(c)"), 3 + 5);
    struct Case {
        const char* Script;
        Vector3d TAtom::*Field;
        Vector3d Expected;
    };
    // The cases add up on one cart, so an expected vector also contains the components written by
    // the cases before it.
    const Case cases[] = {
        {"Set(yLoc(c), -2)", &TAtom::Location, {3, -2, 0}},
        {"Set(zLoc(c), 7)", &TAtom::Location, {3, -2, 7}},
        {"Set(xSize(c), -5)", &TAtom::Size, {-5, 1, 1}}, // the sign is kept
        {"Set(zSize(c), 2)", &TAtom::Size, {-5, 1, 2}},
        {"Set(ySpeed(c), 4)", &TAtom::Speed, {1, 4, 0}},
        {"Set(xSpeed(c), 0)", &TAtom::Speed, {0, 4, 0}},
        {"Set(zSpeedChange(c), 9)", &TAtom::SpeedChange, {0, 0, 9}},
        {"Set(xTrans(c), 1)", &TAtom::Translation, {1, 0, 0}},
        {"Set(yTrans(c), 2)", &TAtom::Translation, {1, 2, 0}},
        {"Set(zTrans(c), 3)", &TAtom::Translation, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Run(c.Script);
        EXPECT_EQ(Cart->*c.Field, c.Expected) << c.Script;
    }
    // Speed and acceleration are now all zero, yet Moving stays true, because component writes do
    // not work it out again as SetSpeed and StopAtom do.
    Cart->Speed = {};
    Run("Set(xSpeedChange(c), 0)");
    Run("Set(ySpeedChange(c), 0)");
    Run("Set(zSpeedChange(c), 0)");
    EXPECT_TRUE(Cart->Moving); // the moving flag is not touched
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PositionTest, UnresolvedAtomsAreReportedAndChangeNothing) {
    // Without a current atom c stands for nothing. The call gives 0 and reports one line made of
    // the language text, a space and the call as written.
    SetCurrent(nullptr);
    for (const char* script : {"xLoc(c)", "RotationAc(c)", "SetLoc(1,2,3,c)", "StopAtom(c)",
                               "TravelTimeStartx(2,10,c)", "TravelTo(c,0,1,1,1,1)", "xAbsLoc(c,i)"}) {
        EXPECT_EQ(Value(script), 0) << script;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3531) + " " + script}) << script;
    }
    Run("Set(xLoc(c), 4)");
    EXPECT_EQ(TakeErrors().size(), 1u);
    // Cart still exists but is no longer current, so the write must not have reached it.
    EXPECT_EQ(Cart->Location, (Vector3d{}));
}

TEST_F(PositionTest, EveryBuiltinIsBuiltWithHelp) {
    const int ids[] = {92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102,  103,  104,
                       105, 106, 107, 108, 109, 144, 159, 160, 326, 357, 403,  404,  405,
                       427, 428, 429, 655, 656, 657, 658, 659, 660, 892, 1217, 1218, 1219};
    ExpectBuiltWithHelp(ids);
}

} // namespace
} // namespace kq
