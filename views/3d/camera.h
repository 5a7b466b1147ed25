#pragma once
// The cameras of the 3D screen: the scene's cameras (kernel/services/camera.h), which load their
// view matrix into OpenGL when the screen draws through them.

#include "kernel/services/camera.h"

namespace kq {

class glCamera : public TCamera {
public:
    void ApplyView() override;
};

class glTargetCamera : public TTargetCamera {
public:
    void ApplyView() override;
};

} // namespace kq
