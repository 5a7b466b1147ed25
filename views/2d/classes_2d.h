#pragma once
// Enters the classes of the 2D drawing objects (screen, sprite, texture, metafile, texture fonts)
// in a class factory.

#include "views/gl/class_factory.h"

namespace kq {

void Register2DClasses(glAnimClassFactory& factory);

} // namespace kq
