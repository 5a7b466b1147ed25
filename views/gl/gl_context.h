#pragma once
// The one platform seam of OpenGL: every rendering context of the views comes from a TGLPlatform.
// Two back ends stand behind it: EGL surfaceless (Mesa) for drawing with no display, and Qt
// (QOpenGLContext on a QOffscreenSurface or a window) when a display is there.

#include <memory>
#include <string>

#include "views/gl/pixel_format.h"

namespace kq {

// A rendering context with the surface it draws on.
class TGLContext {
public:
    virtual ~TGLContext() = default;
    virtual bool MakeCurrent() = 0;
    virtual void DoneCurrent() = 0;
    virtual bool IsCurrent() const = 0;
    virtual void SwapBuffers() = 0;
};

// Makes the contexts of one back end; its pixel formats are those of TPixelFormatDevice, and a
// format set on it applies to the contexts made after.
class TGLPlatform : public TPixelFormatDevice {
public:
    virtual std::string Name() const = 0;
    // A context with no visible surface, sharing lists and textures with Share when given.
    virtual std::unique_ptr<TGLContext> CreateHiddenContext(TGLContext* share) = 0;
    // The back end's error number of its last failed call (0 when it keeps none).
    virtual int LastError() const { return 0; }

    // Any described format can be set; it applies to the contexts made after.
    bool SetPixelFormat(std::int32_t index, const TPixelFormatDescriptor& descriptor) override;
    TPixelFormatRecord CurrentPixelFormat() const override { return Current_; }

protected:
    TPixelFormatRecord Current_;
};

enum class TGLBackend { EglSurfaceless, Qt };

// KQ_GL_BACKEND ("egl" or "qt") decides when set; else Qt when a QGuiApplication runs on a real
// display, EGL surfaceless otherwise.
TGLBackend DefaultGLBackend();
std::unique_ptr<TGLPlatform> CreateGLPlatform(TGLBackend backend);

} // namespace kq
