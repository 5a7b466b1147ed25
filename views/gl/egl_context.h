#pragma once
// The EGL surfaceless back end (Mesa): contexts with no surface at all, which draw only into
// framebuffer objects. It needs no display, so tests and windowless runs use it.

#include <EGL/egl.h>
#include <vector>

#include "views/gl/gl_context.h"

namespace kq {

class TEglPlatform : public TGLPlatform {
public:
    // Raises EOGLGlobals when there is no EGL display of the surfaceless platform.
    TEglPlatform();
    std::string Name() const override { return "EGL surfaceless"; }
    std::unique_ptr<TGLContext> CreateHiddenContext(TGLContext* share) override;
    int LastError() const override { return eglGetError(); }

    std::int32_t FormatCount() const override { return static_cast<std::int32_t>(Configs_.size()); }
    bool DescribeFormat(std::int32_t index, TPixelFormatDescriptor& descriptor) const override;
    int ScreenBitsPerPixel() const override { return 24; }

private:
    EGLDisplay Display_ = EGL_NO_DISPLAY;
    std::vector<EGLConfig> Configs_; // those that render OpenGL
};

} // namespace kq
