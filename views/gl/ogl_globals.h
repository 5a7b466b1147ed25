#pragma once
// What all OpenGL modules share: the hidden context that shares its lists and textures with every
// later context, the list of contexts, the OpenGL version and limits, and the texture routines.
// Everything runs on the main thread.

#include <GL/gl.h>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/services/view_types.h"
#include "views/gl/engine_errors.h"
#include "views/gl/gl_context.h"

class QSurface;

namespace kq {

struct TContextEntry {
    std::unique_ptr<TGLContext> Context; // null marks a free entry
    std::int32_t Flag = 0;
};

extern bool gOpenGLInitialized;
extern std::unique_ptr<TGLPlatform> gGLPlatform;
extern TGLContext* gDummyContext;
extern std::vector<TContextEntry> gContexts;
extern TPixelFormatRecord gPixelFormat;
extern std::int32_t gOpenGLVersion, gOpenGLVersionMinor;
extern std::int32_t gMaxLights, gMaxTextureSize;
extern std::int64_t gTextureMemory;

// Once: the back end, the hidden shared context made current, the version and limits. A failure
// raises EOGLGlobals and leaves nothing behind, so a later call starts again.
void InitOpenGL();
// Frees every context and the back end (at the end of the program, before the Qt application).
void DoneOpenGL();

// A context on Surface (a window; null: a hidden one), recorded in gContexts; with Share it shares
// lists and textures with the hidden context. Raises EOGLGlobals.
TGLContext* CreateSharedContext(QSurface* surface, bool share);
void DeleteContext(TGLContext* context);
bool MakeContextCurrent(TGLContext* context);
bool MakeDummyContextCurrent();
TGLContext* GetDummyContext();

// Raises E (EOGLGlobals unless given) when glGetError reports an error.
template <class E = EOGLGlobals>
void CheckGLError();
std::string GLErrorText(GLenum code);

// "4.5 (Compatibility Profile) Mesa 22.3.6" gives 4 and 5. Raises EOGLGlobals
// "Invalid OpenGL version string: '%s'." when a field is not a number.
void ParseOpenGLVersion(const std::string& text, std::int32_t& major, std::int32_t& minor);

std::int64_t MaxTextureBytes();
// The scratch buffer of texture uploads, grown to at least Bytes (never beyond MaxTextureBytes,
// which raises); it is kept for later uploads.
std::uint8_t* GetUploadBuffer(std::size_t bytes);
std::vector<GLuint> GenTextures(int count);
int TextureBitsPerTexel(GLint level);
GLint FilterToGL(int code);
GLint WrapToGL(int code);
std::int64_t UploadTexture2D(GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                             GLenum format, GLenum type, const void* pixels);
void ApplyTransformationList(const TTransformation* list, int count);

// "OpenGL glGetError returned $500 (invalid enumerant).": what a screen reports when OpenGL fails
// while it starts.
std::string GLGetErrorReport(GLenum code);

template <class E>
void CheckScreenStartError() {
    if (const GLenum code = glGetError(); code != GL_NO_ERROR) throw E(GLGetErrorReport(code));
}

template <class E>
void CheckGLError() {
    const GLenum code = glGetError();
    if (code != GL_NO_ERROR)
        throw E("OpenGL caused an error. Errorcode " + std::to_string(code) + " (" + GLErrorText(code) + ").");
}

} // namespace kq
