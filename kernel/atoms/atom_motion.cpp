#include "kernel/atoms/atom_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/base/general_routines.h"
#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom_bindings.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/model_changes.h"

namespace kq {

std::int32_t gTravelEventCode = 0;

namespace {

constexpr double kDegToRad = std::numbers::pi / 180;
constexpr double kArrivalDistance = 1e-4; // closer than this, the atom is at the target
constexpr double kSpeedTolerance = 1e-4;
constexpr double kShortestPhase = 0.001; // a phase no longer than this is not planned

enum : std::int32_t { kBindingLocation = 1, kBindingRotation = 2 };
enum : std::int32_t { kPhasePlanned = 1, kPlanFinal = 2 };

double Length(const Vector3d& v) {
    return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
}

Vector3d Scaled(const Vector3d& v, double factor) {
    return {v.X * factor, v.Y * factor, v.Z * factor};
}

Vector3d Difference(const Vector3d& a, const Vector3d& b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

void ReportScriptError(const std::string& text) {
    if (gInterpreter != nullptr)
        gInterpreter->ReportError(text);
    else
        AddTraceLine(text, true);
}

// Runs the atom's OnEvent at once with the code of its binding of Kind, when it has one.
void FireBinding(TAtom& atom, const TAtomEventBinding* binding) {
    if (binding != nullptr)
        Views().RunAtomChangeTrigger(&atom, &atom, static_cast<int>(TAtomTrigger::OnEvent),
                                     binding->EventCode);
}

double AngleAt(double angle, double angleSpeed, double dt) {
    const double result = angleSpeed != 0 && dt != 0 ? angle + angleSpeed * dt : angle;
    return result >= 1e40 ? 0 : result;
}

// Rz(Angle) V; an angle of exactly 0 leaves V as it is.
Vector3d TurnedXY(const Vector3d& v, double angle) {
    if (angle == 0) return v;
    return RotatePointXY({}, v, std::sin(angle), std::cos(angle));
}

Vector3d Unit(const Vector3d& v) {
    return Scaled(v, 1 / Length(v));
}

// The unit direction an arriving atom keeps: that of Delta, also where Delta points against the
// present speed, else of its Speed, else of its SpeedChange; false when all three are zero.
bool ArrivalDirection(const TAtom& atom, const Vector3d& delta, Vector3d& dir) {
    if (IsNonZeroVector(delta))
        dir = Unit(delta);
    else if (IsNonZeroVector(atom.Speed))
        dir = Unit(atom.Speed);
    else if (IsNonZeroVector(atom.SpeedChange))
        dir = Unit(atom.SpeedChange);
    else
        return false;
    return true;
}

// The distances of a trip's speed profile from speed Vs (all speeds capped to MaxSpeed already).
struct TTripProfile {
    double AccMax = 0; // accelerating from Vs to MaxSpeed
    double DecMax = 0; // braking from MaxSpeed to EndSpeed
    double ToEnd = 0;  // changing from Vs to EndSpeed
};

TTripProfile MakeProfile(double vs, double maxSpeed, double endSpeed, double accel, double decel) {
    TTripProfile p;
    double tAccEnd = 0;
    double tDecEnd = 0;
    if (accel != 0) {
        const double tAccMax = (maxSpeed - vs) / accel;
        p.AccMax = accel * tAccMax * tAccMax / 2 + vs * tAccMax;
        tAccEnd = (endSpeed - vs) / accel;
    }
    if (decel != 0) {
        const double tDecMax = (maxSpeed - endSpeed) / decel;
        p.DecMax = maxSpeed * tDecMax - decel * tDecMax * tDecMax / 2;
        tDecEnd = (vs - endSpeed) / decel;
    }
    p.ToEnd = tDecEnd > tAccEnd ? vs * tDecEnd - decel * tDecEnd * tDecEnd / 2
                                : accel * tAccEnd * tAccEnd / 2 + vs * tAccEnd;
    return p;
}

enum class TPlanner { Travel, Moving };

// One phase of a trip: its length T, acceleration A and starting speed V, or an arrival after a
// distance D left at speed V. Checked: TravelTo turns a phase of at most 0.001 into the final one.
struct TPhase {
    double T = 0;
    double A = 0;
    double V = 0;
    double D = 0;
    bool Checked = false;
    bool Arrive = false;
};

// The time to brake by Decel from V over Dist: the smaller root, or for TravelTo the larger one
// when the smaller is not positive. Braking over no distance at all takes no time: the larger root
// there would brake through zero and back to where the atom stands, over and over.
double BrakingTime(TPlanner planner, double v, double dist, double decel) {
    const double w = SpeedAfterDistance(dist, -decel, v);
    const double t = (v - w) / decel;
    return t <= 0 && planner == TPlanner::Travel && dist != 0 ? (v + w) / decel : t;
}

// The maximum speed cannot be reached before braking must begin.
TPhase ShortTripPhase(TPlanner planner, double vs, double dist, double endSpeed, double accel, double decel) {
    TPhase phase{.V = vs, .Checked = true};
    if (decel == 0) {
        phase.A = accel;
        phase.T = (SpeedAfterDistance(dist, accel, vs) - vs) / accel;
    } else if (accel == 0) {
        phase.A = -decel;
        phase.T = BrakingTime(planner, vs, dist, decel);
    } else {
        // Accelerate up to the point where braking to EndSpeed must begin.
        const double a = accel * accel / (2 * decel) + accel / 2;
        const double b = vs + accel * vs / decel;
        const double c = (vs * vs - endSpeed * endSpeed) / (2 * decel) - dist;
        const double disc = std::max(0.0, b * b - 4 * a * c);
        phase.A = accel;
        phase.T = (-b - std::sqrt(disc)) / (2 * a);
        if (phase.T <= 0) phase.T = (std::sqrt(disc) - b) / (2 * a);
        if (phase.T <= 0 && planner == TPlanner::Moving) {
            phase.T = 0;
            phase.A = 0;
            gTravelEventCode = kPlanFinal;
        }
    }
    return phase;
}

// The maximum speed is reachable: accelerate, cruise or brake. A braking phase without deceleration
// (cruising ended within 0.001 time units of the target) is taken as the arrival.
TPhase LongTripPhase(TPlanner planner, double vs, double dist, double maxSpeed, const TTripProfile& p,
                     double accel, double decel) {
    TPhase phase{.V = vs, .D = dist};
    if (dist > p.DecMax) {
        if (p.AccMax != 0) {
            phase.T = (maxSpeed - vs) / accel;
            phase.A = accel;
            if (phase.T > kShortestPhase) return phase;
        }
        phase.V = maxSpeed;
        phase.T = (dist - p.DecMax) / maxSpeed;
        phase.A = 0;
        if (phase.T > kShortestPhase) return phase;
        phase.D = p.DecMax;
    }
    phase.Arrive = true;
    if (decel == 0) return phase;
    phase.T = BrakingTime(planner, phase.V, phase.D, decel);
    phase.A = -decel;
    phase.Arrive = !(phase.T > kShortestPhase);
    return phase;
}

TPhase ChoosePhase(TPlanner planner, double vs, double dist, double maxSpeed, double endSpeed, double accel,
                   double decel) {
    const TTripProfile p = MakeProfile(vs, maxSpeed, endSpeed, accel, decel);
    const bool final =
        planner == TPlanner::Travel ? p.ToEnd + kArrivalDistance > dist : p.ToEnd + kArrivalDistance >= dist;
    if (final) {
        const double d = planner == TPlanner::Travel ? std::min(dist, p.ToEnd) : dist;
        const double a = endSpeed < vs ? -decel : accel;
        return {.T = TimeForDistance(d, a, vs), .A = a, .V = vs, .Checked = planner == TPlanner::Travel};
    }
    if (p.AccMax + p.DecMax - kArrivalDistance > dist)
        return ShortTripPhase(planner, vs, dist, endSpeed, accel, decel);
    return LongTripPhase(planner, vs, dist, maxSpeed, p, accel, decel);
}

void StartPhase(TAtom& atom, const Vector3d& dir, double speed, double accel, double t) {
    atom.Speed = Scaled(dir, speed);
    TAtomHandler::SetSpeedChange(atom, accel * dir.X, accel * dir.Y, accel * dir.Z, t);
}

// Maximum speed 0: nothing can be planned.
double StandStill(TAtom& atom, int textId) {
    ReportScriptError(GetLangText(textId));
    gTravelEventCode = kPhasePlanned;
    atom.Speed = {};
    atom.SpeedChange = {};
    atom.Moving = true;
    return kNoTravelPlan;
}

// No acceleration and no deceleration: the whole trip at MaxSpeed.
double ConstantSpeedTrip(TAtom& atom, const Vector3d& delta, double maxSpeed) {
    gTravelEventCode = kPhasePlanned;
    const double t = Length(delta) / maxSpeed;
    atom.Speed = Scaled(delta, 1 / t);
    atom.SpeedChange = {};
    atom.Moving = true;
    return t;
}

// TravelTo's arrival: the atom stands on the target and keeps EndSpeed.
double TravelArrival(TAtom& atom, const Vector3d& target, const Vector3d& delta, double endSpeed) {
    gTravelEventCode = kPlanFinal;
    atom.Location = target;
    Vector3d dir;
    atom.Moving = endSpeed != 0 && ArrivalDirection(atom, delta, dir);
    atom.Speed = atom.Moving ? Scaled(dir, endSpeed) : Vector3d{};
    atom.SpeedChange = {};
    return 0;
}

// MovingTo's arrival at speed Vs with Dist left: the atom stands on the target and keeps EndSpeed
// when it has practically reached it, else its present speed.
double MovingArrival(TAtom& atom, const Vector3d& target, const Vector3d& delta, double vs, double dist,
                     double endSpeed, double accel, double decel) {
    gTravelEventCode = kPlanFinal;
    atom.Location = target;
    double e = vs;
    const double change = Length(atom.SpeedChange);
    if (std::abs(vs - endSpeed) < kSpeedTolerance || (decel == 0 && endSpeed < vs + kSpeedTolerance) ||
        (accel == 0 && endSpeed + kSpeedTolerance < vs)) {
        e = endSpeed;
    } else if (dist != 0 && change >= kSpeedTolerance) {
        const double mean = vs + change * TimeForDistance(dist, change, vs) / 2;
        if (std::abs(vs - mean) < kSpeedTolerance) e = mean;
    }
    Vector3d dir;
    atom.Moving = e != 0 && ArrivalDirection(atom, delta, dir);
    if (e != 0 && !atom.Moving) ReportScriptError(GetLangText(kTextMovingNoDirection));
    atom.Speed = atom.Moving ? Scaled(dir, e) : Vector3d{};
    atom.SpeedChange = {};
    return 0;
}

double PlanTravel(TAtom& atom, const Vector3d& target, const Vector3d& delta, double maxSpeed,
                  double endSpeed, double accel, double decel, double t) {
    const double dist = Length(delta);
    const double vs = std::min(Length(atom.Speed), maxSpeed);
    const double cappedEnd = std::min(endSpeed, maxSpeed);
    gTravelEventCode = kPhasePlanned;
    TPhase phase = ChoosePhase(TPlanner::Travel, vs, dist, maxSpeed, cappedEnd, accel, decel);
    if (phase.Arrive) return TravelArrival(atom, target, delta, cappedEnd);
    if (phase.Checked && phase.T <= kShortestPhase) {
        phase = {.V = endSpeed};
        gTravelEventCode = kPlanFinal;
    }
    StartPhase(atom, Unit(delta), phase.V, phase.A, t);
    return phase.T;
}

// A present speed above MaxSpeed is braked down first. True, with Result, when that ends the call.
bool BrakeToMaxSpeed(TAtom& atom, const Vector3d& dir, double dist, double maxSpeed, double decel,
                     double& result) {
    const double vs = Length(atom.Speed);
    if (!(vs > maxSpeed + kSpeedTolerance) || decel == 0) return false;
    const double tBrake = (vs - maxSpeed) / decel;
    const double dBrake = tBrake * (vs - decel * tBrake);
    if (dBrake <= dist) {
        result = (dist - dBrake) / maxSpeed;
        if (!(result > kShortestPhase)) return false;
        atom.SpeedChange = {};
        atom.Moving = true;
        return true;
    }
    result = TimeForDistance(dist, -decel, vs);
    if (!(result > 0)) return false;
    if (result > kShortestPhase) {
        atom.SpeedChange = Scaled(dir, -decel);
        atom.Moving = true;
        return true;
    }
    // Too short to plan: carried out at once.
    const double step = result * (vs - decel * result);
    if (step > 0) atom.Location = AddVectors(atom.Location, Scaled(dir, step));
    const double v = vs - decel * result;
    atom.Moving = v > 0;
    atom.Speed = atom.Moving ? Scaled(atom.Speed, std::min(v, maxSpeed) / vs) : Vector3d{};
    atom.SpeedChange = {};
    return true;
}

// MovingTo from the present speed, once no braking down to MaxSpeed comes first.
double PlanMoving(TAtom& atom, const Vector3d& target, const Vector3d& delta, double maxSpeed,
                  double endSpeed, double accel, double decel, double t) {
    const double dist = Length(delta);
    double vs = Length(atom.Speed);
    if (vs + kSpeedTolerance > maxSpeed) vs = maxSpeed;
    const double cappedEnd = std::min(endSpeed, maxSpeed);
    const TPhase phase = ChoosePhase(TPlanner::Moving, vs, dist, maxSpeed, cappedEnd, accel, decel);
    if (phase.Arrive) return MovingArrival(atom, target, delta, phase.V, phase.D, cappedEnd, accel, decel);
    StartPhase(atom, Unit(delta), phase.V, phase.A, t);
    return phase.T;
}

void TurnToward(TAtom& atom, const Vector3d& delta) {
    atom.RotationAs = std::atan2(delta.Y, delta.X);
}

} // namespace

Vector3d TAtomHandler::LocationAt(const TAtom& atom, double t) {
    if (!atom.Moving) return atom.Location;
    const double dt = t - atom.Stamp;
    auto at = [dt](double location, double speed, double change) {
        return location + dt * (speed + dt * change * kMotionConstant);
    };
    return {at(atom.Location.X, atom.Speed.X, atom.SpeedChange.X),
            at(atom.Location.Y, atom.Speed.Y, atom.SpeedChange.Y),
            at(atom.Location.Z, atom.Speed.Z, atom.SpeedChange.Z)};
}

Vector3d TAtomHandler::SpeedAt(const TAtom& atom, double t) {
    if (!atom.Moving) return atom.Speed;
    return AddVectors(atom.Speed, Scaled(atom.SpeedChange, t - atom.Stamp));
}

double TAtomHandler::RotationAcAt(const TAtom& atom, double t) {
    return AngleAt(atom.RotationAc, atom.RotationSpeedAc, t - atom.Stamp);
}

double TAtomHandler::RotationAsAt(const TAtom& atom, double t) {
    return AngleAt(atom.RotationAs, atom.RotationSpeedAs, t - atom.Stamp);
}

void TAtomHandler::UpdateMotion(TAtom& atom, double t) {
    if (atom.Moving) {
        const Vector3d location = LocationAt(atom, t);
        atom.Speed = SpeedAt(atom, t);
        atom.Location = location;
    }
    atom.RotationAc = RotationAcAt(atom, t);
    atom.RotationAs = RotationAsAt(atom, t);
    atom.Stamp = t;
}

bool TAtomHandler::SetSpeed(TAtom& atom, double x, double y, double z, double t) {
    NoteModelChange();
    UpdateMotion(atom, t);
    atom.Speed = {x, y, z};
    atom.Moving = IsNonZeroVector(atom.Speed) || IsNonZeroVector(atom.SpeedChange);
    return atom.Moving;
}

bool TAtomHandler::SetSpeedChange(TAtom& atom, double x, double y, double z, double t) {
    NoteModelChange();
    UpdateMotion(atom, t);
    atom.SpeedChange = {x, y, z};
    atom.Moving = IsNonZeroVector(atom.Speed) || IsNonZeroVector(atom.SpeedChange);
    return atom.Moving;
}

void TAtomHandler::SetLocation(TAtom& atom, double x, double y, double z, double t) {
    NoteModelChange();
    UpdateMotion(atom, t);
    const Vector3d location{x, y, z};
    const TAtomEventBinding* binding =
        atom.Location == location ? nullptr : FindEventBinding(atom, kBindingLocation);
    atom.Location = location;
    FireBinding(atom, binding);
}

void TAtomHandler::ShiftLocation(TAtom& atom, double dx, double dy, double dz, double t) {
    NoteModelChange();
    UpdateMotion(atom, t);
    atom.Location = OffsetPoint(atom.Location, dx, dy, dz);
    FireBinding(atom, FindEventBinding(atom, kBindingLocation));
}

void TAtomHandler::SetTranslation(TAtom& atom, double x, double y, double z) {
    NoteModelChange();
    const Vector3d translation{x, y, z};
    const TAtomEventBinding* binding =
        atom.Translation == translation ? nullptr : FindEventBinding(atom, kBindingLocation);
    atom.Translation = translation;
    FireBinding(atom, binding);
}

void TAtomHandler::SetSize(TAtom& atom, double x, double y, double z) {
    NoteModelChange();
    atom.Size = {std::abs(x), std::abs(y), std::abs(z)};
}

void TAtomHandler::SetRotation(TAtom& atom, bool isAc, double degrees, double t) {
    NoteModelChange();
    UpdateMotion(atom, t);
    (isAc ? atom.RotationAc : atom.RotationAs) = degrees * kDegToRad;
    FireBinding(atom, FindEventBinding(atom, kBindingRotation));
}

void TAtomHandler::SetRotationSpeed(TAtom& atom, bool isAc, double degreesPerTimeUnit, double t) {
    NoteModelChange();
    UpdateMotion(atom, t);
    (isAc ? atom.RotationSpeedAc : atom.RotationSpeedAs) = degreesPerTimeUnit * kDegToRad;
}

Vector3d TAtomHandler::LocalToParent(const TAtom& atom, const Vector3d& p, double t) {
    const double ac = RotationAcAt(atom, t);
    const double as = RotationAsAt(atom, t);
    return AddVectors(TurnedXY(LocationAt(atom, t), ac), TurnedXY(p, ac + as));
}

Vector3d TAtomHandler::AbsoluteLocation(const TAtom& atom, const TAtom* upTo, double t) {
    Vector3d v;
    for (const TAtom* a = &atom; a != nullptr && a != upTo; a = a->Parent)
        v = LocalToParent(*a, v, t);
    return v;
}

double TAtomHandler::AtomDistance(const TAtom& a, const TAtom& b, double t) const {
    const bool sameContainer = a.Parent == b.Parent;
    const Vector3d pa = sameContainer ? LocationAt(a, t) : AbsoluteLocation(a, ModelAtom, t);
    const Vector3d pb = sameContainer ? LocationAt(b, t) : AbsoluteLocation(b, ModelAtom, t);
    return Length(Difference(pa, pb));
}

double TAtomHandler::TravelTo(TAtom& atom, bool turnToDirection, double x, double y, double z,
                              double maxSpeed, double endSpeed, double accel, double decel, double t) {
    UpdateMotion(atom, t);
    const Vector3d target{x, y, z};
    const Vector3d delta = Difference(target, atom.Location);
    double result = 0;
    if (Length(delta) < kArrivalDistance)
        result = TravelArrival(atom, target, delta, endSpeed);
    else if (maxSpeed == 0)
        result = StandStill(atom, kTextTravelNoMaxSpeed);
    else if (accel == 0 && decel == 0)
        result = ConstantSpeedTrip(atom, delta, maxSpeed);
    else
        result = PlanTravel(atom, target, delta, maxSpeed, endSpeed, accel, decel, t);
    if (turnToDirection) TurnToward(atom, delta);
    return result;
}

double TAtomHandler::MovingTo(TAtom& atom, bool turnToDirection, double x, double y, double z,
                              double maxSpeed, double endSpeed, double accel, double decel, double t) {
    UpdateMotion(atom, t);
    const Vector3d target{x, y, z};
    const Vector3d delta = Difference(target, atom.Location);
    const double dist = Length(delta);
    double result = 0;
    if (dist < kArrivalDistance) {
        result = MovingArrival(atom, target, delta, Length(atom.Speed), dist, endSpeed, accel, decel);
    } else if (maxSpeed == 0) {
        result = StandStill(atom, kTextMovingNoMaxSpeed);
    } else if (accel == 0 && decel == 0) {
        result = ConstantSpeedTrip(atom, delta, maxSpeed);
    } else {
        gTravelEventCode = kPhasePlanned;
        if (BrakeToMaxSpeed(atom, Unit(delta), dist, maxSpeed, decel, result)) return result;
        result = PlanMoving(atom, target, delta, maxSpeed, endSpeed, accel, decel, t);
    }
    if (turnToDirection) TurnToward(atom, delta);
    return result;
}

} // namespace kq
