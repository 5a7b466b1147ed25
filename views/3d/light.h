#pragma once
// The three fixed-function lights of the 3D view: the scene's lights (kernel/services/light.h),
// each mapped onto one OpenGL light, whose number the 3D screen hands out when it takes the light
// into a slot. OpenGL hears of a change at the next SwitchOn after a SwitchOff (or at
// ApplyParameters).

#include <GL/gl.h>

#include "kernel/services/light.h"

namespace kq {

// What the three OpenGL light classes share beyond ILight: their OpenGL light.
class glLight {
public:
    virtual ~glLight() = default;
    GLenum LightNumber() const { return LightNumber_; }
    // Called by the 3D screen when it takes the light into a slot; the parameters go again.
    virtual void SetLightNumber(GLenum number) = 0;

protected:
    GLenum LightNumber_ = GL_LIGHT0;
};

// Switching and sending, common to the three kinds.
template <class Data>
class glLightCommon : public Data, public glLight {
public:
    ~glLightCommon() override;
    void SetLightNumber(GLenum number) override {
        LightNumber_ = number;
        this->ParametersApplied = false;
    }
    // The source's settings and, from one of the OpenGL lights, its light number.
    void Assign(const ILight& source) override;
    void ApplyParameters() override;
    void SwitchOn() override;
    void SwitchOff() override;
    // The position as sent with GL_POSITION.
    const float* GLPosition() const { return this->Placement(); }

protected:
    void SendColors() const;
    // The kind's own GL calls.
    virtual void SendParameters() = 0;
    virtual void SendPlacementAndParameters() = 0;
};

class glOmniLight : public glLightCommon<TOmniLight> {
private:
    void SendParameters() override;
    void SendPlacementAndParameters() override;
};

class glDirectionalLight : public glLightCommon<TDirectionalLight> {
private:
    void SendParameters() override;
    void SendPlacementAndParameters() override;
};

class glSpotLight : public glLightCommon<TSpotLight> {
private:
    void SendParameters() override;
    void SendPlacementAndParameters() override;
};

} // namespace kq
