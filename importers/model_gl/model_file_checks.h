#pragma once
// How a run without a display reads the file of a new 3D model: with the readers of the 3DS and
// VRML models, which raise the errors these models raise with a display.

#include <string>

namespace kq {

// The check to install with InstallModelFileCheck.
void CheckModelFile(const std::string& fileName);

} // namespace kq
