/*
 * Sends the scene's lights to OpenGL. SwitchOn sends the placement and, if they are stale, the
 * parameters, then enables or disables the light; SwitchOff lets the next SwitchOn send again.
 * ParametersApplied and SwitchedOn hold back repeated calls.
 */
#include "views/3d/light.h"

namespace kq {

template <class Data>
glLightCommon<Data>::~glLightCommon() {
    // Calls this class's own SwitchOff, which needs nothing from the derived part already
    // destroyed.
    if (this->SwitchedOn)
        SwitchOff();
}

template <class Data>
void glLightCommon<Data>::Assign(const ILight& source) {
    Data::Assign(source);
    // Also marks the parameters stale. A source that is no OpenGL light leaves the number as it
    // was.
    if (const auto* light = dynamic_cast<const glLight*>(&source))
        SetLightNumber(light->LightNumber());
}

template <class Data>
void glLightCommon<Data>::SendColors() const {
    const Color4f ambient = this->Ambient(), diffuse = this->Diffuse(), specular = this->Specular();
    glLightfv(LightNumber_, GL_AMBIENT, &ambient.R);
    glLightfv(LightNumber_, GL_DIFFUSE, &diffuse.R);
    glLightfv(LightNumber_, GL_SPECULAR, &specular.R);
}

template <class Data>
void glLightCommon<Data>::ApplyParameters() {
    SendParameters();
    this->ParametersApplied = true;
}

template <class Data>
void glLightCommon<Data>::SwitchOn() {
    if (this->SwitchedOn)
        return;
    // OpenGL transforms a position by the model view current at the call, so placement goes out at
    // each switching on, even with unchanged parameters.
    SendPlacementAndParameters();
    if (this->Enabled())
        glEnable(LightNumber_);
    else
        glDisable(LightNumber_);
    this->SwitchedOn = true;
}

template <class Data>
void glLightCommon<Data>::SwitchOff() {
    if (!this->SwitchedOn)
        return;
    if (this->Enabled())
        glDisable(LightNumber_);
    this->SwitchedOn = false;
}

// The member bodies are in this file, so the kinds in use are instantiated here.
template class glLightCommon<TOmniLight>;
template class glLightCommon<TDirectionalLight>;
template class glLightCommon<TSpotLight>;

// Omni light

void glOmniLight::SendParameters() {
    glLightf(LightNumber_, GL_SPOT_EXPONENT, 0);
    // A cutoff of 180 means light in all directions, undoing any cone a spot light left on this
    // number.
    glLightf(LightNumber_, GL_SPOT_CUTOFF, 180);
    SendColors();
    glLightf(LightNumber_, GL_QUADRATIC_ATTENUATION, Attenuation());
}

void glOmniLight::SendPlacementAndParameters() {
    glLightfv(LightNumber_, GL_POSITION, GLPosition());
    if (!ParametersApplied)
        ApplyParameters();
}

// Directional light

void glDirectionalLight::SendParameters() {
    glLightf(LightNumber_, GL_SPOT_EXPONENT, 0);
    glLightf(LightNumber_, GL_SPOT_CUTOFF, 180);
    glLightf(LightNumber_, GL_QUADRATIC_ATTENUATION, 0);
    SendColors();
}

void glDirectionalLight::SendPlacementAndParameters() {
    if (!ParametersApplied)
        ApplyParameters();
    glLightfv(LightNumber_, GL_POSITION, GLPosition());
}

// Spot light

void glSpotLight::SendParameters() {
    SendColors();
    glLightf(LightNumber_, GL_QUADRATIC_ATTENUATION, Attenuation() * 128);
    glLightf(LightNumber_, GL_SPOT_EXPONENT, Exponent() * 128);
    glLightf(LightNumber_, GL_SPOT_CUTOFF, CutOff());
}

void glSpotLight::SendPlacementAndParameters() {
    if (!ParametersApplied)
        ApplyParameters();
    glLightfv(LightNumber_, GL_POSITION, GLPosition());
    const Vector3f direction = Direction();
    glLightfv(LightNumber_, GL_SPOT_DIRECTION, &direction.X);
}

} // namespace kq
