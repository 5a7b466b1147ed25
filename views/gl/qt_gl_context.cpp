/*
 * Implements the OpenGL back end on Qt: it offers a small table of pixel formats and creates
 * contexts on hidden or window surfaces. The format set on the platform flows through
 * SurfaceFormat into each context and hidden surface made later, so it has to be set first. Both
 * creation methods end in MakeContext, which returns null on failure and leaves raising an error
 * to the caller. A hidden context owns its surface, whereas a window's surface belongs to someone
 * else and must outlive the context.
 */
#include "views/gl/qt_gl_context.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "views/gl/desktop.h"

namespace kq {

namespace {

class TQtContext : public TGLContext {
public:
    TQtContext(std::unique_ptr<QOffscreenSurface> owned, QSurface* surface, std::unique_ptr<QOpenGLContext> context)
        : Owned_(std::move(owned)), Surface_(surface), Context_(std::move(context)) {}
    ~TQtContext() override {
        // Released only if it is the current one, since doneCurrent would otherwise take away
        // another context's place.
        if (IsCurrent())
            DoneCurrent();
    }
    // Does nothing when the context is already current, which makes repeated calls cheap.
    bool MakeCurrent() override { return IsCurrent() || Context_->makeCurrent(Surface_); }
    void DoneCurrent() override { Context_->doneCurrent(); }
    bool IsCurrent() const override { return QOpenGLContext::currentContext() == Context_.get(); }
    void SwapBuffers() override { Context_->swapBuffers(Surface_); }
    QOpenGLContext* Handle() const { return Context_.get(); }

private:
    // Declared before Context_ because members are destroyed in reverse order: the context goes
    // first, while its surface still exists. Null for a window context.
    std::unique_ptr<QOffscreenSurface> Owned_;
    QSurface* Surface_;
    std::unique_ptr<QOpenGLContext> Context_;
};

// The formats offered: Qt picks the nearest real configuration to a requested one.
struct TQtFormat {
    std::uint8_t Depth, Stencil, Alpha;
};
constexpr TQtFormat kFormats[] = {{24, 8, 8}, {24, 8, 0}, {16, 0, 0}};

} // namespace

int TQtGLPlatform::ScreenBitsPerPixel() const { return GetScreenBitsPerPixel(); }

std::int32_t TQtGLPlatform::FormatCount() const { return static_cast<std::int32_t>(std::size(kFormats)); }

bool TQtGLPlatform::DescribeFormat(std::int32_t index, TPixelFormatDescriptor& d) const {
    if (index < 1 || index > FormatCount())
        return false;
    const TQtFormat& format = kFormats[index - 1];
    // Clears what the caller passed in, so fields not set below, such as the blue shift, are 0.
    d = {};
    d.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    // Counts red, green and blue only. The shifts place blue at bit 0, green at 8, red at 16 and
    // any alpha at 24.
    d.cColorBits = 24;
    d.cRedBits = d.cGreenBits = d.cBlueBits = 8;
    d.cRedShift = 16;
    d.cGreenShift = 8;
    d.cAlphaBits = format.Alpha;
    d.cAlphaShift = format.Alpha ? 24 : 0;
    d.cDepthBits = format.Depth;
    d.cStencilBits = format.Stencil;
    return true;
}

QSurfaceFormat TQtGLPlatform::SurfaceFormat() const {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // The fixed-function calls used elsewhere, such as glMatrixMode and glTranslatef, need the
    // compatibility profile.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    // Until a format has been set the index is 0 and the buffer sizes stay at Qt's defaults.
    if (Current_.Index) {
        const TPixelFormatDescriptor& d = Current_.Descriptor;
        format.setRedBufferSize(d.cRedBits);
        format.setGreenBufferSize(d.cGreenBits);
        format.setBlueBufferSize(d.cBlueBits);
        format.setAlphaBufferSize(d.cAlphaBits);
        format.setDepthBufferSize(d.cDepthBits);
        format.setStencilBufferSize(d.cStencilBits);
    }
    return format;
}

// Share must be a context of this back end.
std::unique_ptr<TGLContext> TQtGLPlatform::MakeContext(std::unique_ptr<QOffscreenSurface> owned, QSurface* surface,
                                                       TGLContext* share) const {
    auto context = std::make_unique<QOpenGLContext>();
    // Format and share context take effect in create(), so both must be set before it.
    context->setFormat(SurfaceFormat());
    if (share)
        context->setShareContext(static_cast<TQtContext*>(share)->Handle());
    if (!context->create())
        return nullptr;
    return std::make_unique<TQtContext>(std::move(owned), surface, std::move(context));
}

std::unique_ptr<TGLContext> TQtGLPlatform::CreateHiddenContext(TGLContext* share) {
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(SurfaceFormat());
    surface->create();
    if (!surface->isValid())
        return nullptr;
    // Taken before the move, which leaves the local pointer empty; the surface itself stays at the
    // same address.
    QSurface* raw = surface.get();
    return MakeContext(std::move(surface), raw, share);
}

std::unique_ptr<TGLContext> TQtGLPlatform::CreateWindowContext(QSurface* surface, TGLContext* share) {
    return MakeContext(nullptr, surface, share);
}

} // namespace kq
