#pragma once
// The three kinds of light of the 3D scene as data: colours, Enabled and each kind's placement and
// parameters. Setters only record (and mark the parameters as not yet applied); a view that lights
// its scene with them sends them to OpenGL (views/3d/light.h). A run without a display keeps and
// answers them the same way.

#include "kernel/services/view_services.h"

namespace kq {

// Colours and Enabled, common to the three kinds.
template <class Base>
class TLightCommon : public Base {
public:
    Color4f Ambient() const override { return Ambient_; }
    Color4f Diffuse() const override { return Diffuse_; }
    Color4f Specular() const override { return Specular_; }
    bool Enabled() const override { return Enabled_; }
    void SetEnabled(bool on) override {
        Enabled_ = on;
        this->ParametersApplied = false;
    }
    void SetAmbient(const Color4f& c) override { SetColor(Ambient_, c); }
    void SetDiffuse(const Color4f& c) override { SetColor(Diffuse_, c); }
    void SetSpecular(const Color4f& c) override { SetColor(Specular_, c); }
    void SetAmbientRGB(const Vector3f& c) override { SetColor(Ambient_, {c.X, c.Y, c.Z, Ambient_.A}); }
    void SetDiffuseRGB(const Vector3f& c) override { SetColor(Diffuse_, {c.X, c.Y, c.Z, Diffuse_.A}); }
    void SetSpecularRGB(const Vector3f& c) override { SetColor(Specular_, {c.X, c.Y, c.Z, Specular_.A}); }
    // Where the light stands as a homogeneous point: its position (W 1), or the direction of a
    // directional light as it was given (W 0).
    const float* Placement() const { return Placement_; }

protected:
    // Enabled and the colours.
    void AssignCommon(const ILight& source);
    void SetPlacement(const Vector3f& p, float w) {
        Placement_[0] = p.X;
        Placement_[1] = p.Y;
        Placement_[2] = p.Z;
        Placement_[3] = w;
    }

private:
    void SetColor(Color4f& field, const Color4f& c) {
        field = c;
        this->ParametersApplied = false;
    }

    Color4f Ambient_{0, 0, 0, 1};
    Color4f Specular_{0, 0, 0, 1};
    Color4f Diffuse_{0, 0, 0, 1};
    bool Enabled_ = true;
    float Placement_[4] = {0, 0, 0, 0};
};

class TOmniLight : public TLightCommon<IOmniLight> {
public:
    Vector3f Position() const override { return Position_; }
    float Attenuation() const override { return Attenuation_; }
    void SetAttenuation(float value) override;
    void SetPosition(const Vector3f& p) override;
    void Assign(const ILight& source) override;

private:
    float Attenuation_ = 0;
    Vector3f Position_;
};

class TDirectionalLight : public TLightCommon<IDirectionalLight> {
public:
    Vector3f Direction() const override { return Direction_; }
    void SetDirection(const Vector3f& d) override;
    void Assign(const ILight& source) override;

private:
    Vector3f Direction_;
};

class TSpotLight : public TLightCommon<ISpotLight> {
public:
    Vector3f Position() const override { return Position_; }
    Vector3f Direction() const override { return Direction_; }
    float Attenuation() const override { return Attenuation_; }
    float CutOff() const override { return CutOff_; }
    float Exponent() const override { return Exponent_; }
    void SetDirection(const Vector3f& d) override;
    void SetCutOff(float degrees) override;
    void SetExponent(float value) override;
    void SetPosition(const Vector3f& p) override;
    void SetAttenuation(float value) override;
    void Assign(const ILight& source) override;

private:
    Vector3f Position_;
    Vector3f Direction_;
    float CutOff_ = 90;
    float Exponent_ = 0.1f;
    float Attenuation_ = 0;
};

} // namespace kq
