#pragma once
// Enters the 3D models of imported files into the class factory: gl3DS for ".3ds" files and glVRML
// for ".wrl" files.

namespace kq {

class glAnimClassFactory;

void RegisterModelClasses(glAnimClassFactory& factory);

} // namespace kq
