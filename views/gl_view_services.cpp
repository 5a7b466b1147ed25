/*
 * Sets up the view services for OpenGL: construction registers the 2D and scene classes with the
 * class factory, and the 2D engine and 3D view class with the registry.
 */
#include "views/gl_view_services.h"

#include "views/classes_2d.h"
#include "views/desktop.h"
#include "views/scene_classes.h"
#include "views/view_2d.h"
#include "views/view_3d.h"

namespace kq {

TGLViewServices::TGLViewServices() : TGLViewServices(std::make_unique<glAnimClassFactory>()) {}

// The base takes the factory over; ClassFactory_ is a typed pointer to the one it returns.
TGLViewServices::TGLViewServices(std::unique_ptr<glAnimClassFactory> factory)
    : HeadlessViewServices(std::move(factory)),
      ClassFactory_(static_cast<glAnimClassFactory*>(&AnimClassFactory())) {
    Register2DClasses(*ClassFactory_);
    RegisterSceneClasses(*ClassFactory_);
    Register2DEngine(Registry());
    Register3DViewClass(Registry());
}

void TGLViewServices::GetCursorPos(std::int32_t& x, std::int32_t& y) {
    DesktopCursorPos(x, y);
}

} // namespace kq
