/*
 * Sends the parameters of omni, directional and spot lights to OpenGL. Setters clear
 * ParametersApplied, and SwitchOn sends colours, attenuation and cone only while it is clear.
 * Position and spot direction go at each actual switching on, because OpenGL transforms them by
 * the modelview matrix current at that call. The GL context must therefore be current and the
 * viewing matrix loaded before SwitchOn.
 */
#include "views/light.h"

#include <algorithm>

#include "views/anim_util.h"

namespace kq {

// In a destructor the call reaches this class's own SwitchOff, not an override further down. A
// light that is still on needs its GL context here.
template <class Base>
glLightCommon<Base>::~glLightCommon() {
    if (this->SwitchedOn)
        SwitchOff();
}

template <class Base>
void glLightCommon<Base>::AssignCommon(const ILight& source) {
    // Written directly; the colour setters that follow clear ParametersApplied.
    Enabled_ = source.Enabled();
    SetAmbient(source.Ambient());
    SetDiffuse(source.Diffuse());
    SetSpecular(source.Specular());
}

template <class Base>
void glLightCommon<Base>::SendColors() const {
    // glLightfv reads four floats from the address given, so Color4f must hold its components
    // together, R first.
    glLightfv(LightNumber_, GL_AMBIENT, &Ambient_.R);
    glLightfv(LightNumber_, GL_DIFFUSE, &Diffuse_.R);
    glLightfv(LightNumber_, GL_SPECULAR, &Specular_.R);
}

template <class Base>
void glLightCommon<Base>::ApplyParameters() {
    SendParameters();
    this->ParametersApplied = true;
}

template <class Base>
void glLightCommon<Base>::SwitchOn() {
    if (this->SwitchedOn)
        return;
    SendPlacementAndParameters();
    // A disabled light also counts as switched on; its GL light is turned off explicitly, whatever
    // state it was in.
    if (Enabled_)
        glEnable(LightNumber_);
    else
        glDisable(LightNumber_);
    this->SwitchedOn = true;
}

template <class Base>
void glLightCommon<Base>::SwitchOff() {
    if (!this->SwitchedOn)
        return;
    if (Enabled_)
        glDisable(LightNumber_);
    this->SwitchedOn = false;
}

// The member functions are defined in this source file, so each base used elsewhere needs its
// instantiation here to link.
template class glLightCommon<IOmniLight>;
template class glLightCommon<IDirectionalLight>;
template class glLightCommon<ISpotLight>;

namespace {

// The light number of Source when it is one of the OpenGL lights.
void TakeLightNumber(glLight& target, const ILight& source) {
    // A cast across to a sibling base: it gives null for other implementations of ILight, and the
    // target then keeps its number.
    if (const auto* light = dynamic_cast<const glLight*>(&source))
        target.SetLightNumber(light->LightNumber());
}

void SetPositionPoint(float (&glPosition)[4], const Vector3f& p) {
    glPosition[0] = p.X;
    glPosition[1] = p.Y;
    glPosition[2] = p.Z;
    // With w at 1 OpenGL takes a point in space, with w at 0 a direction.
    glPosition[3] = 1;
}

} // namespace

// Omni light

void glOmniLight::SetAttenuation(float value) {
    Attenuation_ = value;
    ParametersApplied = false;
}

// ParametersApplied stays as it is, since the position goes with each switching on anyway.
void glOmniLight::SetPosition(const Vector3f& p) {
    Position_ = p;
    SetPositionPoint(GLPosition_, p);
}

void glOmniLight::Assign(const ILight& source) {
    AssignCommon(source);
    // A source that is neither omni nor spot leaves position and attenuation unchanged.
    if (const auto* omni = dynamic_cast<const IOmniLight*>(&source)) {
        SetPosition(omni->Position());
        SetAttenuation(omni->Attenuation());
    } else if (const auto* spot = dynamic_cast<const ISpotLight*>(&source)) {
        SetPosition(spot->Position());
        SetAttenuation(spot->Attenuation());
    }
    TakeLightNumber(*this, source);
}

void glOmniLight::SendParameters() {
    // Exponent 0 and cutoff 180 give even light all round and undo what a spot light left on the
    // same number.
    glLightf(LightNumber_, GL_SPOT_EXPONENT, 0);
    glLightf(LightNumber_, GL_SPOT_CUTOFF, 180);
    SendColors();
    glLightf(LightNumber_, GL_QUADRATIC_ATTENUATION, Attenuation_);
}

void glOmniLight::SendPlacementAndParameters() {
    glLightfv(LightNumber_, GL_POSITION, GLPosition_);
    if (!ParametersApplied)
        ApplyParameters();
}

// Directional light

void glDirectionalLight::SetDirection(const Vector3f& d) {
    Direction_ = VectorNormalize3f(d);
    GLPosition_[0] = d.X;
    GLPosition_[1] = d.Y;
    GLPosition_[2] = d.Z;
    GLPosition_[3] = 0;
}

void glDirectionalLight::Assign(const ILight& source) {
    AssignCommon(source);
    if (const auto* spot = dynamic_cast<const ISpotLight*>(&source))
        SetDirection(spot->Direction());
    TakeLightNumber(*this, source);
}

void glDirectionalLight::SendParameters() {
    glLightf(LightNumber_, GL_SPOT_EXPONENT, 0);
    glLightf(LightNumber_, GL_SPOT_CUTOFF, 180);
    // OpenGL keeps the value an earlier light set on this number, so it is reset.
    glLightf(LightNumber_, GL_QUADRATIC_ATTENUATION, 0);
    SendColors();
}

void glDirectionalLight::SendPlacementAndParameters() {
    if (!ParametersApplied)
        ApplyParameters();
    glLightfv(LightNumber_, GL_POSITION, GLPosition_);
}

// Spot light

void glSpotLight::SetDirection(const Vector3f& d) {
    Direction_ = VectorNormalize3f(d);
    ParametersApplied = false;
}

void glSpotLight::SetCutOff(float degrees) {
    // OpenGL accepts 0 to 90 or exactly 180, which means no cone; 120 becomes 90.
    CutOff_ = degrees == 180 ? degrees : std::clamp(degrees, 0.0f, 90.0f);
    ParametersApplied = false;
}

void glSpotLight::SetExponent(float value) {
    // Kept as a fraction and scaled to OpenGL's range of 0 to 128 when sent: 0.1 goes out as 12.8.
    Exponent_ = std::clamp(value, 0.0f, 1.0f);
    ParametersApplied = false;
}

void glSpotLight::SetPosition(const Vector3f& p) {
    Position_ = p;
    SetPositionPoint(GLPosition_, p);
}

void glSpotLight::SetAttenuation(float value) {
    Attenuation_ = std::clamp(value, 0.0f, 1.0f);
    ParametersApplied = false;
}

void glSpotLight::Assign(const ILight& source) {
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
    TakeLightNumber(*this, source);
}

void glSpotLight::SendParameters() {
    SendColors();
    // The stored 0 to 1 becomes 0 to 128, so 0.5 is sent as 64.
    glLightf(LightNumber_, GL_QUADRATIC_ATTENUATION, Attenuation_ * 128);
    glLightf(LightNumber_, GL_SPOT_EXPONENT, Exponent_ * 128);
    glLightf(LightNumber_, GL_SPOT_CUTOFF, CutOff_);
}

void glSpotLight::SendPlacementAndParameters() {
    if (!ParametersApplied)
        ApplyParameters();
    glLightfv(LightNumber_, GL_POSITION, GLPosition_);
    glLightfv(LightNumber_, GL_SPOT_DIRECTION, &Direction_.X);
}

} // namespace kq
