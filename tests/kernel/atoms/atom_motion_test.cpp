/*
 * Checks how atoms move, turn and travel as time passes. An atom stores its location, speed, speed
 * change and angles as they were at its Stamp; readings for a later time are worked out from
 * these, and setters first bring them up to their own time. The planners TravelTo and MovingTo set
 * the motion for one phase and return its length, so they are called again when that time has
 * passed, until they report an arrival. They report through the global gTravelEventCode, which has
 * to be read before the next planner call. The fixtures collect trace lines and fired triggers for
 * the checks.
 */
#include "kernel/atoms/atom_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tests/kernel/atoms/atom_test_fixture.h"
#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/atoms/atom_bindings.h"

namespace kq::testing {
namespace {

constexpr double kPi = std::numbers::pi;
// Used where roots, sines or several phases add rounding. Values that the planners assign
// outright, such as the target on arrival, are compared exactly instead.
constexpr double kEps = 1e-6;

void ExpectNear(const Vector3d& actual, const Vector3d& expected, const std::string& what) {
    EXPECT_NEAR(actual.X, expected.X, kEps) << what;
    EXPECT_NEAR(actual.Y, expected.Y, kEps) << what;
    EXPECT_NEAR(actual.Z, expected.Z, kEps) << what;
}

class AtomMotionTest : public AtomTreeFixture {
protected:
    // The language module is loaded because several tests look for its texts in the trace.
    AtomMotionTest() {
        LoadLanguageModule(kDefaultLanguage);
        PreviousSink_ = SetTraceSink([this](const std::string& text, bool) { Trace.push_back(text); });
    }
    // The sink captures this, so the previous one has to be back before the fixture is gone.
    ~AtomMotionTest() override { SetTraceSink(std::move(PreviousSink_)); }

    // Grows over the whole test; a test that counts lines per round has to clear it first.
    std::vector<std::string> Trace;

private:
    TraceSink PreviousSink_;
};

// Reading and bringing up to date

TEST_F(AtomMotionTest, SpeedMovesTheLocationUntilUpdateMotionStoresIt) {
    A->Location = {3, 4, 5};
    TAtomHandler::SetSpeed(*A, 1, 0, 0, 0);
    EXPECT_DOUBLE_EQ(TAtomHandler::XLocAt(*A, 10), 13);
    EXPECT_DOUBLE_EQ(TAtomHandler::YLocAt(*A, 10), 4);
    EXPECT_EQ(A->Location, (Vector3d{3, 4, 5})) << "reading does not store";
    // After this the stored location is 13 at Stamp 10, so the reading at 12 adds only the 2 units
    // since then and gives 15, not 25.
    TAtomHandler::UpdateMotion(*A, 10);
    EXPECT_EQ(A->Location, (Vector3d{13, 4, 5}));
    EXPECT_EQ(A->Stamp, 10);
    EXPECT_DOUBLE_EQ(TAtomHandler::XLocAt(*A, 12), 15);
}

TEST_F(AtomMotionTest, AccelerationAddsHalfATimesTSquaredAndRaisesTheSpeed) {
    TAtomHandler::SetSpeedChange(*A, 2, 0, -1, 0);
    // Starting from rest, 2 * 3 * 3 / 2 = 9 along X and -1 * 3 * 3 / 2 = -4.5 along Z.
    ExpectNear(TAtomHandler::LocationAt(*A, 3), {9, 0, -4.5}, "location after 3");
    ExpectNear(TAtomHandler::SpeedAt(*A, 3), {6, 0, -3}, "speed after 3");
    EXPECT_DOUBLE_EQ(TAtomHandler::XSpeedAt(*A, 3), 6);
    TAtomHandler::UpdateMotion(*A, 3);
    ExpectNear(A->Speed, {6, 0, -3}, "stored speed");
    // Counted from the state stored at 3: the old location, plus one unit at speed 6, plus half of
    // the acceleration 2, which gives 16 along X.
    ExpectNear(TAtomHandler::LocationAt(*A, 4), {9 + 6 + 1, 0, -4.5 - 3 - 0.5}, "one unit later");
}

TEST_F(AtomMotionTest, AStandingAtomReadsItsStoredValuesAtAnyTime) {
    A->Location = {1, 2, 3};
    A->Speed = {5, 5, 5}; // not Moving: the speed is not applied
    EXPECT_EQ(TAtomHandler::LocationAt(*A, 100), (Vector3d{1, 2, 3}));
    EXPECT_EQ(TAtomHandler::SpeedAt(*A, 100), (Vector3d{5, 5, 5}));
}

// Both setters return the new Moving flag. It is false only when speed and speed change are both
// zero, so the order in which they are cleared matters for what each call returns.
TEST_F(AtomMotionTest, MovingFollowsBothSpeedAndSpeedChange) {
    TAtomHandler::SetSpeedChange(*A, 0, 1, 0, 0);
    EXPECT_TRUE(TAtomHandler::SetSpeed(*A, 0, 0, 0, 0)) << "a non-zero SpeedChange keeps it moving";
    EXPECT_FALSE(TAtomHandler::SetSpeedChange(*A, 0, 0, 0, 0));
    EXPECT_FALSE(A->Moving);
    EXPECT_TRUE(TAtomHandler::SetSpeed(*A, 0, 0, -1, 0));
}

TEST_F(AtomMotionTest, SettersBringTheMotionUpToTheirTime) {
    TAtomHandler::SetSpeed(*A, 2, 0, 0, 0);
    TAtomHandler::SetSpeed(*A, 0, 3, 0, 5); // the first 5 units ran at (2, 0, 0)
    // 5 units at 2 give X = 10, and the 2 units from 5 to 7 at 3 give Y = 6. Had the second setter
    // not stored the motion first, the 10 would be lost.
    ExpectNear(TAtomHandler::LocationAt(*A, 7), {10, 6, 0}, "after the change of speed");
    TAtomHandler::SetRotationSpeed(*A, true, 90, 7);
    // Setting the location at 8 also brings the angle up to date: one unit at 90 degrees per unit.
    // Otherwise the new Stamp would swallow that turn.
    TAtomHandler::SetLocation(*A, 0, 0, 0, 8);
    EXPECT_EQ(A->Stamp, 8);
    EXPECT_NEAR(A->RotationAc, kPi / 2, kEps) << "the angle turned up to the setter's time";
}

TEST_F(AtomMotionTest, SizeIsStoredWithoutSigns) {
    TAtomHandler::SetSize(*A, -2, 3, -4);
    EXPECT_EQ(A->Size, (Vector3d{2, 3, 4}));
}

// The flag picks the angle, true for RotationAc and false for RotationAs. Angles and their speeds
// are given in degrees and kept in radians.
TEST_F(AtomMotionTest, RotationsAreSetInDegreesAndTurnWithTheirSpeed) {
    TAtomHandler::SetRotation(*A, true, 180, 0);
    TAtomHandler::SetRotation(*A, false, 45, 0);
    EXPECT_DOUBLE_EQ(A->RotationAc, kPi);
    EXPECT_DOUBLE_EQ(A->RotationAs, kPi / 4);
    TAtomHandler::SetRotationSpeed(*A, true, 90, 0);
    TAtomHandler::SetRotationSpeed(*A, false, -45, 0);
    EXPECT_DOUBLE_EQ(TAtomHandler::RotationAcAt(*A, 1), kPi + kPi / 2);
    // A full turn is not folded back to 0: half a turn plus two quarter turns reads as 2 * pi.
    EXPECT_DOUBLE_EQ(TAtomHandler::RotationAcAt(*A, 2), 2 * kPi);
    EXPECT_DOUBLE_EQ(TAtomHandler::RotationAsAt(*A, 1), 0);
    EXPECT_DOUBLE_EQ(TAtomHandler::RotationAcAt(*A, 0), kPi) << "no time passed";
}

// The bound is checked on the angle at the time asked, not only on the stored one. At time 9 the
// angle is about 9e39 and is returned; at time 20 it would be 2e40 and reads as 0.
TEST_F(AtomMotionTest, AnAngleOfAtLeast1e40ReadsAsZero) {
    A->RotationAc = 1e40;
    A->RotationAs = 5;
    A->RotationSpeedAs = 1e39;
    EXPECT_EQ(TAtomHandler::RotationAcAt(*A, 0), 0);
    EXPECT_EQ(TAtomHandler::RotationAsAt(*A, 9), 9e39 + 5);
    EXPECT_EQ(TAtomHandler::RotationAsAt(*A, 20), 0);
}

// Event bindings

class MotionBindingTest : public AtomMotionTest {
protected:
    // One call of the trigger runner, with its arguments in the order received.
    struct TFired {
        TAtom* Atom;
        TAtom* Involved;
        int Trigger;
        int Code;
    };

    // Binding kind 1, with code 71, belongs to changes of location and translation, and kind 2,
    // with code 72, to rotation. The starting values are assigned to the fields directly, so that
    // no setter fires while the fixture is being built.
    MotionBindingTest() {
        auto views = std::make_unique<HeadlessViewServices>();
        views->SetTriggerRunner([this](TAtom* atom, TAtom* involved, int trigger, int code) {
            Fired.push_back({atom, involved, trigger, code});
        });
        PreviousViews_ = InstallViewServices(std::move(views));
        BindAtomEvent(*A, 1, 71, nullptr, false);
        BindAtomEvent(*A, 2, 72, nullptr, false);
        A->Location = {1, 2, 3};
        A->Translation = {4, 5, 6};
        A->RotationAs = kPi / 2;
    }
    // The runner captures this, so the earlier services must be back before Fired is destroyed.
    ~MotionBindingTest() override { InstallViewServices(std::move(PreviousViews_)); }

    std::vector<TFired> Fired;

private:
    std::unique_ptr<ViewServices> PreviousViews_;
};

// SetLocation and SetTranslation compare with the old value and stay silent when nothing changes,
// while ShiftLocation and SetRotation fire even then. Speeds and size fire neither binding.
TEST_F(MotionBindingTest, SettersFireTheBindingOfTheirKind) {
    struct Case {
        const char* Name;
        void (*Change)(TAtom&);
        int Code; // 0: nothing fires
    };
    // The rows run in order on one atom that is not reset in between, so a "same" row depends on
    // the values left by the rows before it.
    const Case cases[] = {
        {"SetLocation to the same place", [](TAtom& a) { TAtomHandler::SetLocation(a, 1, 2, 3, 0); }, 0},
        {"SetLocation elsewhere", [](TAtom& a) { TAtomHandler::SetLocation(a, 1, 2, 4, 0); }, 71},
        {"ShiftLocation by nothing", [](TAtom& a) { TAtomHandler::ShiftLocation(a, 0, 0, 0, 0); }, 71},
        {"SetTranslation to the same", [](TAtom& a) { TAtomHandler::SetTranslation(a, 4, 5, 6); }, 0},
        {"SetTranslation elsewhere", [](TAtom& a) { TAtomHandler::SetTranslation(a, 0, 5, 6); }, 71},
        {"SetRotation to the same angle", [](TAtom& a) { TAtomHandler::SetRotation(a, false, 90, 0); }, 72},
        {"SetRotationSpeed", [](TAtom& a) { TAtomHandler::SetRotationSpeed(a, true, 10, 0); }, 0},
        {"SetSpeed", [](TAtom& a) { TAtomHandler::SetSpeed(a, 1, 0, 0, 0); }, 0},
        {"SetSize", [](TAtom& a) { TAtomHandler::SetSize(a, 2, 2, 2); }, 0},
    };
    for (const Case& c : cases) {
        Fired.clear();
        c.Change(*A);
        if (c.Code == 0) {
            EXPECT_TRUE(Fired.empty()) << c.Name;
            continue;
        }
        ASSERT_EQ(Fired.size(), 1u) << c.Name;
        EXPECT_EQ(Fired[0].Atom, A) << c.Name;
        EXPECT_EQ(Fired[0].Involved, A) << c.Name;
        EXPECT_EQ(Fired[0].Trigger, static_cast<int>(TAtomTrigger::OnEvent)) << c.Name;
        EXPECT_EQ(Fired[0].Code, c.Code) << c.Name;
    }
}

// The setter must store the location before it runs the trigger, since the trigger's code reads it
// from the atom.
TEST_F(MotionBindingTest, TheTriggerSeesTheNewLocation) {
    Vector3d seen;
    InstallViewServices(nullptr);
    auto views = std::make_unique<HeadlessViewServices>();
    views->SetTriggerRunner([&seen](TAtom* atom, TAtom*, int, int) { seen = atom->Location; });
    auto previous = InstallViewServices(std::move(views));
    TAtomHandler::SetLocation(*A, 7, 8, 9, 0);
    EXPECT_EQ(seen, (Vector3d{7, 8, 9}));
    // The runner refers to the local variable seen, so these services have to be taken out before
    // the test ends.
    InstallViewServices(std::move(previous));
}

// These are the calls that would fire on A; B has no bindings.
TEST_F(MotionBindingTest, AnAtomWithoutBindingsFiresNothing) {
    TAtomHandler::SetLocation(*B, 5, 5, 5, 0);
    TAtomHandler::ShiftLocation(*B, 1, 0, 0, 0);
    TAtomHandler::SetRotation(*B, true, 10, 0);
    EXPECT_TRUE(Fired.empty());
}

// Frames and distances

TEST_F(AtomMotionTest, LocalToParentTurnsTheLocationByAcAndThePointByAcPlusAs) {
    // In the row 90/90, Ac turns the location (1, 0, 5) to (0, 1, 5), and Ac plus As turns the
    // point (1, 0, 1) by 180 degrees to (-1, 0, 1). Their sum is (-1, 1, 6). Both turns go round
    // the Z axis, so heights are simply added.
    struct Case {
        double AcDegrees, AsDegrees;
        Vector3d Location, Point, Expected;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, {1, 2, 3}, {10, 20, 30}, {11, 22, 33}},
        {90, 0, {1, 0, 0}, {1, 0, 0}, {0, 2, 0}},
        {90, 90, {1, 0, 5}, {1, 0, 1}, {-1, 1, 6}},
        {0, -90, {3, 3, 0}, {0, 2, 0}, {5, 3, 0}},
        {180, 0, {1, 1, 0}, {0, 0, 0}, {-1, -1, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        TAtomHandler::SetRotation(*A, true, c.AcDegrees, 0);
        TAtomHandler::SetRotation(*A, false, c.AsDegrees, 0);
        A->Location = c.Location;
        ExpectNear(TAtomHandler::LocalToParent(*A, c.Point, 0), c.Expected,
                   std::to_string(c.AcDegrees) + "/" + std::to_string(c.AsDegrees));
    }
}

TEST_F(AtomMotionTest, LocalToParentUsesTheMotionAtTheTimeAsked) {
    TAtomHandler::SetSpeed(*A, 1, 0, 0, 0);
    TAtomHandler::SetRotationSpeed(*A, false, 90, 0);
    // At time 1 the atom stands at (1, 0, 0) and has turned by 90 degrees, which takes the point
    // to (0, 1, 0).
    ExpectNear(TAtomHandler::LocalToParent(*A, {1, 0, 0}, 1), {1, 1, 0}, "after one unit");
}

// Each container passed on the way applies its own turn and location. A1 turns (1, 0, 0) to (0, 1,
// 0) and adds 5, then A adds 10. The walk ends at the container asked for, whose own location is
// not added; a null or unrelated container leads to the top.
TEST_F(AtomMotionTest, AbsoluteLocationMapsThroughEveryContainerUpToTheOneAsked) {
    Handler.ModelAtom = A;
    A->Location = {10, 0, 0};
    A1->Location = {5, 0, 0};
    TAtomHandler::SetRotation(*A1, false, 90, 0);
    TAtom* inner = MakeAtom(A1, "inner");
    inner->Location = {1, 0, 0};
    ExpectNear(TAtomHandler::AbsoluteLocation(*inner, A1, 0), {1, 0, 0}, "up to its container");
    ExpectNear(TAtomHandler::AbsoluteLocation(*inner, A, 0), {5, 1, 0}, "through A1's own turn");
    ExpectNear(TAtomHandler::AbsoluteLocation(*inner, nullptr, 0), {15, 1, 0}, "up to the top");
    ExpectNear(TAtomHandler::AbsoluteLocation(*inner, B, 0), {15, 1, 0}, "B is no ancestor");
    ExpectNear(TAtomHandler::AbsoluteLocation(*A, A, 0), {0, 0, 0}, "its own frame");
}

TEST_F(AtomMotionTest, AtomDistanceComparesLocationsOrAbsoluteLocations) {
    Handler.ModelAtom = Main;
    A->Location = {0, 0, 0};
    B->Location = {3, 4, 0};
    EXPECT_DOUBLE_EQ(Handler.AtomDistance(*A, *B, 0), 5);
    EXPECT_DOUBLE_EQ(Handler.AtomDistance(*A, *A, 0), 0);
    TAtomHandler::SetSpeed(*B, 0, 0, 1, 0);
    // B has risen by 12 at that time, so the distance is the root of 3 * 3 + 4 * 4 + 12 * 12 =
    // 169.
    EXPECT_DOUBLE_EQ(Handler.AtomDistance(*A, *B, 12), 13) << "at the time asked";
    A->Location = {10, 0, 0};
    A1->Location = {0, 0, 0};
    C->Location = {10, 0, 12};
    C1->Location = {0, 5, 0};
    // Comparing the plain locations (0, 0, 0) and (0, 5, 0) would give 5. Through the containers
    // they are (10, 0, 0) and (10, 5, 12), which lie 13 apart.
    EXPECT_DOUBLE_EQ(Handler.AtomDistance(*A1, *C1, 0), 13) << "in different containers";
}

// Trip tables: each trip is planned phase after phase, as a script does when the planner's time has
// passed, until the planner reports the arrival. Expected times and positions are those of the
// speed profile worked out by hand (accelerate, cruise, brake).

using TPlanner = double (*)(TAtom&, bool, double, double, double, double, double, double, double, double);

// One row of a trip table. Speeds after arrival default to zero, so only trips with an end speed
// have to give FinalSpeed.
struct TTrip {
    const char* Name;
    Vector3d Start;
    Vector3d StartSpeed;
    Vector3d Target;
    double MaxSpeed, EndSpeed, Accel, Decel;
    double ArrivalTime;
    // Times must rise, because Drive goes through the list once. They may lie after the arrival.
    std::vector<std::pair<double, Vector3d>> Positions; // time, position
    Vector3d FinalSpeed;
};

struct TTripResult {
    // Stays at -1 when the planner reports no arrival within the phases allowed, and the
    // comparison in CheckTrips then fails.
    double ArrivalTime = -1;
    std::vector<Vector3d> Positions;
    Vector3d FinalLocation;
    Vector3d FinalSpeed;
};

// Plays the part of a script: it plans a phase, lets its length pass and plans again. The fields
// are assigned directly to wipe out what the trip before left on the shared atom, and the clock
// starts at 0 together with Stamp.
TTripResult Drive(TPlanner plan, TAtom& atom, const TTrip& trip) {
    atom.Location = trip.Start;
    atom.Speed = trip.StartSpeed;
    atom.SpeedChange = {};
    // Assigning Speed does not update Moving, and without Moving the start speed would be ignored
    // when the position is read.
    atom.Moving = IsNonZeroVector(trip.StartSpeed);
    atom.Stamp = 0;
    TTripResult result;
    double now = 0;
    std::size_t next = 0;
    // The bound keeps a planner that never arrives from hanging the test.
    for (int phase = 0; phase < 20; ++phase) {
        const double length = plan(atom, false, trip.Target.X, trip.Target.Y, trip.Target.Z, trip.MaxSpeed,
                                   trip.EndSpeed, trip.Accel, trip.Decel, now);
        // Both conditions are needed: the arrival is the call that returns length 0 with code 2,
        // and a planned phase reports code 1.
        if (gTravelEventCode == 2 && length == 0) {
            result.ArrivalTime = now;
            break;
        }
        // Positions that fall into this phase are read now, since the next plan replaces the
        // motion they depend on.
        for (; next < trip.Positions.size() && trip.Positions[next].first <= now + length; ++next)
            result.Positions.push_back(TAtomHandler::LocationAt(atom, trip.Positions[next].first));
        now += length;
    }
    // Times after the arrival are read from the motion the planner left behind. The trip with end
    // speed 4 arrives at 13.4, so at 15.4 it is 8 beyond the target, at 108.
    for (; next < trip.Positions.size(); ++next)
        result.Positions.push_back(TAtomHandler::LocationAt(atom, trip.Positions[next].first));
    result.FinalLocation = atom.Location;
    result.FinalSpeed = atom.Speed;
    return result;
}

void CheckTrips(TPlanner plan, TAtom& atom, const std::vector<TTrip>& trips) {
    for (const TTrip& trip : trips) {
        const TTripResult r = Drive(plan, atom, trip);
        EXPECT_NEAR(r.ArrivalTime, trip.ArrivalTime, kEps) << trip.Name;
        // A fatal check, because the loop below indexes both lists by the same number.
        ASSERT_EQ(r.Positions.size(), trip.Positions.size()) << trip.Name;
        for (std::size_t i = 0; i < trip.Positions.size(); ++i)
            ExpectNear(r.Positions[i], trip.Positions[i].second,
                       std::string(trip.Name) + " at " + std::to_string(trip.Positions[i].first));
        EXPECT_EQ(r.FinalLocation, trip.Target) << trip.Name << ": stands exactly on the target";
        ExpectNear(r.FinalSpeed, trip.FinalSpeed, std::string(trip.Name) + ": speed after arrival");
    }
}

// Trips that both planners make alike (no start speed above the maximum).
const std::vector<TTrip>& CommonTrips() {
    // Half of the 20 is used for gaining speed, and v * v = 2 * 2 * 10 = 40 gives the peak of
    // about 6.32, below the maximum of 10. There is therefore no cruise.
    static const double peak = std::sqrt(40.0); // 0 -> peak over 10 at acceleration 2
    // The peak is reached after about 3.16 units, and braking at the same rate doubles that to an
    // arrival at about 6.32.
    static const double tPeak = peak / 2;
    // clang-format off
    static const std::vector<TTrip> trips = {
        {"trapezoid", {}, {}, {100, 0, 0}, 10, 0, 2, 5,
         // accelerate 5 (25), cruise 6.5 (65), brake 2 (10)
         13.5, {{3, {9, 0, 0}}, {8, {55, 0, 0}}, {12.5, {97.5, 0, 0}}, {20, {100, 0, 0}}}, {}},
        {"triangle", {}, {}, {20, 0, 0}, 10, 0, 2, 2,
         2 * tPeak, {{2, {4, 0, 0}}, {5, {10 + peak * (5 - tPeak) - (5 - tPeak) * (5 - tPeak), 0, 0}}}, {}},
        {"end speed", {}, {}, {100, 0, 0}, 10, 4, 2, 2,
         // accelerate 5 (25), cruise 5.4 (54), brake to 4 in 3 (21); then on at 4
         13.4, {{12, {79 + 16 - 2.56, 0, 0}}, {15.4, {108, 0, 0}}}, {4, 0, 0}},
        {"constant speed", {}, {}, {30, 40, 0}, 5, 0, 0, 0, 10, {{4, {12, 16, 0}}}, {}},
        {"diagonal", {}, {}, {30, 40, 0}, 5, 0, 1, 1,
         // 12.5 + 25 + 12.5 along the direction (0.6, 0.8)
         15, {{2, {1.2, 1.6, 0}}, {10, {22.5, 30, 0}}}, {}},
        {"acceleration only", {}, {}, {9, 0, 0}, 10, 0, 2, 0, 3, {{2, {4, 0, 0}}}, {}},
        {"from a speed below the maximum", {}, {5, 0, 0}, {100, 0, 0}, 10, 0, 1, 1,
         // accelerate 5 -> 10 in 5 (37.5), cruise 1.25 (12.5), brake 10 (50)
         16.25, {{2, {12, 0, 0}}, {6, {47.5, 0, 0}}}, {}},
        {"braking only", {}, {10, 0, 0}, {50, 0, 0}, 10, 0, 0, 2,
         // cruise 2.5 (25), brake 5 (25)
         7.5, {{6.5, {49, 0, 0}}}, {}},
        {"braking only, too short for the maximum", {}, {10, 0, 0}, {16, 0, 0}, 10, 0, 0, 2,
         2, {{1, {9, 0, 0}}}, {}},
        {"away from the origin, downward", {10, 10, 5}, {}, {10, 10, -15}, 4, 0, 2, 2,
         // accelerate 2 (4), cruise 3 (12), brake 2 (4)
         7, {{1, {10, 10, 4}}, {4, {10, 10, -7}}}, {}},
    };
    // clang-format on
    return trips;
}

TEST_F(AtomMotionTest, TravelToTripTable) {
    // In the row that is too short for the maximum, 10t - t * t = 16 gives t = 2. The atom would
    // still run at 6 there, yet the final speed expected after arrival is 0.
    CheckTrips(&TAtomHandler::TravelTo, *A, CommonTrips());
    // clang-format off
    CheckTrips(&TAtomHandler::TravelTo, *A, {
        {"a start speed above the maximum is cut at once", {}, {20, 0, 0}, {100, 0, 0}, 10, 0, 1, 1,
         // cruise 5 at 10 (50), brake 10 (50)
         15, {{2, {20, 0, 0}}}, {}},
    });
    // clang-format on
}

// The extra TravelTo trip is left out here, because MovingTo does not cut a start speed above the
// maximum at once.
TEST_F(AtomMotionTest, MovingToTripTable) {
    CheckTrips(&TAtomHandler::MovingTo, *A, CommonTrips());
}

TEST_F(AtomMotionTest, TripsStartFromThePositionAtTheTimeOfPlanning) {
    TAtomHandler::SetSpeed(*A, 1, 0, 0, 0);
    // The speed set at time 0 has carried the atom to 10 by the time of planning, so 10 remain at
    // speed 2.
    const double t = TAtomHandler::TravelTo(*A, false, 20, 0, 0, 2, 0, 0, 0, 10);
    EXPECT_DOUBLE_EQ(t, 5) << "the atom stands at 10 at time 10";
    EXPECT_EQ(A->Stamp, 10);
    ExpectNear(A->Speed, {2, 0, 0}, "speed");
}

// Planner edge cases

TEST_F(AtomMotionTest, TravelToWithoutMaximumSpeedReportsAndPlansNothing) {
    TAtomHandler::SetSpeed(*A, 3, 0, 0, 0);
    // The result 1e41 comes with code 1, so it is no arrival and stands for no real trip time. The
    // speed 3 set before is cleared all the same, and the atom stays where it is.
    EXPECT_EQ(TAtomHandler::TravelTo(*A, false, 10, 0, 0, 0, 0, 1, 1, 0), 1e41);
    EXPECT_EQ(gTravelEventCode, 1);
    EXPECT_EQ(A->Speed, Vector3d{});
    EXPECT_EQ(A->SpeedChange, Vector3d{});
    ASSERT_EQ(Trace.size(), 1u);
    EXPECT_NE(Trace[0].find(GetLangText(1401)), std::string::npos);
    EXPECT_EQ(Trace[0].find("[text"), std::string::npos);
}

TEST_F(AtomMotionTest, MovingToWithoutMaximumSpeedReportsAndPlansNothing) {
    // The refusal must be the same with and without acceleration, that is, also for a trip at
    // constant speed.
    for (double accel : {0.0, 1.0}) {
        Trace.clear();
        // The planner clears the speed in each round, so it is set again to show that it is
        // cleared.
        TAtomHandler::SetSpeed(*A, 3, 0, 0, 0);
        EXPECT_EQ(TAtomHandler::MovingTo(*A, false, 10, 0, 0, 0, 0, accel, accel, 0), 1e41) << accel;
        EXPECT_EQ(gTravelEventCode, 1);
        EXPECT_EQ(A->Speed, Vector3d{});
        ASSERT_EQ(Trace.size(), 1u);
        EXPECT_NE(Trace[0].find(GetLangText(1403)), std::string::npos);
    }
}

TEST_F(AtomMotionTest, ConstantSpeedTripTakesDistanceOverMaximumSpeed) {
    for (TPlanner plan : {&TAtomHandler::TravelTo, &TAtomHandler::MovingTo}) {
        A->Location = {1, 1, 1};
        // The target is 8 away along Z, and 8 / 4 = 2. With acceleration and deceleration both 0
        // the maximum speed applies from the start.
        EXPECT_DOUBLE_EQ(plan(*A, false, 1, 1, 9, 4, 0, 0, 0, 0), 2);
        EXPECT_EQ(gTravelEventCode, 1);
        ExpectNear(A->Speed, {0, 0, 4}, "speed");
        EXPECT_TRUE(A->Moving);
    }
}

TEST_F(AtomMotionTest, TravelToThePresentPositionIsAnArrival) {
    A->Location = {2, 2, 2};
    TAtomHandler::SetSpeed(*A, 1, 0, 0, 0);
    // End speed 0 means the old speed 1 must not survive the arrival, or the atom would drift off
    // the target.
    EXPECT_EQ(TAtomHandler::TravelTo(*A, false, 2, 2, 2, 5, 0, 1, 1, 0), 0);
    EXPECT_EQ(gTravelEventCode, 2);
    EXPECT_FALSE(A->Moving);
    EXPECT_EQ(A->Speed, Vector3d{});
}

// The order of choice is the small distance still left, then the present speed, then the speed
// change. In the first row 0.00005 along Z is close enough to arrive, but still gives the
// direction (0, 0, -1) for the end speed 3. With none of the three the atom stands.
TEST_F(AtomMotionTest, AnArrivalWithEndSpeedKeepsTheDirectionOfDeltaSpeedOrSpeedChange) {
    struct Case {
        const char* Name;
        Vector3d Start, Speed, SpeedChange;
        Vector3d ExpectedSpeed;
        bool Moving;
    };
    const Case cases[] = {
        {"direction to the target", {0, 0, 0.00005}, {1, 0, 0}, {}, {0, 0, -3}, true},
        {"present speed", {}, {0, 2, 0}, {}, {0, 3, 0}, true},
        {"direction to the target against the present speed", {0.00005, 0, 0}, {1, 0, 0}, {}, {-3, 0, 0}, true},
        {"speed change", {}, {}, {0, 0, 4}, {0, 0, 3}, true},
        {"no direction at all", {}, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        A->Location = c.Start;
        A->Speed = c.Speed;
        A->SpeedChange = c.SpeedChange;
        // Cleared beforehand, so that a true value afterwards can only come from the planner.
        A->Moving = false;
        EXPECT_EQ(TAtomHandler::TravelTo(*A, false, 0, 0, 0, 5, 3, 1, 1, 0), 0) << c.Name;
        ExpectNear(A->Speed, c.ExpectedSpeed, c.Name);
        EXPECT_EQ(A->Moving, c.Moving) << c.Name;
        EXPECT_EQ(A->SpeedChange, Vector3d{}) << c.Name;
        EXPECT_EQ(A->Location, Vector3d{}) << c.Name;
    }
}

TEST_F(AtomMotionTest, TravelToEndSpeedIsCappedOnlyOncePlanningBegan) {
    A->Location = {0.00001, 0, 0};
    // The maximum is 2 and the end speed 9. So close to the target the arrival is found before the
    // end speed is compared with the maximum.
    TAtomHandler::TravelTo(*A, false, 0, 0, 0, 2, 9, 1, 0, 0);
    ExpectNear(A->Speed, {-9, 0, 0}, "arrival before any planning keeps the end speed given");
    // Cruising at the maximum leaves less than 0.001 time units; without deceleration that is the
    // arrival, at the end speed cut to the maximum.
    A->Location = {0.001, 0, 0};
    TAtomHandler::SetSpeed(*A, -2, 0, 0, 0);
    // The distance 0.001 at speed 2 takes 0.0005 time units.
    EXPECT_EQ(TAtomHandler::TravelTo(*A, false, 0, 0, 0, 2, 9, 1, 0, 0), 0);
    EXPECT_EQ(gTravelEventCode, 2);
    EXPECT_EQ(A->Location, Vector3d{});
    EXPECT_EQ(A->Speed, (Vector3d{-2, 0, 0}));
}

// With 0.0002 left at a speed of 0.5, about 0.0004 time units remain, too little for a phase of
// its own. This arrival differs from the others: the location is left as it is, and the end speed
// 3 is taken although the maximum is 1.
TEST_F(AtomMotionTest, TravelToEndsAFinalPhaseTooShortToPlanAtTheEndSpeedGiven) {
    A->Location = {0.0002, 0, 0};
    TAtomHandler::SetSpeed(*A, -0.5, 0, 0, 0);
    EXPECT_EQ(TAtomHandler::TravelTo(*A, false, 0, 0, 0, 1, 3, 1, 1, 0), 0);
    EXPECT_EQ(gTravelEventCode, 2);
    EXPECT_EQ(A->Speed, (Vector3d{-3, 0, 0})) << "the end speed as given, not cut to the maximum";
    EXPECT_EQ(A->SpeedChange, Vector3d{});
    EXPECT_EQ(A->Location, (Vector3d{0.0002, 0, 0})) << "not placed on the target";
}

// Here the atom is put exactly on the target, and any remaining speed change is cleared so that
// the end speed stays constant afterwards.
TEST_F(AtomMotionTest, ACruiseEndingWithinAThousandthIsAnArrivalForBothPlanners) {
    // End speed equal to the maximum: nothing to brake, 0.0005 left at speed 1.
    for (TPlanner plan : {&TAtomHandler::TravelTo, &TAtomHandler::MovingTo}) {
        A->Location = {0.0005, 0, 0};
        TAtomHandler::SetSpeed(*A, -1, 0, 0, 0);
        EXPECT_EQ(plan(*A, false, 0, 0, 0, 1, 1, 1, 1, 0), 0);
        EXPECT_EQ(gTravelEventCode, 2);
        EXPECT_EQ(A->Location, Vector3d{});
        EXPECT_EQ(A->Speed, (Vector3d{-1, 0, 0}));
        EXPECT_EQ(A->SpeedChange, Vector3d{});
    }
}

// All plans are made at time 0, so the atom still stands at (1, 1) for each of them. The first
// trip runs along +Y and gives 90 degrees, the second along -X and gives 180. The third would
// point along -Y, but its flag is false.
TEST_F(AtomMotionTest, TurningPointsTheAtomAlongTheTrip) {
    for (TPlanner plan : {&TAtomHandler::TravelTo, &TAtomHandler::MovingTo}) {
        A->Location = {1, 1, 0};
        A->RotationAs = 0;
        plan(*A, true, 1, 4, 0, 1, 0, 1, 1, 0);
        EXPECT_DOUBLE_EQ(A->RotationAs, kPi / 2);
        plan(*A, true, -2, 1, 0, 1, 0, 0, 0, 0);
        EXPECT_DOUBLE_EQ(A->RotationAs, kPi);
        plan(*A, false, 1, -5, 0, 1, 0, 0, 0, 0);
        EXPECT_DOUBLE_EQ(A->RotationAs, kPi) << "without the flag the atom keeps its angle";
    }
}

TEST_F(AtomMotionTest, MovingToBrakesASpeedAboveTheMaximumWithoutTurning) {
    A->Location = {0, 0, 0};
    TAtomHandler::SetSpeed(*A, 0, 10, 0, 0);
    // A speed change left from before, so that the check for zero below proves the planner removed
    // it.
    TAtomHandler::SetSpeedChange(*A, 0, 1, 0, 0);
    // tB = 5, dB = 5 * (10 - 5) = 25: the atom keeps its speed for (100 - 25) / 5.
    EXPECT_DOUBLE_EQ(TAtomHandler::MovingTo(*A, true, 0, 100, 0, 5, 0, 1, 1, 0), 15);
    EXPECT_EQ(gTravelEventCode, 1);
    EXPECT_EQ(A->Speed, (Vector3d{0, 10, 0}));
    EXPECT_EQ(A->SpeedChange, Vector3d{});
    EXPECT_TRUE(A->Moving);
    EXPECT_EQ(A->RotationAs, 0);
}

TEST_F(AtomMotionTest, MovingToBrakesWhenTheTargetLiesWithinTheBraking) {
    // The length solves 10t - t * t / 2 = 18, which gives t = 2. The plan keeps the present speed
    // 10 as the start of the phase and puts the braking into SpeedChange.
    TAtomHandler::SetSpeed(*A, 10, 0, 0, 0);
    // From 10 at deceleration 1 over 18: the speed drops to 9 in 2 units.
    EXPECT_NEAR(TAtomHandler::MovingTo(*A, false, 18, 0, 0, 5, 0, 1, 1, 0), 2, kEps);
    EXPECT_EQ(A->Speed, (Vector3d{10, 0, 0}));
    ExpectNear(A->SpeedChange, {-1, 0, 0}, "braking");
}

// The 0.005 left at about 10 takes roughly 0.0005 time units. Instead of leaving that to a phase,
// the planner moves the atom ahead itself, by t times the speed left, and stores the speed already
// cut to 5. It still returns t, so the caller's clock has to advance by it.
TEST_F(AtomMotionTest, MovingToStepsAVeryShortBrakingAtOnce) {
    TAtomHandler::SetSpeed(*A, 10, 0, 0, 0);
    const double t = TAtomHandler::MovingTo(*A, false, 0.005, 0, 0, 5, 0, 1, 1, 0);
    EXPECT_GT(t, 0);
    EXPECT_LE(t, 0.001);
    EXPECT_NEAR(A->Location.X, t * (10 - t), 1e-12);
    EXPECT_EQ(A->Speed, (Vector3d{5, 0, 0})) << "the speed left, cut to the maximum";
    EXPECT_EQ(A->SpeedChange, Vector3d{});
}

TEST_F(AtomMotionTest, MovingToArrivalWithASpeedButNoDirectionReports) {
    A->Location = {};
    // The atom is on the target with no speed and no speed change, so the end speed has no
    // direction to follow. MovingTo then stops the atom and writes one trace line, but still
    // reports the arrival.
    TAtomHandler::MovingTo(*A, false, 0, 0, 0, 5, 0.00005, 1, 1, 0);
    EXPECT_EQ(gTravelEventCode, 2);
    EXPECT_FALSE(A->Moving);
    EXPECT_EQ(A->Speed, Vector3d{});
    ASSERT_EQ(Trace.size(), 1u);
    EXPECT_NE(Trace[0].find(GetLangText(1402)), std::string::npos);
}

// With both rates given, a speed of 6 is kept even though the end speed is 2. If either rate is 0,
// the end speed is taken. A speed within a hair of the end speed counts as reached and is set to
// it exactly: 4.00001 becomes 4, a gap the tolerance of 1e-6 would notice.
TEST_F(AtomMotionTest, MovingToArrivalKeepsItsSpeedUnlessTheEndSpeedIsReached) {
    struct Case {
        const char* Name;
        double Speed, EndSpeed, Accel, Decel;
        double Expected;
    };
    const Case cases[] = {
        {"end speed reached", 4.00001, 4, 1, 1, 4},
        {"no deceleration, end speed below", 6, 2, 1, 0, 2},
        {"no acceleration, end speed below", 6, 2, 0, 1, 2},
        {"end speed not reached", 6, 2, 1, 1, 6},
    };
    for (const Case& c : cases) {
        A->Location = {};
        A->Speed = {0, c.Speed, 0};
        A->SpeedChange = {};
        A->Moving = true;
        // Planned at the atom's own Stamp, so no time passes and the values assigned above are
        // what the planner sees.
        EXPECT_EQ(TAtomHandler::MovingTo(*A, false, 0, 0, 0, 10, c.EndSpeed, c.Accel, c.Decel, A->Stamp), 0);
        ExpectNear(A->Speed, {0, c.Expected, 0}, c.Name);
    }
}

// Braking from 10 to 9.99 at rate 1 would need about 0.1, but the target is 0.02 away. After some
// 0.002 time units the speed is still about 9.998, so the second call must assign the end speed
// and the target itself instead of keeping the values reached.
TEST_F(AtomMotionTest, ATravelToBrakingArrivalGivesExactlyTheEndSpeed) {
    TAtomHandler::SetSpeed(*A, 10, 0, 0, 0);
    const double t = TAtomHandler::TravelTo(*A, false, 0.02, 0, 0, 10, 9.99, 0, 1, 0);
    EXPECT_EQ(gTravelEventCode, 1);
    TAtomHandler::TravelTo(*A, false, 0.02, 0, 0, 10, 9.99, 0, 1, t);
    EXPECT_EQ(gTravelEventCode, 2);
    EXPECT_EQ(A->Speed, (Vector3d{9.99, 0, 0}));
    EXPECT_EQ(A->Location, (Vector3d{0.02, 0, 0}));
}

} // namespace
} // namespace kq::testing
