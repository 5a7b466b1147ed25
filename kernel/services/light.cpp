/*
 * Setters and Assign for the three kinds of light. A setter records its value and either clears
 * ParametersApplied or rewrites the homogeneous placement. Assign copies what every light has,
 * then uses casts to find what else the source can give, passing it through the target's own
 * setters so that the target's ranges hold.
 */
#include "kernel/services/light.h"

#include <algorithm>

#include "kernel/services/anim_util.h"

namespace kq {

template <class Base>
void TLightCommon<Base>::AssignCommon(const ILight& source) {
    SetEnabled(source.Enabled());
    SetAmbient(source.Ambient());
    SetDiffuse(source.Diffuse());
    SetSpecular(source.Specular());
}

// The body of AssignCommon is visible in this file alone, so each base needs its instantiation
// here for other files to link; a new kind of light needs its own line.
template class TLightCommon<IOmniLight>;
template class TLightCommon<IDirectionalLight>;
template class TLightCommon<ISpotLight>;

// Omni light

void TOmniLight::SetAttenuation(float value) {
    Attenuation_ = value;
    ParametersApplied = false;
}

void TOmniLight::SetPosition(const Vector3f& p) {
    Position_ = p;
    SetPlacement(p, 1);
}

void TOmniLight::Assign(const ILight& source) {
    AssignCommon(source);
    if (const auto* omni = dynamic_cast<const IOmniLight*>(&source)) {
        SetPosition(omni->Position());
        SetAttenuation(omni->Attenuation());
    } else if (const auto* spot = dynamic_cast<const ISpotLight*>(&source)) {
        SetPosition(spot->Position());
        SetAttenuation(spot->Attenuation());
    }
}

// Directional light

void TDirectionalLight::SetDirection(const Vector3f& d) {
    Direction_ = VectorNormalize3f(d);
    // The placement keeps the length of d while Direction_ is a unit vector, so setting a light to
    // its own Direction() can change its placement.
    SetPlacement(d, 0);
}

void TDirectionalLight::Assign(const ILight& source) {
    AssignCommon(source);
    if (const auto* spot = dynamic_cast<const ISpotLight*>(&source))
        SetDirection(spot->Direction());
}

// Spot light

void TSpotLight::SetDirection(const Vector3f& d) {
    Direction_ = VectorNormalize3f(d);
    ParametersApplied = false;
}

void TSpotLight::SetCutOff(float degrees) {
    // Exactly 180 is kept, since OpenGL takes it as a light without a cone; otherwise 120 becomes
    // 90 and -5 becomes 0.
    CutOff_ = degrees == 180 ? degrees : std::clamp(degrees, 0.0f, 90.0f);
    ParametersApplied = false;
}

void TSpotLight::SetExponent(float value) {
    Exponent_ = std::clamp(value, 0.0f, 1.0f);
    ParametersApplied = false;
}

void TSpotLight::SetPosition(const Vector3f& p) {
    Position_ = p;
    SetPlacement(p, 1);
}

void TSpotLight::SetAttenuation(float value) {
    // An omni light keeps its attenuation unclamped, so one of 2.5 arrives here through Assign as
    // 1.
    Attenuation_ = std::clamp(value, 0.0f, 1.0f);
    ParametersApplied = false;
}

void TSpotLight::Assign(const ILight& source) {
    AssignCommon(source);
    if (const auto* omni = dynamic_cast<const IOmniLight*>(&source)) {
        SetPosition(omni->Position());
        SetAttenuation(omni->Attenuation());
    } else if (const auto* spot = dynamic_cast<const ISpotLight*>(&source)) {
        SetPosition(spot->Position());
        SetAttenuation(spot->Attenuation());
        SetCutOff(spot->CutOff());
        SetExponent(spot->Exponent());
    }
}

} // namespace kq
