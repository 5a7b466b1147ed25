#pragma once
// The Qt back end: QOpenGLContext on a QOffscreenSurface for hidden contexts and on a window for
// the views' screens. Needs a QGuiApplication on a platform with OpenGL (xcb, wayland).

#include <QSurfaceFormat>

#include "views/gl/gl_context.h"

class QOffscreenSurface;
class QOpenGLContext;
class QSurface;

namespace kq {

class TQtGLPlatform : public TGLPlatform {
public:
    std::string Name() const override { return "Qt"; }
    std::unique_ptr<TGLContext> CreateHiddenContext(TGLContext* share) override;
    // A context drawing on Surface (a QWindow of surface type OpenGL); the caller keeps the window alive.
    std::unique_ptr<TGLContext> CreateWindowContext(QSurface* surface, TGLContext* share);

    std::int32_t FormatCount() const override;
    bool DescribeFormat(std::int32_t index, TPixelFormatDescriptor& descriptor) const override;
    int ScreenBitsPerPixel() const override;

    // The surface format of the contexts: compatibility profile, buffers of the format set last.
    QSurfaceFormat SurfaceFormat() const;

private:
    std::unique_ptr<TGLContext> MakeContext(std::unique_ptr<QOffscreenSurface> owned, QSurface* surface,
                                            TGLContext* share) const;
};

} // namespace kq
