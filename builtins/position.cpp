/*
 * Gives scripts their access to the place, size, speed and rotation of atoms and to trip times and
 * plans. Two tables connect built-in numbers to code: the routine rows answer a call with a
 * number, the target rows carry out a Set on the same number. Code that needs an atom resolves it
 * through AtomParam and stops when that gives nullptr, a routine then answering 0. Templates
 * produce most rows from a field, an axis or a handler function, so a similar built-in needs
 * little more than a new row. Time comes from gInterpreter, which must exist before a routine asks
 * for it.
 */
#include "builtins/position.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

#include "kernel/base/lang_texts.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/view_types.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_motion.h"
#include "kernel/atoms/atom_references.h"

namespace kq {

namespace {

// 180 / pi: a stored angle of pi / 2 radians, about 1.5708, is read by a script as 90.
constexpr long double kRadToDeg = 57.295779513082320877L;
// Number of the language text that PerRowParam puts into its report.
constexpr int kDivisionByZeroText = 9707;

using TAxis = double Vector3d::*;
// Pointers to members, so that one template serves all three axes and the axis is fixed when the
// row is instantiated.
constexpr TAxis kX = &Vector3d::X;
constexpr TAxis kY = &Vector3d::Y;
constexpr TAxis kZ = &Vector3d::Z;

// A vector of an atom at time T.
using TVectorAt = Vector3d (*)(const TAtom& atom, double t);
// An angle of an atom at time T, in radians (per time unit for speeds).
using TAngleAt = double (*)(const TAtom& atom, double t);

double Now() {
    return gInterpreter->SimulatedTime();
}

// The atom of parameter K (a when missing); nullptr, after the report, when none resolves.
TAtom* AtomParam(TScriptNode* node, int k) {
    TAtom* atom = nullptr;
    AtomParameter(node, k, atom);
    return atom;
}

// Gives a stored field the signature of TVectorAt, so that VectorReader takes it just like a value
// computed for a time; the time is ignored.
template <Vector3d TAtom::*Field> Vector3d Stored(const TAtom& atom, double) {
    return atom.*Field;
}

// The counterpart of Stored for TAngleAt: the field is returned in radians and DegreesReader does
// the conversion.
template <double TAtom::*Field> double StoredAngle(const TAtom& atom, double) {
    return atom.*Field;
}

// --- Readers ---

template <TVectorAt Value, TAxis Axis> long double VectorReader(int, TScriptNode* node, std::string&) {
    const TAtom* atom = AtomParam(node, 1);
    // The whole vector is computed and one component picked, so reading x, y and z takes three
    // separate calls. A 0 can also mean that no atom was found.
    return atom != nullptr ? Value(*atom, Now()).*Axis : 0;
}

template <TAngleAt Angle> long double DegreesReader(int, TScriptNode* node, std::string&) {
    const TAtom* atom = AtomParam(node, 1);
    return atom != nullptr ? Angle(*atom, Now()) * kRadToDeg : 0;
}

// The atom's origin in the frame of the reference atom; a ends as the reference atom.
template <TAxis Axis> long double AbsoluteReader(int, TScriptNode* node, std::string&) {
    const TAtom* atom = AtomParam(node, 1);
    if (atom == nullptr) return 0;
    // Resolved after the atom itself, because the parameter resolved last decides what a is
    // afterwards.
    const TAtom* reference = AtomParam(node, 2);
    if (reference == nullptr) return 0;
    return TAtomHandler::AbsoluteLocation(*atom, reference, Now()).*Axis;
}

// --- Setters ---

// Changes an atom by a vector at time T.
using TVectorSetter = void (*)(TAtom& atom, const Vector3d& v, double t);

void ApplyLocation(TAtom& atom, const Vector3d& v, double t) {
    TAtomHandler::SetLocation(atom, v.X, v.Y, v.Z, t);
}
void ApplyShift(TAtom& atom, const Vector3d& v, double t) {
    TAtomHandler::ShiftLocation(atom, v.X, v.Y, v.Z, t);
}
// The time is dropped here and in ApplySize, since the handler takes none for these two; the
// parameter remains so that the function fits TVectorSetter.
void ApplyTranslation(TAtom& atom, const Vector3d& v, double) {
    TAtomHandler::SetTranslation(atom, v.X, v.Y, v.Z);
}
void ApplySize(TAtom& atom, const Vector3d& v, double) {
    TAtomHandler::SetSize(atom, v.X, v.Y, v.Z);
}
void ApplySpeed(TAtom& atom, const Vector3d& v, double t) {
    TAtomHandler::SetSpeed(atom, v.X, v.Y, v.Z, t);
}
void ApplySpeedChange(TAtom& atom, const Vector3d& v, double t) {
    TAtomHandler::SetSpeedChange(atom, v.X, v.Y, v.Z, t);
}

// Parameters 1-3 as numbers.
Vector3d VectorParams(TScriptNode* node) {
    // Separate statements keep the script expressions running in the order of the parameters.
    const double x = static_cast<double>(Num(node, 1));
    const double y = static_cast<double>(Num(node, 2));
    const double z = static_cast<double>(Num(node, 3));
    return {x, y, z};
}

// x, y, z and the atom as parameter 4, which is resolved first.
template <TVectorSetter Apply> long double VectorSetter(int, TScriptNode* node, std::string&) {
    // Without an atom the three numbers are never evaluated, so side effects in their expressions
    // do not happen.
    TAtom* atom = AtomParam(node, 4);
    if (atom == nullptr) return 0;
    Apply(*atom, VectorParams(node), Now());
    // Setters answer 0 on success as well, so a script cannot tell from the result whether the
    // atom was found.
    return 0;
}

long double StopAtom(int, TScriptNode* node, std::string&) {
    TAtom* atom = AtomParam(node, 1);
    if (atom == nullptr) return 0;
    TAtomHandler::SetSpeed(*atom, 0, 0, 0, Now());
    // Zeroing the speed alone would leave the atom's acceleration in place.
    TAtomHandler::SetSpeedChange(*atom, 0, 0, 0, Now());
    return 0;
}

// Sizes, icon (not checked against the icon list) and colour; the atom is parameter 6.
long double SetAtomAppearance(int, TScriptNode* node, std::string&) {
    TAtom* atom = AtomParam(node, 6);
    if (atom == nullptr) return 0;
    // The size is set before parameters 4 and 5 are evaluated, so an expression there that reads
    // the size gets the new one.
    ApplySize(*atom, VectorParams(node), Now());
    std::string text;
    atom->Icon = Int(node, 4, text);
    const Vector3f colour = ColorToVector3f(Int(node, 5, text));
    atom->Color = {colour.X, colour.Y, colour.Z};
    return 0;
}

// Per-row as an integer divisor; 0 is reported as an integer division by zero.
bool PerRowParam(TScriptNode* node, std::int64_t& perRow) {
    std::string text;
    perRow = Int(node, 3, text);
    if (perRow != 0) return true;
    // The exception is built but not thrown: the interpreter receives it as a report and control
    // returns here, so callers must check the result and leave before they divide.
    gInterpreter->ReportEvaluationException(
        node, std::make_exception_ptr(std::domain_error(GetLangText(kDivisionByZeroText))));
    return false;
}

// The n-th of a series: per-row atoms in a row along x, rows stacked by the atom's z size. The
// per-row parameter is read once for each division.
long double AutoLocate(int, TScriptNode* node, std::string&) {
    TAtom* atom = AtomParam(node, 4);
    if (atom == nullptr) return 0;
    std::string text;
    // Scripts count from 1, the arithmetic from 0. Number 5 with spacing 2 and 3 per row gives
    // index 4, column 1 and layer 1, so x is 2 and z is one atom height.
    const std::int64_t index = static_cast<std::int64_t>(Int(node, 1, text)) - 1;
    const double spacing = static_cast<double>(Num(node, 2, text));
    std::int64_t perRow = 0;
    if (!PerRowParam(node, perRow)) return 0;
    // Division truncates towards zero, so number 0 with 3 per row gives column -1 in layer 0, one
    // spacing to the left of the first atom.
    const std::int64_t column = index % perRow;
    // The second reading runs the script expression again and may give another value, so it needs
    // its own check for zero.
    if (!PerRowParam(node, perRow)) return 0;
    const std::int64_t layer = index / perRow;
    // y is always 0: the series fills a plane of x and z. The height is that of the atom being
    // placed, so the layers only meet evenly when all atoms of the series are equally high.
    TAtomHandler::SetLocation(*atom, static_cast<double>(column) * spacing, 0,
                              static_cast<double>(layer) * atom->Size.Z, Now());
    return 0;
}

// --- Transport ---

// |Distance / Speed| with Distance from parameter 2, which a zero speed leaves unevaluated.
long double TripTime(TScriptNode* node, long double speed) {
    // Guards the division and gives a standing atom a trip time of 0. Otherwise the sign is
    // dropped: distance 10 at speed -4 takes 2.5.
    if (speed == 0) return 0;
    std::string text;
    return std::fabs(Num(node, 2, text) / speed);
}

long double TravelTime(int, TScriptNode* node, std::string&) {
    std::string text;
    return TripTime(node, Num(node, 1, text));
}

long double TravelTimeStartx(int, TScriptNode* node, std::string&) {
    TAtom* atom = AtomParam(node, 3);
    if (atom == nullptr) return 0;
    std::string text;
    const long double speed = Num(node, 1, text);
    // The atom gets its speed along x, with y and z cleared, before TripTime evaluates the
    // distance. A speed of 0 therefore still stops the atom, although the answer is 0.
    TAtomHandler::SetSpeed(*atom, static_cast<double>(speed), 0, 0, Now());
    return TripTime(node, speed);
}

using TTripPlanner = double (*)(TAtom& atom, bool turnToDirection, double x, double y, double z,
                                double maxSpeed, double endSpeed, double accel, double decel, double t);

// Atom, turn (= 1), destination x, y, z, maximum speed, end speed, acceleration, deceleration.
template <TTripPlanner Plan> long double PlanTrip(int, TScriptNode* node, std::string&) {
    TAtom* atom = AtomParam(node, 1);
    if (atom == nullptr) return 0;
    std::string text;
    // Exactly 1 turns the atom; any other number, such as 2 or -1, counts as no.
    const bool turn = Num(node, 2, text) == 1;
    // Parameters 3 to 9, collected in a loop because C++ leaves the evaluation order of function
    // arguments open, while these expressions should run from left to right.
    double values[7];
    for (int k = 0; k < 7; ++k)
        values[k] = static_cast<double>(Num(node, k + 3, text));
    return Plan(*atom, turn, values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                Now());
}

// Reads a global of the kernel and takes no parameters, so the answer does not belong to a
// particular atom.
long double TravelEventCode(int, TScriptNode*, std::string&) {
    return gTravelEventCode;
}

// --- Targets of Set ---

template <Vector3d TAtom::*Field, TAxis Axis> void WriteComponent(const TAssignment& assignment) {
    TAtom* atom = AtomParam(assignment.Target, 1);
    // Changes one component and leaves the other two; no time is passed and the handler is not
    // told.
    if (atom != nullptr) (atom->*Field).*Axis = static_cast<double>(assignment.Value);
}

// Unlike WriteComponent, the rotations go through the handler with the current time. IsAc chooses
// between the two rotations: true for number 92, false for 159.
template <bool IsAc> void WriteRotation(const TAssignment& assignment) {
    TAtom* atom = AtomParam(assignment.Target, 1);
    if (atom != nullptr) TAtomHandler::SetRotation(*atom, IsAc, static_cast<double>(assignment.Value), Now());
}

template <bool IsAc> void WriteRotationSpeed(const TAssignment& assignment) {
    TAtom* atom = AtomParam(assignment.Target, 1);
    if (atom != nullptr)
        TAtomHandler::SetRotationSpeed(*atom, IsAc, static_cast<double>(assignment.Value), Now());
}

// Location and speed are worked out for the current time; the three constants after them read
// fields that are returned as stored.
constexpr TVectorAt kLocationAt = TAtomHandler::LocationAt;
constexpr TVectorAt kSpeedAt = TAtomHandler::SpeedAt;
constexpr TVectorAt kSpeedChange = Stored<&TAtom::SpeedChange>;
constexpr TVectorAt kTranslation = Stored<&TAtom::Translation>;
constexpr TVectorAt kSize = Stored<&TAtom::Size>;

// Numbers 97 to 99 and 1217 to 1219 read the same translation, but only the latter also have
// target rows.
const TFunctionTableRow kPositionRoutines[] = {
    {92, DegreesReader<TAtomHandler::RotationAcAt>},
    {93, DegreesReader<StoredAngle<&TAtom::RotationSpeedAc>>},
    {94, VectorReader<kLocationAt, kX>},
    {95, VectorReader<kLocationAt, kY>},
    {96, VectorReader<kLocationAt, kZ>},
    {97, VectorReader<kTranslation, kX>},
    {98, VectorReader<kTranslation, kY>},
    {99, VectorReader<kTranslation, kZ>},
    {100, VectorReader<kSize, kX>},
    {101, VectorReader<kSize, kY>},
    {102, VectorReader<kSize, kZ>},
    {103, VectorReader<kSpeedAt, kX>},
    {104, VectorReader<kSpeedAt, kY>},
    {105, VectorReader<kSpeedAt, kZ>},
    {106, VectorSetter<ApplyLocation>},
    {107, VectorSetter<ApplyTranslation>},
    {108, VectorSetter<ApplySize>},
    {109, VectorSetter<ApplySpeed>},
    {144, SetAtomAppearance},
    {159, DegreesReader<TAtomHandler::RotationAsAt>},
    {160, DegreesReader<StoredAngle<&TAtom::RotationSpeedAs>>},
    {326, AutoLocate},
    {357, VectorSetter<ApplyShift>},
    {403, AbsoluteReader<kX>},
    {404, AbsoluteReader<kY>},
    {405, AbsoluteReader<kZ>},
    {427, StopAtom},
    {428, TravelTime},
    {429, TravelTimeStartx},
    {655, PlanTrip<TAtomHandler::TravelTo>},
    {656, TravelEventCode},
    {657, VectorSetter<ApplySpeedChange>},
    {658, VectorReader<kSpeedChange, kX>},
    {659, VectorReader<kSpeedChange, kY>},
    {660, VectorReader<kSpeedChange, kZ>},
    {892, PlanTrip<TAtomHandler::MovingTo>},
    {1217, VectorReader<kTranslation, kX>},
    {1218, VectorReader<kTranslation, kY>},
    {1219, VectorReader<kTranslation, kZ>},
};

// Each number here also has a reader above, and the two must keep meaning the same quantity and
// axis, or a Set would change something other than what the script reads back.
const TTargetRow kPositionTargets[] = {
    {92, WriteRotation<true>},
    {93, WriteRotationSpeed<true>},
    {94, WriteComponent<&TAtom::Location, kX>},
    {95, WriteComponent<&TAtom::Location, kY>},
    {96, WriteComponent<&TAtom::Location, kZ>},
    {100, WriteComponent<&TAtom::Size, kX>},
    {101, WriteComponent<&TAtom::Size, kY>},
    {102, WriteComponent<&TAtom::Size, kZ>},
    {103, WriteComponent<&TAtom::Speed, kX>},
    {104, WriteComponent<&TAtom::Speed, kY>},
    {105, WriteComponent<&TAtom::Speed, kZ>},
    {159, WriteRotation<false>},
    {160, WriteRotationSpeed<false>},
    {658, WriteComponent<&TAtom::SpeedChange, kX>},
    {659, WriteComponent<&TAtom::SpeedChange, kY>},
    {660, WriteComponent<&TAtom::SpeedChange, kZ>},
    {1217, WriteComponent<&TAtom::Translation, kX>},
    {1218, WriteComponent<&TAtom::Translation, kY>},
    {1219, WriteComponent<&TAtom::Translation, kZ>},
};

} // namespace

void RegisterPositionBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kPositionRoutines);
    ApplyTargetRows(kPositionTargets);
}

} // namespace kq
