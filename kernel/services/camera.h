#pragma once
// The cameras of the 3D scene as data: a free camera steered by yaw, pitch and roll about its own
// axes, and a target camera that orbits a point it always looks at. Both keep their view matrix up
// to date after every change, so a view that draws through one only loads it (views/3d/camera.h); a
// run without a display keeps and answers them the same way.

#include "kernel/services/view_services.h"

namespace kq {

class TCamera : public ICamera {
public:
    void Assign(const ICamera& source) override;
    void MoveBy(float dx, float dy, float dz) override;
    void RotateBy(float dYaw, float dPitch, float dRoll) override;
    void SetPitch(float degrees) override;
    void SetYaw(float degrees) override;
    void SetRoll(float degrees) override;
    void SetAxes(const Vector3f& yaw, const Vector3f& pitch, const Vector3f& roll) override;
    void SetAxesPacked(std::int32_t packed) override;
    void SetPosition(const Vector3f& p) override;
    void SetRotation(float yaw, float pitch, float roll) override;
    void SetFieldOfView(float degrees) override { State.FieldOfView = degrees; }
    void SetFarPlane(float distance) override { State.FarPlane = distance; }
    void SetNearPlane(float distance) override { State.NearPlane = distance; }
    Vector3f GetViewAxis() const override;

    const Matrix4f& Rotation() const { return Rotation_; }
    const Matrix4f& View() const { return View_; }

private:
    void RebuildRotation();
    void RebuildView();
    void Rotated();

    Vector3f YawAxisVector_, PitchAxisVector_, RollAxisVector_;
    Matrix4f Rotation_;
    Matrix4f View_;
};

class TTargetCamera : public ITargetCamera {
public:
    void Assign(const ICamera& source) override;
    void MoveBy(float dSide, float dUp, float dForward) override;
    void RotateBy(float dYaw, float dPitch, float dRoll) override;
    void SetPitch(float degrees) override { RotateBy(0, degrees - State.Pitch, 0); }
    void SetYaw(float degrees) override { RotateBy(degrees - State.Yaw, 0, 0); }
    void SetRoll(float degrees) override { RotateBy(0, 0, degrees - State.Roll); }
    void SetAxes(const Vector3f& yaw, const Vector3f& pitch, const Vector3f& roll) override;
    void SetAxesPacked(std::int32_t packed) override;
    void SetPosition(const Vector3f& p) override;
    void SetRotation(float yaw, float pitch, float roll) override;
    void SetFieldOfView(float degrees) override { State.FieldOfView = degrees; }
    void SetFarPlane(float distance) override { State.FarPlane = distance; }
    void SetNearPlane(float distance) override { State.NearPlane = distance; }
    Vector3f GetViewAxis() const override;

    Vector3f Target() const override { return Target_; }
    float Distance() const override { return Distance_; }
    void SetTarget(const Vector3f& t) override;
    void MoveTarget(float dSide, float dUp, float dForward) override;
    void MoveWithTarget(float dSide, float dUp, float dForward) override;

    const Matrix4f& View() const { return View_; }
    const Matrix4f& LookAt() const { return LookAt_; }
    Vector3f Side() const { return Side_; }

private:
    void SetEye(const Vector3f& e);
    void UpdateDistance();
    void YawFromPositions();
    void PitchFromPositions();
    void UpdateSide();
    void RotateSide();
    void BuildLookAt();
    void BuildView();
    void Orbit(float dPitch, float dYaw);
    // (Eye - Target) without its up component, normalised.
    Vector3f GroundDirection() const;

    Vector3f Target_;
    float Distance_ = 0;
    float LastYaw_ = 0;
    Vector3f BaseSide_;
    Vector3f UpVector_, PitchAxisVector_, RollAxisVector_;
    Vector3f Side_;
    bool SideFollows_ = true;
    Vector3f TargetSide_;
    Vector3f NegEye_;
    Matrix4f LookAt_;
    Matrix4f View_;
};

} // namespace kq
