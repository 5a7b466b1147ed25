#include "views/services/gl_view_services.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include "views/2d/classes_2d.h"
#include "views/gl/desktop.h"
#include "views/3d/scene_classes.h"
#include "views/2d/view_2d.h"
#include "views/3d/view_3d.h"

namespace kq {

TGLViewServices::TGLViewServices() : TGLViewServices(std::make_unique<glAnimClassFactory>()) {}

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

int TGLViewServices::GetScreenBitsPerPixel() {
    return kq::GetScreenBitsPerPixel();
}

// A view's window handle is its inner Qt widget (3D) or its inner Qt window embedded in a widget
// (2D). Handles are only compared with the live widgets and windows, never followed blindly.
TWindowHandle TGLViewServices::GetTopLevelWindow(TWindowHandle window) {
    if (window == 0) return 0;
    for (QWidget* widget : QApplication::allWidgets())
        if (reinterpret_cast<TWindowHandle>(widget) == window) return reinterpret_cast<TWindowHandle>(widget->window());
    for (QWindow* inner : QGuiApplication::allWindows()) {
        if (reinterpret_cast<TWindowHandle>(inner) != window) continue;
        QWindow* top = inner;
        while (top->parent() != nullptr) top = top->parent();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == top) return reinterpret_cast<TWindowHandle>(widget);
        return reinterpret_cast<TWindowHandle>(top);
    }
    return window;
}

} // namespace kq
