#pragma once
// Exception classes of the OpenGL modules; each module raises its own child of EAnimEngine.

#include <stdexcept>

#include "kernel/services/view_types.h"

namespace kq {

class EOGLGlobals : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};

class EOGLPBuffer : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};

// The pixel buffer of the texture fonts and metafiles raises a plain exception.
class EDIBSECTION : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kq
