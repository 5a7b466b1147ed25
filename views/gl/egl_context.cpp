/*
 * Makes OpenGL contexts without a window or a display server and describes the EGL configurations
 * as pixel formats. The constructor opens the shared display and keeps the configurations that can
 * render desktop OpenGL; their positions, counted from 1, are the format indexes. A format chosen
 * through SetPixelFormat is read back by CreateHiddenContext, so it has to be set before the
 * context is made. The display is shared by the platforms and contexts made here and is not closed
 * by them.
 */
#include "views/gl/egl_context.h"

#include <EGL/eglext.h>

#include "views/gl/engine_errors.h"

namespace kq {

namespace {

// The display is made once and lives until the process ends, like the contexts that use it.
EGLDisplay SurfacelessDisplay() {
    // A failed opening is remembered as well: later calls get EGL_NO_DISPLAY without a new
    // attempt.
    static const EGLDisplay display = [] {
        EGLDisplay made = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (made == EGL_NO_DISPLAY || !eglInitialize(made, nullptr, nullptr))
            return EGL_NO_DISPLAY;
        return made;
    }();
    return display;
}

class TEglContext : public TGLContext {
public:
    TEglContext(EGLDisplay display, EGLContext context) : Display_(display), Context_(context) {}
    ~TEglContext() override {
        // DoneCurrent releases whatever context the thread has, so it runs just when that is this
        // one. EGL would put off destroying a context that is still current.
        if (IsCurrent())
            DoneCurrent();
        eglDestroyContext(Display_, Context_);
    }
    bool MakeCurrent() override {
        return IsCurrent() || eglMakeCurrent(Display_, EGL_NO_SURFACE, EGL_NO_SURFACE, Context_) == EGL_TRUE;
    }
    void DoneCurrent() override { eglMakeCurrent(Display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
    bool IsCurrent() const override { return eglGetCurrentContext() == Context_; }
    // With no surface there are no buffers to exchange; the picture stays in the framebuffer
    // object.
    void SwapBuffers() override {}
    EGLContext Handle() const { return Context_; }

private:
    EGLDisplay Display_;
    EGLContext Context_;
};

EGLint Attribute(EGLDisplay display, EGLConfig config, EGLint name) {
    // Stays 0 when the query fails, which then reads as no bits or no capability.
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

} // namespace

TEglPlatform::TEglPlatform() : Display_(SurfacelessDisplay()) {
    if (Display_ == EGL_NO_DISPLAY)
        throw EOGLGlobals("Could not open the EGL surfaceless display. eglGetError(): " +
                          std::to_string(eglGetError()));
    EGLint count = 0;
    // The first call asks for the count alone, the second fills the array sized from it.
    eglGetConfigs(Display_, nullptr, 0, &count);
    std::vector<EGLConfig> all(static_cast<std::size_t>(count));
    eglGetConfigs(Display_, all.data(), count, &count);
    for (EGLConfig config : all)
        if (Attribute(Display_, config, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT)
            Configs_.push_back(config);
}

// A surfaceless context draws into framebuffer objects, which stand for a double-buffered window.
bool TEglPlatform::DescribeFormat(std::int32_t index, TPixelFormatDescriptor& d) const {
    // Index 0 is left free to mean that no format has been set, as CreateHiddenContext reads it.
    if (index < 1 || index > FormatCount())
        return false;
    EGLConfig config = Configs_[static_cast<std::size_t>(index) - 1];
    auto bits = [&](EGLint name) { return static_cast<std::uint8_t>(Attribute(Display_, config, name)); };
    d = {};
    d.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    d.cRedBits = bits(EGL_RED_SIZE);
    d.cGreenBits = bits(EGL_GREEN_SIZE);
    d.cBlueBits = bits(EGL_BLUE_SIZE);
    d.cAlphaBits = bits(EGL_ALPHA_SIZE);
    d.cColorBits = static_cast<std::uint8_t>(d.cRedBits + d.cGreenBits + d.cBlueBits);
    d.cBlueShift = 0;
    // The channels are stacked upwards from blue. Sizes 8/8/8/8 give shifts of blue 0, green 8,
    // red 16 and alpha 24; sizes 5/6/5 without alpha give 0, 5, 11 and an alpha shift of 0.
    d.cGreenShift = d.cBlueBits;
    d.cRedShift = static_cast<std::uint8_t>(d.cBlueBits + d.cGreenBits);
    d.cAlphaShift = d.cAlphaBits ? static_cast<std::uint8_t>(d.cColorBits) : 0;
    d.cDepthBits = bits(EGL_DEPTH_SIZE);
    d.cStencilBits = bits(EGL_STENCIL_SIZE);
    return true;
}

std::unique_ptr<TGLContext> TEglPlatform::CreateHiddenContext(TGLContext* share) {
    // EGL starts each thread with OpenGL ES bound; without this call the context would be made for
    // that API.
    if (!eglBindAPI(EGL_OPENGL_API))
        return nullptr;
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    // With no format set, the context is made without a configuration, which EGL allows where it
    // has the no-config extension.
    EGLConfig config = Current_.Index ? Configs_[static_cast<std::size_t>(Current_.Index) - 1] : EGL_NO_CONFIG_KHR;
    // The cast is unchecked: a context to share with must come from this back end, not from the Qt
    // one.
    EGLContext shared = share ? static_cast<TEglContext*>(share)->Handle() : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(Display_, config, shared, attributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return std::make_unique<TEglContext>(Display_, context);
}

} // namespace kq
