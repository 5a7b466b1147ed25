/*
 * Works out where atoms are at a time T from motion state that holds at their Stamp. The helpers
 * extrapolate without writing to the atom, so a distance query leaves it as it was, while
 * UpdateMotion stores the extrapolated state and moves Stamp on. Positions in an outer frame are
 * built by climbing the Parent chain, one frame per step.
 */
#include "kernel/simulator_motion.h"

#include <cmath>

#include "kernel/atom.h"
#include "kernel/atom_bindings.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"

namespace kq {

namespace {

constexpr float kHalf = 0.5f;
constexpr std::int32_t kLocationBinding = 1;

Vector3d LocationAt(const TAtom& atom, double t) {
    if (!atom.Moving) return atom.Location;
    const double dt = t - atom.Stamp;
    // Location + speed * dt + change * dt * dt / 2, factored: speed 2 and change 1 over a dt of 4
    // add 4 * (2 + 2) = 16.
    auto axis = [dt](double location, double speed, double change) {
        return location + dt * (speed + dt * change * kHalf);
    };
    return {axis(atom.Location.X, atom.Speed.X, atom.SpeedChange.X),
            axis(atom.Location.Y, atom.Speed.Y, atom.SpeedChange.Y),
            axis(atom.Location.Z, atom.Speed.Z, atom.SpeedChange.Z)};
}

Vector3d SpeedAt(const TAtom& atom, double t) {
    if (!atom.Moving) return atom.Speed;
    const double dt = t - atom.Stamp;
    return {atom.Speed.X + atom.SpeedChange.X * dt, atom.Speed.Y + atom.SpeedChange.Y * dt,
            atom.Speed.Z + atom.SpeedChange.Z * dt};
}

// The angle is in radians and is not reduced to one turn; a sum of 1e40 or more restarts at 0.
double AngleAt(double angle, double speed, double dt) {
    if (speed == 0 || dt == 0) return angle;
    const double value = angle + speed * dt;
    return value >= 1e40 ? 0 : value;
}

Vector3d Rotate(const Vector3d& v, double angle) {
    if (angle == 0) return v;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.X * c - v.Y * s, v.X * s + v.Y * c, v.Z};
}

// Point P of Atom's own frame in its container's frame.
Vector3d LocalToParent(const TAtom& atom, const Vector3d& p, double t) {
    const double dt = t - atom.Stamp;
    const double ac = AngleAt(atom.RotationAc, atom.RotationSpeedAc, dt);
    const double as = AngleAt(atom.RotationAs, atom.RotationSpeedAs, dt);
    // The first angle swings the atom's place round the container's origin; a point inside the
    // atom turns by both angles.
    const Vector3d l = Rotate(LocationAt(atom, t), ac);
    const Vector3d q = Rotate(p, ac + as);
    return {l.X + q.X, l.Y + q.Y, l.Z + q.Z};
}

Vector3d AbsoluteLocation(const TAtom& atom, const TAtom* upTo, double t) {
    Vector3d v;
    // The climb stops before UpTo, so the result is in UpTo's own frame; when UpTo is no ancestor,
    // it runs through the root.
    for (const TAtom* a = &atom; a != nullptr && a != upTo; a = a->Parent)
        v = LocalToParent(*a, v, t);
    return v;
}

double Distance(const Vector3d& a, const Vector3d& b) {
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + (a.Z - b.Z) * (a.Z - b.Z));
}

} // namespace

void UpdateMotion(TAtom& atom, double t) {
    if (atom.Moving) {
        // Taken before Speed is overwritten, because LocationAt needs the speed that held at the
        // old Stamp.
        const Vector3d location = LocationAt(atom, t);
        atom.Speed = SpeedAt(atom, t);
        atom.Location = location;
    }
    const double dt = t - atom.Stamp;
    atom.RotationAc = AngleAt(atom.RotationAc, atom.RotationSpeedAc, dt);
    atom.RotationAs = AngleAt(atom.RotationAs, atom.RotationSpeedAs, dt);
    atom.Stamp = t;
}

void SetLocationToOrigin(TAtom& atom, double t) {
    UpdateMotion(atom, t);
    const Vector3d origin;
    // Looked up while the old location is still there to compare. The trigger runs last and so
    // sees the atom at the origin.
    const TAtomEventBinding* binding =
        atom.Location == origin ? nullptr : FindEventBinding(atom, kLocationBinding);
    atom.Location = origin;
    if (binding != nullptr)
        Views().RunAtomChangeTrigger(&atom, &atom, static_cast<int>(TAtomTrigger::OnEvent),
                                     binding->EventCode);
}

double AtomDistance(TAtom& a, TAtom& b, const TAtom* frame, double t) {
    if (a.Parent == b.Parent) return Distance(LocationAt(a, t), LocationAt(b, t));
    return Distance(AbsoluteLocation(a, frame, t), AbsoluteLocation(b, frame, t));
}

} // namespace kq
