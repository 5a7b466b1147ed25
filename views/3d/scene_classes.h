#pragma once
// Enters the 3D scene's classes (3D screen, material, cameras, lights) into the class factory.

#include "views/gl/class_factory.h"

namespace kq {

void RegisterSceneClasses(glAnimClassFactory& factory);

} // namespace kq
