/*
 * Enters a creator in the class factory for the material, the two cameras and the three lights,
 * pairing each interface and TAnimClass value with its OpenGL class.
 */
#include "views/scene_classes.h"

#include "views/camera.h"
#include "views/light.h"
#include "views/material.h"

namespace kq {

// The TGLViewServices constructor runs this once per factory, after Register2DClasses. Each lambda
// returns a new object as a raw pointer and keeps no hold on it.
void RegisterSceneClasses(glAnimClassFactory& factory) {
    factory.RegisterAnimClass<IMaterial>(TAnimClass::Material, [] { return new glMaterial; });
    factory.RegisterAnimClass<ICamera>(TAnimClass::Camera, [] { return new glCamera; });
    factory.RegisterAnimClass<ITargetCamera>(TAnimClass::TargetCamera, [] { return new glTargetCamera; });
    factory.RegisterAnimClass<IDirectionalLight>(TAnimClass::DirectionalLight, [] { return new glDirectionalLight; });
    factory.RegisterAnimClass<IOmniLight>(TAnimClass::OmniLight, [] { return new glOmniLight; });
    factory.RegisterAnimClass<ISpotLight>(TAnimClass::SpotLight, [] { return new glSpotLight; });
}

} // namespace kq
