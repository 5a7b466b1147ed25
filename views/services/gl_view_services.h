#pragma once
// The view services of a run with a display: the same layer table, globals, resource lists and
// dialog answers as the windowless run, but with the OpenGL class factory, so that icons, textures,
// materials and models hold real drawing objects, with the 2D and 3D view engines entered in the
// registry and the mouse read from the desktop.

#include "kernel/services/headless_view_services.h"
#include "views/gl/class_factory.h"

namespace kq {

class TGLViewServices : public HeadlessViewServices {
public:
    // Enters the 2D and 3D scene classes in the factory and the 2D and 3D engines in the registry.
    TGLViewServices();
    void GetCursorPos(std::int32_t& x, std::int32_t& y) override;
    TWindowHandle GetTopLevelWindow(TWindowHandle window) override;
    int GetScreenBitsPerPixel() override; // the desktop's colour depth
    // Where further drawing classes (drawings, 3D models) are entered.
    glAnimClassFactory& ClassFactory() { return *ClassFactory_; }

private:
    explicit TGLViewServices(std::unique_ptr<glAnimClassFactory> factory);
    glAnimClassFactory* ClassFactory_;
};

} // namespace kq
