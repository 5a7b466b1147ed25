#pragma once
// How a run without a display reads the file of a new icon or texture: with the readers of the
// sprites, metafiles and textures, which raise the errors these objects raise with a display.

#include "kernel/documents/resource_lists.h"

namespace kq {

// The checks to install with InstallPictureFileChecks.
TPictureFileChecks ViewPictureFileChecks();

} // namespace kq
