#pragma once
// The three fixed-function lights of the 3D view. Each maps its parameters onto one OpenGL light,
// whose number the 3D screen hands out when it takes the light into a slot. Setters only record;
// OpenGL hears of a change at the next SwitchOn after a SwitchOff (or at ApplyParameters).

#include <GL/gl.h>

#include "kernel/services/view_services.h"

namespace kq {

// What the three OpenGL light classes share beyond ILight: their OpenGL light and the position
// as sent with GL_POSITION.
class glLight {
public:
    virtual ~glLight() = default;
    GLenum LightNumber() const { return LightNumber_; }
    // Called by the 3D screen when it takes the light into a slot; the parameters go again.
    virtual void SetLightNumber(GLenum number) = 0;
    const float* GLPosition() const { return GLPosition_; }

protected:
    GLenum LightNumber_ = GL_LIGHT0;
    float GLPosition_[4] = {0, 0, 0, 0};
};

// Colours, Enabled and switching, common to the three kinds.
template <class Base>
class glLightCommon : public Base, public glLight {
public:
    ~glLightCommon() override;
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
    void SetLightNumber(GLenum number) override {
        LightNumber_ = number;
        this->ParametersApplied = false;
    }
    void ApplyParameters() override;
    void SwitchOn() override;
    void SwitchOff() override;

protected:
    // Enabled, the colours and, from one of the OpenGL lights, its light number.
    void AssignCommon(const ILight& source);
    void SendColors() const;
    // The kind's own GL calls.
    virtual void SendParameters() = 0;
    virtual void SendPlacementAndParameters() = 0;

private:
    void SetColor(Color4f& field, const Color4f& c) {
        field = c;
        this->ParametersApplied = false;
    }

    Color4f Ambient_{0, 0, 0, 1};
    Color4f Specular_{0, 0, 0, 1};
    Color4f Diffuse_{0, 0, 0, 1};
    bool Enabled_ = true;
};

class glOmniLight : public glLightCommon<IOmniLight> {
public:
    Vector3f Position() const override { return Position_; }
    float Attenuation() const override { return Attenuation_; }
    void SetAttenuation(float value) override;
    void SetPosition(const Vector3f& p) override;
    void Assign(const ILight& source) override;

private:
    void SendParameters() override;
    void SendPlacementAndParameters() override;

    float Attenuation_ = 0;
    Vector3f Position_;
};

class glDirectionalLight : public glLightCommon<IDirectionalLight> {
public:
    Vector3f Direction() const override { return Direction_; }
    void SetDirection(const Vector3f& d) override;
    void Assign(const ILight& source) override;

private:
    void SendParameters() override;
    void SendPlacementAndParameters() override;

    Vector3f Direction_;
};

class glSpotLight : public glLightCommon<ISpotLight> {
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
    void SendParameters() override;
    void SendPlacementAndParameters() override;

    Vector3f Position_;
    Vector3f Direction_;
    float CutOff_ = 90;
    float Exponent_ = 0.1f;
    float Attenuation_ = 0;
};

} // namespace kq
