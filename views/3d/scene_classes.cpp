/*
 * Binds seven scene interfaces to the OpenGL classes that implement them, by giving the factory
 * one creator for each.
 */
#include "views/3d/scene_classes.h"

#include "views/3d/camera.h"
#include "views/3d/light.h"
#include "views/3d/material.h"
#include "views/3d/screen3d.h"

namespace kq {

// The creators capture nothing and return a new object on each call, so the factory can call them
// at any time after this function has returned.
void RegisterSceneClasses(glAnimClassFactory& factory) {
    factory.RegisterAnimClass<IScreen3D>(TAnimClass::Screen3D, [] { return new glScreen3D; });
    factory.RegisterAnimClass<IMaterial>(TAnimClass::Material, [] { return new glMaterial; });
    factory.RegisterAnimClass<ICamera>(TAnimClass::Camera, [] { return new glCamera; });
    factory.RegisterAnimClass<ITargetCamera>(TAnimClass::TargetCamera, [] { return new glTargetCamera; });
    factory.RegisterAnimClass<IDirectionalLight>(TAnimClass::DirectionalLight, [] { return new glDirectionalLight; });
    factory.RegisterAnimClass<IOmniLight>(TAnimClass::OmniLight, [] { return new glOmniLight; });
    factory.RegisterAnimClass<ISpotLight>(TAnimClass::SpotLight, [] { return new glSpotLight; });
}

} // namespace kq
