/*
 * Chooses the OpenGL back end, creates its platform object and keeps the pixel format that the
 * platform's later contexts use.
 */
#include "views/gl/gl_context.h"

#include <QGuiApplication>
#include <cstdlib>
#include <string_view>

#include "views/gl/egl_context.h"
#include "views/gl/qt_gl_context.h"

namespace kq {

bool TGLPlatform::SetPixelFormat(std::int32_t index, const TPixelFormatDescriptor& descriptor) {
    // A refused index leaves the earlier format in force. The descriptor is stored as given,
    // without comparing it with the format at that index.
    if (index < 1 || index > FormatCount())
        return false;
    Current_ = {index, descriptor};
    return true;
}

TGLBackend DefaultGLBackend() {
    // Any other value of the variable is ignored and the choice falls to the platform test below.
    if (const char* chosen = std::getenv("KQ_GL_BACKEND")) {
        if (std::string_view(chosen) == "qt")
            return TGLBackend::Qt;
        if (std::string_view(chosen) == "egl")
            return TGLBackend::EglSurfaceless;
    }
    if (qGuiApp && QGuiApplication::platformName() != "offscreen" && QGuiApplication::platformName() != "minimal")
        return TGLBackend::Qt;
    return TGLBackend::EglSurfaceless;
}

std::unique_ptr<TGLPlatform> CreateGLPlatform(TGLBackend backend) {
    if (backend == TGLBackend::Qt)
        return std::make_unique<TQtGLPlatform>();
    return std::make_unique<TEglPlatform>();
}

} // namespace kq
