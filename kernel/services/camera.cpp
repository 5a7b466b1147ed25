/*
 * Turns camera angles and positions into view matrices for two kinds of camera. TCamera derives
 * its rotation from the angles and then adds the position. TTargetCamera circles a target: when
 * eye or target moves, distance comes first, then the angles, the side vector, LookAt_ and finally
 * View_, since each step reads earlier results. When its angles change, Orbit moves the eye
 * instead. Changes through the move and rotation methods end with a hook call, after the view is
 * complete.
 */
#include "kernel/services/camera.h"

#include <algorithm>
#include <cmath>

#include "kernel/services/anim_util.h"

namespace kq {

namespace {

constexpr double kRadToDeg = 57.29577951308232;

Vector3f Scaled(const Vector3f& v, float k) { return {v.X * k, v.Y * k, v.Z * k}; }
float Dot(const Vector3f& a, const Vector3f& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

float& Component(Vector3f& v, int index) { return index == 0 ? v.X : index == 1 ? v.Y : v.Z; }
float Component(const Vector3f& v, int index) { return index == 0 ? v.X : index == 1 ? v.Y : v.Z; }

// Matrices are stored by column, so a row is gathered across three columns. In a view rotation the
// rows are the camera's own axes in world coordinates: 0 sideways, 1 up, 2 from the scene back to
// the eye.
Vector3f Row(const Matrix4f& m, int row) { return {m.M[0][row], m.M[1][row], m.M[2][row]}; }
void SetRow(Matrix4f& m, int row, const Vector3f& v) {
    m.M[0][row] = v.X;
    m.M[1][row] = v.Y;
    m.M[2][row] = v.Z;
}

void Rotate(Matrix4f& m, float degrees, const Vector3f& axis) { MatrixRotateDeg(m, degrees, axis.X, axis.Y, axis.Z); }

// Calling an empty std::function throws, so a camera without a listener has to be skipped here.
void Notify(const std::function<void()>& hook) {
    if (hook)
        hook();
}

// One byte per axis, yaw lowest: yaw 2, pitch 0 and roll 1 pack to 0x10002. Both SetAxesPacked
// methods take the bytes apart in the same order.
std::int32_t PackAxes(const TCameraState& s) { return s.YawAxis | s.PitchAxis << 8 | s.RollAxis << 16; }

void StoreAxisIndices(TCameraState& s, const Vector3f& yaw, const Vector3f& pitch, const Vector3f& roll) {
    s.YawAxis = static_cast<std::uint8_t>(AxisIndex(yaw));
    s.PitchAxis = static_cast<std::uint8_t>(AxisIndex(pitch));
    s.RollAxis = static_cast<std::uint8_t>(AxisIndex(roll));
}

void CopyProjection(ICamera& target, const ICamera& source) {
    target.SetFieldOfView(source.FieldOfView());
    target.SetFarPlane(source.FarPlane());
    target.SetNearPlane(source.NearPlane());
}

} // namespace

// Free camera

void TCamera::Assign(const ICamera& source) {
    // The axes go first because SetAxes here rebuilds nothing; the angle setters that follow build
    // the rotation with them.
    SetAxesPacked(PackAxes(source.State));
    SetYaw(source.Yaw());
    SetRoll(source.Roll());
    SetPitch(source.Pitch());
    SetPosition(source.Position());
    CopyProjection(*this, source);
}

void TCamera::MoveBy(float dx, float dy, float dz) {
    Vector3f p = State.Position;
    // Positive dx goes against row 0 and positive dz against row 2, which is ahead along the view.
    // The dy step follows the yaw axis rather than row 1, so a pitched camera still rises straight
    // up.
    p = VectorSubtract3f(p, Scaled(Row(Rotation_, 0), dx));
    p = VectorAdd3f(p, Scaled(YawAxisVector_, dy));
    p = VectorSubtract3f(p, Scaled(Row(Rotation_, 2), dz));
    State.Position = p;
    RebuildView();
    Notify(PositionHook);
}

void TCamera::RotateBy(float dYaw, float dPitch, float dRoll) {
    State.Yaw = NormalizeAngle(State.Yaw + dYaw);
    State.Pitch = NormalizeAngle(State.Pitch + dPitch);
    State.Roll = NormalizeAngle(State.Roll + dRoll);
    Rotated();
}

void TCamera::SetPitch(float degrees) {
    State.Pitch = NormalizeAngle(degrees);
    Rotated();
}

void TCamera::SetYaw(float degrees) {
    State.Yaw = NormalizeAngle(degrees);
    Rotated();
}

void TCamera::SetRoll(float degrees) {
    State.Roll = NormalizeAngle(degrees);
    Rotated();
}

// Neither matrix is rebuilt, so new axes show in the view only after the next change of an angle.
void TCamera::SetAxes(const Vector3f& yaw, const Vector3f& pitch, const Vector3f& roll) {
    StoreAxisIndices(State, yaw, pitch, roll);
    YawAxisVector_ = yaw;
    PitchAxisVector_ = pitch;
    RollAxisVector_ = roll;
}

void TCamera::SetAxesPacked(std::int32_t packed) {
    SetAxes(AxisVector(packed & 0xFF), AxisVector(packed >> 8 & 0xFF), AxisVector(packed >> 16 & 0xFF));
}

void TCamera::SetPosition(const Vector3f& p) {
    State.Position = p;
    RebuildView();
    Notify(PositionHook);
}

void TCamera::SetRotation(float yaw, float pitch, float roll) {
    State.Yaw = NormalizeAngle(yaw);
    State.Pitch = NormalizeAngle(pitch);
    State.Roll = NormalizeAngle(roll);
    Rotated();
}

Vector3f TCamera::GetViewAxis() const { return Row(View_, 2); }

// The angles are negated because a view matrix turns the world opposite to the camera. Pitch is
// multiplied in first and so acts last on a point, after yaw.
void TCamera::RebuildRotation() {
    Rotation_ = Matrix4f{};
    Rotate(Rotation_, -State.Pitch, PitchAxisVector_);
    Rotate(Rotation_, -State.Yaw, YawAxisVector_);
    // Row 2 is read after pitch and yaw are in place, so the roll turns about the actual line of
    // sight and leaves its direction unchanged.
    Rotate(Rotation_, -State.Roll, Row(Rotation_, 2));
}

void TCamera::RebuildView() {
    View_ = Rotation_;
    // The rotation applies to the world after it is shifted by minus the position, so the fourth
    // column is the negated rotated position. The position is transformed as a direction to keep
    // any translation out.
    const Vector3f moved = TransformDirection3f(State.Position, Rotation_);
    View_.M[3][0] = -moved.X;
    View_.M[3][1] = -moved.Y;
    View_.M[3][2] = -moved.Z;
}

void TCamera::Rotated() {
    RebuildRotation();
    RebuildView();
    Notify(AngleHook);
}

// Target camera

void TTargetCamera::Assign(const ICamera& source) {
    SetAxesPacked(PackAxes(source.State));
    SetPitch(source.Pitch());
    SetYaw(source.Yaw());
    SetRoll(source.Roll());
    SetPosition(source.Position());
    CopyProjection(*this, source);
    if (const auto* target = dynamic_cast<const ITargetCamera*>(&source)) {
        Target_ = target->Target();
    } else {
        // A point ahead on the source's view ray: where the ray meets the ground plane within 20
        // units, else 20 units along it. Put on the ground whatever the ray does, the target of a
        // ray that rises or meets the ground farther on would lie off the ray, and the view turn.
        const Vector3f axis = source.GetViewAxis();
        // The axis points from the scene back to the eye, so going ahead means subtracting it. An
        // eye at height 5 with an upward axis part of 0.5 meets the ground after 10 units; a part
        // of -0.5 gives -10, and 20 is used.
        const Vector3f eye = State.Position;
        const int up = State.YawAxis;
        const float ahead = Component(axis, up) != 0 ? Component(eye, up) / Component(axis, up) : 0;
        const float k = ahead > 0 && ahead <= 20 ? ahead : 20;
        Target_ = VectorSubtract3f(eye, Scaled(axis, k));
        if (k == ahead)
            Component(Target_, up) = 0; // on the ground, not a rounding off it
    }
    // The view is rebuilt so that the camera looks at the target it took: left as the angles and the
    // position made it, it would look at the former target until the next move, and then jump.
    UpdateDistance();
    YawFromPositions();
    PitchFromPositions();
    UpdateSide();
    BuildLookAt();
    BuildView();
}

void TTargetCamera::MoveBy(float dSide, float dUp, float dForward) {
    const Vector3f eye = State.Position;
    Vector3f forward;
    if (dForward != 0) {
        // The unit vector from target to eye. With both at one point there is no such direction,
        // so the last look-at direction serves.
        forward = Distance_ > 0 ? VectorNormalize3f(VectorSubtract3f(eye, Target_)) : Row(LookAt_, 2);
        if (dForward > 0) {
            const float d = Distance_;
            if (d < 0.1f) {
                dForward = 0;
            } else {
                // Steps shrink close to the target and are then cut to stop 0.1 before it. At
                // distance 0.5 a step of 2 becomes 1, then 0.4. Moving back is not limited.
                if (d < 2)
                    dForward *= d;
                if (dForward > d)
                    dForward = d - 0.1f;
            }
        }
    }
    Vector3f e = VectorAdd3f(eye, Scaled(UpVector_, dUp));
    e = VectorAdd3f(e, Scaled(TargetSide_, dSide));
    e = VectorSubtract3f(e, Scaled(forward, dForward));
    SetEye(e);
    // Freezes TargetSide_ while the eye moves, so repeated sideways steps follow a straight line
    // although Side_ turns with the changing view.
    SideFollows_ = false;
    UpdateDistance();
    // A pure forward step stays on the line of sight, so it leaves both angles untouched and free
    // of new rounding.
    if (dSide != 0)
        YawFromPositions();
    if (dUp != 0)
        PitchFromPositions();
    UpdateSide();
    BuildLookAt();
    BuildView();
    Notify(PositionHook);
}

void TTargetCamera::RotateBy(float dYaw, float dPitch, float dRoll) {
    State.Yaw = NormalizeAngle(State.Yaw + dYaw);
    // The step is limited rather than the result, because Orbit must turn the eye by the amount
    // stored: from 170 a step of 20 becomes 9. Pitch counts from the up axis, and at 0 or 180 the
    // view would run parallel to it.
    if (State.Pitch + dPitch < 1)
        dPitch = 1 - State.Pitch;
    else if (State.Pitch + dPitch > 179)
        dPitch = 179 - State.Pitch;
    State.Pitch = NormalizeAngle(State.Pitch + dPitch);
    State.Roll = NormalizeAngle(State.Roll + dRoll);
    Orbit(dPitch, dYaw);
    BuildLookAt();
    BuildView();
    Notify(AngleHook);
}

void TTargetCamera::SetAxes(const Vector3f& yaw, const Vector3f& pitch, const Vector3f& roll) {
    StoreAxisIndices(State, yaw, pitch, roll);
    UpVector_ = yaw;
    PitchAxisVector_ = pitch;
    RollAxisVector_ = roll;
    Side_ = pitch;
    UpdateSide();
    BuildLookAt();
    BuildView();
}

void TTargetCamera::SetAxesPacked(std::int32_t packed) {
    SetAxes(AxisVector(packed & 0xFF), AxisVector(packed >> 8 & 0xFF), AxisVector(packed >> 16 & 0xFF));
}

void TTargetCamera::SetPosition(const Vector3f& p) {
    SetEye(p);
    UpdateDistance();
    YawFromPositions();
    PitchFromPositions();
    UpdateSide();
    BuildLookAt();
    BuildView();
    Notify(PositionHook);
}

void TTargetCamera::SetRotation(float yaw, float pitch, float roll) {
    const float oldYaw = State.Yaw;
    const float oldPitch = State.Pitch;
    State.Yaw = yaw;
    State.Pitch = std::clamp(NormalizeAngle(pitch), 1.0f, 179.0f);
    State.Roll = NormalizeAngle(roll);
    // The differences use the stored angles, after clamping. From pitch 90 a request for 200 is
    // held at 179, and the eye turns by 89.
    Orbit(State.Pitch - oldPitch, State.Yaw - oldYaw);
    BuildLookAt();
    BuildView();
    Notify(AngleHook);
}

Vector3f TTargetCamera::GetViewAxis() const { return Row(View_, 2); }

void TTargetCamera::SetTarget(const Vector3f& t) {
    Target_ = t;
    UpdateDistance();
    YawFromPositions();
    PitchFromPositions();
    UpdateSide();
    BuildLookAt();
    BuildView();
    Notify(AngleHook);
}

void TTargetCamera::MoveTarget(float dSide, float dUp, float dForward) {
    // Points from the target towards the eye with the height removed, so a positive dForward
    // brings the target nearer. In MoveWithTarget the same vector is subtracted, and positive
    // means ahead.
    const Vector3f ground = GroundDirection();
    Vector3f t = VectorAdd3f(Target_, Scaled(UpVector_, dUp));
    t = VectorAdd3f(t, Scaled(TargetSide_, dSide));
    Target_ = VectorAdd3f(t, Scaled(ground, dForward));
    SideFollows_ = true;
    UpdateDistance();
    if (dForward != 0 || dSide != 0)
        YawFromPositions();
    if (dForward != 0 || dUp != 0)
        PitchFromPositions();
    UpdateSide();
    BuildLookAt();
    BuildView();
    Notify(AngleHook);
}

void TTargetCamera::MoveWithTarget(float dSide, float dUp, float dForward) {
    const Vector3f ground = GroundDirection();
    const Vector3f up = Scaled(UpVector_, dUp);
    const Vector3f back = Scaled(ground, dForward);
    SetEye(VectorSubtract3f(VectorAdd3f(VectorAdd3f(State.Position, up), Scaled(Side_, dSide)), back));
    Target_ = VectorSubtract3f(VectorAdd3f(VectorAdd3f(Target_, up), Scaled(TargetSide_, dSide)), back);
    // A shift shared by eye and target keeps the viewing direction, so LookAt_ is reused and only
    // the translation is renewed.
    BuildView();
    Notify(PositionHook);
}

// Position and NegEye_ must change together, since BuildView reads only the negated copy. A
// position stored without this method would not reach the view.
void TTargetCamera::SetEye(const Vector3f& e) {
    State.Position = e;
    NegEye_ = NegateVector3f(e);
}

void TTargetCamera::UpdateDistance() { Distance_ = VectorDistance3f(State.Position, Target_); }

// Yaw 0 looks along +Y from below the target, growing clockwise seen from above.
void TTargetCamera::YawFromPositions() {
    const float dx = State.Position.X - Target_.X;
    const float dy = State.Position.Y - Target_.Y;
    if (dy == 0) {
        // Straight above or below keeps the yaw; level on X takes the limit of either side.
        if (dx != 0)
            State.Yaw = dx > 0 ? 90 : 270;
        return;
    }
    // An angle from 0 to 90 without direction; the signs below choose the quadrant. An eye at (-1,
    // -1) from the target has b = 45 and yaw 315, while (1, -1) gives 45.
    const float b = static_cast<float>(std::atan(std::fabs(dx / dy)) * kRadToDeg);
    if (dx >= 0 && dy > 0) // straight beyond the target on Y looks along -Y: 180
        State.Yaw = 180 - b;
    else if (dx < 0 && dy > 0)
        State.Yaw = 180 + b;
    else if (dx < 0 && dy < 0)
        State.Yaw = 360 - b;
    else
        State.Yaw = b;
}

void TTargetCamera::PitchFromPositions() {
    const int up = State.YawAxis;
    if (up > 2)
        throw std::runtime_error("Invalid axis specified, programmer error.");
    if (Distance_ == 0) // the eye on the target has no pitch: keep the last
        return;
    // Rounding can push the quotient slightly past 1, where asin returns NaN, hence the clamp. An
    // eye 5 above the target at distance 10 has sine 0.5 and pitch 60. Distance_ must be current.
    const float sine = std::clamp((Component(State.Position, up) - Component(Target_, up)) / Distance_, -1.0f, 1.0f);
    State.Pitch = static_cast<float>(90 - std::asin(sine) * kRadToDeg);
}

void TTargetCamera::UpdateSide() {
    const Vector3f offset = VectorSubtract3f(State.Position, Target_);
    Vector3f h;
    // The pitch and roll axes act as a mask that removes the height and leaves the offset along
    // the ground.
    for (int i = 0; i < 3; ++i)
        Component(h, i) =
            Component(offset, i) * std::max(Component(PitchAxisVector_, i), Component(RollAxisVector_, i));
    const float squared = Dot(h, h);
    if (squared >= 0.5f) {
        h = Scaled(h, FastInvSqrt(squared));
        // Records the yaw that belongs to BaseSide_, so RotateSide can later turn by the
        // difference.
        LastYaw_ = State.Yaw;
        BaseSide_ = Side_ = VectorCross3f(h, UpVector_);
        if (SideFollows_)
            TargetSide_ = Side_;
    } else {
        // Nearly above or below the target the ground offset is too short for a steady direction,
        // so the pitch axis stands in. LastYaw_ and TargetSide_ keep their values.
        BaseSide_ = Side_ = PitchAxisVector_;
    }
}

void TTargetCamera::RotateSide() {
    Matrix4f m;
    // Turns from the stored base and not from the last Side_, so rounding does not build up over
    // many small turns.
    Rotate(m, State.Yaw - LastYaw_, UpVector_);
    Side_ = TransformDirection3f(BaseSide_, m);
    if (SideFollows_)
        TargetSide_ = Side_;
}

void TTargetCamera::BuildLookAt() {
    if (Distance_ == 0) // the eye on the target: keep looking the way it looked
        return;
    const Vector3f d = VectorNormalize3f(VectorSubtract3f(State.Position, Target_));
    auto upOrthogonalTo = [&d](int axis) {
        // Removes from the axis its part along d, leaving the direction nearest to the axis that
        // is perpendicular to the view.
        Vector3f reference = Scaled(d, -Component(d, axis));
        Component(reference, axis) += 1;
        return reference;
    };
    const int up = State.YawAxis <= 2 ? State.YawAxis : 2;
    Vector3f reference = upOrthogonalTo(up);
    // The squared length falls below 1e-4 within about 0.6 degrees of the axis. The pitch limit of
    // 1 degree gives about 3e-4, so orbiting does not switch to the roll axis, which would make
    // the picture jump.
    if (Dot(reference, reference) < 1e-4f) {
        reference = upOrthogonalTo(State.RollAxis <= 2 ? State.RollAxis : 1);
        if (Dot(reference, reference) < 1e-7f) {
            LookAt_ = Matrix4f{};
            return;
        }
    }
    const Vector3f v = Scaled(reference, FastInvSqrt(Dot(reference, reference)));
    LookAt_ = Matrix4f{};
    // Up cross backward gives the sideways row. With up (0, 0, 1) and d (0, -1, 0) it is (1, 0,
    // 0), so all three rows stay perpendicular.
    SetRow(LookAt_, 0, VectorCross3f(v, d));
    SetRow(LookAt_, 1, v);
    SetRow(LookAt_, 2, d);
    if (State.Roll != 0)
        Rotate(LookAt_, -State.Roll, Row(LookAt_, 2));
}

void TTargetCamera::BuildView() {
    // Starting again from LookAt_ keeps earlier translations from adding up.
    View_ = LookAt_;
    MatrixTranslate(View_, NegEye_);
}

void TTargetCamera::Orbit(float dPitch, float dYaw) {
    if (dYaw != 0 && State.Yaw != 0 && State.Yaw != 180) {
        SideFollows_ = true;
        RotateSide();
    }
    const Vector3f toTarget = VectorSubtract3f(Target_, State.Position);
    Matrix4f m;
    if (dYaw != 0)
        Rotate(m, dYaw, UpVector_);
    if (dPitch != 0)
        Rotate(m, -dPitch, Side_);
    // Turning the offset keeps its length, so callers need not update Distance_. They must store
    // the new yaw before calling, because RotateSide reads it.
    SetEye(VectorSubtract3f(Target_, TransformDirection3f(toTarget, m)));
}

// Straight above or below the target nothing remains after the height is removed. The zero vector
// passes through normalising, and forward steps then have no effect.
Vector3f TTargetCamera::GroundDirection() const {
    Vector3f g = VectorSubtract3f(State.Position, Target_);
    if (State.YawAxis <= 2)
        Component(g, State.YawAxis) = 0;
    return VectorNormalize3f(g);
}

} // namespace kq
