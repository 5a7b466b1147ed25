/*
 * Starts and ends the OpenGL state that the screens share, and offers helpers on top of it.
 * InitOpenGL creates the back end, sets a pixel format on it, makes a hidden context current and
 * reads the version and limits; contexts made afterwards can share with the hidden one. gContexts
 * owns the contexts, while gDummyContext and the pointers handed out only refer to them. The
 * texture and matrix helpers act on whatever context, texture and matrix mode are current.
 */
#include "views/gl/ogl_globals.h"

#include <GL/glu.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "views/gl/qt_gl_context.h"

namespace kq {

bool gOpenGLInitialized = false;
std::unique_ptr<TGLPlatform> gGLPlatform;
TGLContext* gDummyContext = nullptr;
std::vector<TContextEntry> gContexts;
// The cache given to SelectPixelFormat. DoneOpenGL leaves it alone, so a later start first tries
// the format that was accepted before.
TPixelFormatRecord gPixelFormat;
std::int32_t gOpenGLVersion = 0, gOpenGLVersionMinor = 0;
std::int32_t gMaxLights = 0, gMaxTextureSize = 0;
std::int64_t gTextureMemory = 0;

namespace {

std::vector<std::uint8_t> gUploadBuffer;

std::string WithError(const std::string& text) {
    return text + std::to_string(gGLPlatform ? gGLPlatform->LastError() : 0);
}

// GL_MODELVIEW comes last so that it is the matrix mode left current.
void ResetMatrices() {
    for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
}

void ReadCapabilities() {
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version)
        throw EOGLGlobals("Could not retreive OpenGL version.");
    ParseOpenGLVersion(reinterpret_cast<const char*>(version), gOpenGLVersion, gOpenGLVersionMinor);
    // Zeroed first, because a failed query leaves its target untouched and a limit from an earlier
    // start would pass the test below.
    gMaxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gMaxTextureSize);
    if (gMaxTextureSize == 0)
        throw EOGLGlobals("Could not retreive maximum texture size.");
    glGetIntegerv(GL_MAX_LIGHTS, &gMaxLights);
    if (const GLenum code = glGetError(); code != GL_NO_ERROR)
        throw EOGLGlobals("Could not retreive maximum number of lights. glGetError(): " + std::to_string(code));
}

void StartOpenGL() {
    gGLPlatform = CreateGLPlatform(DefaultGLBackend());
    // Must come before the first context: the Qt back end builds its surface format from the pixel
    // format set on it.
    SelectPixelFormat(*gGLPlatform, gPixelFormat);
    // gDummyContext is still null here, so this context shares with nothing although sharing is
    // asked for.
    gDummyContext = CreateSharedContext(nullptr, true);
    MakeDummyContextCurrent();
    glIsList(1);
    CheckGLError<EOGLGlobals>();
    ResetMatrices();
    ReadCapabilities();
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool ToInt(const std::string& field, std::int32_t& value) {
    const std::string number = Trimmed(field);
    // from_chars refuses a leading plus, so it is skipped: "+4" gives 4. A lone "+" is kept and
    // fails.
    const char* begin = number.data() + (number.size() > 1 && number[0] == '+' ? 1 : 0);
    const char* end = number.data() + number.size();
    auto [rest, error] = std::from_chars(begin, end, value);
    // The whole field must be used up: "5x" fails, as do an empty field and a number too large for
    // 32 bits.
    return error == std::errc() && rest == end && begin != end;
}

} // namespace

void InitOpenGL() {
    if (gOpenGLInitialized)
        return;
    try {
        StartOpenGL();
    } catch (...) {
        // The exception already holds its text, so the back end that supplied the error code can
        // go.
        DoneOpenGL();
        throw;
    }
    gOpenGLInitialized = true;
}

void DoneOpenGL() {
    // Contexts go before the back end that made them. gDummyContext points to one of them and
    // would dangle if it were kept.
    gContexts.clear();
    gDummyContext = nullptr;
    gGLPlatform.reset();
    gUploadBuffer = {};
    gOpenGLInitialized = false;
}

TGLContext* CreateSharedContext(QSurface* surface, bool share) {
    TGLContext* shareWith = share ? gDummyContext : nullptr;
    std::unique_ptr<TGLContext> context;
    if (!surface)
        context = gGLPlatform->CreateHiddenContext(shareWith);
    else if (auto* qt = dynamic_cast<TQtGLPlatform*>(gGLPlatform.get()))
        context = qt->CreateWindowContext(surface, shareWith);
    // A window surface on a back end other than Qt also ends here, since no branch above made a
    // context.
    if (!context)
        throw EOGLGlobals(WithError(share && shareWith ? "Could not share rendering context. GetLastError() = "
                                                       : "Could not create OpenGL dummy context. GetLastError(): "));
    // Entries emptied by DeleteContext are used again. Growing the vector moves only the owning
    // pointers, so context pointers handed out earlier stay valid.
    auto free = std::find_if(gContexts.begin(), gContexts.end(), [](const TContextEntry& e) { return !e.Context; });
    if (free == gContexts.end())
        free = gContexts.insert(gContexts.end(), TContextEntry{});
    free->Context = std::move(context);
    free->Flag = 0;
    return free->Context.get();
}

void DeleteContext(TGLContext* context) {
    for (TContextEntry& entry : gContexts)
        if (entry.Context.get() == context) {
            entry.Context.reset();
            entry.Flag = 0;
        }
    // A stale pointer here would be passed on as the share context by the next
    // CreateSharedContext.
    if (context == gDummyContext)
        gDummyContext = nullptr;
}

bool MakeContextCurrent(TGLContext* context) { return context && context->MakeCurrent(); }

bool MakeDummyContextCurrent() {
    if (!MakeContextCurrent(gDummyContext))
        throw EOGLGlobals(WithError("Could not make OpenGL dummy context current. GetLastError(): "));
    return true;
}

TGLContext* GetDummyContext() { return gDummyContext; }

std::string GLErrorText(GLenum code) {
    const GLubyte* text = gluErrorString(code);
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::string GLGetErrorReport(GLenum code) {
    char text[160];
    std::snprintf(text, sizeof text, "OpenGL glGetError returned $%X (%s).", code, GLErrorText(code).c_str());
    return text;
}

// Fields end at a blank, a comma or a full stop; the last character ends the last field.
void ParseOpenGLVersion(const std::string& text, std::int32_t& major, std::int32_t& minor) {
    // In "2.1" the full stop closes "2" and the final "1" closes itself. A missing second field
    // leaves minor unchanged, blank text leaves both unchanged, and two separators in a row give
    // an empty field, which raises.
    const std::string trimmed = Trimmed(text);
    std::int32_t* targets[] = {&major, &minor};
    std::size_t taken = 0;
    std::string field;
    for (std::size_t i = 0; i < trimmed.size() && taken < 2; ++i) {
        const char c = trimmed[i];
        const bool separator = c == ' ' || c == ',' || c == '.';
        if (!separator)
            field += c;
        if (!separator && i + 1 < trimmed.size())
            continue;
        if (!ToInt(field, *targets[taken]))
            throw EOGLGlobals("Invalid OpenGL version string: '" + trimmed + "'.");
        ++taken;
        field.clear();
    }
}

// Widened before multiplying: a limit of 32768 gives 4294967296 bytes, too many for 32 bits.
// Before InitOpenGL the result is 0.
std::int64_t MaxTextureBytes() { return static_cast<std::int64_t>(gMaxTextureSize) * gMaxTextureSize * 4; }

std::uint8_t* GetUploadBuffer(std::size_t bytes) {
    if (static_cast<std::int64_t>(bytes) > MaxTextureBytes())
        throw EOGLGlobals("Texture upload of " + std::to_string(bytes) + " bytes exceeds the largest texture.");
    // The buffer only grows, and growing may move it, so a pointer from an earlier call must not
    // be used after the next one.
    if (gUploadBuffer.size() < bytes)
        gUploadBuffer.resize(bytes);
    return gUploadBuffer.data();
}

std::vector<GLuint> GenTextures(int count) {
    std::vector<GLuint> names(static_cast<std::size_t>(std::max(count, 0)));
    glGenTextures(count, names.data());
    // 0 is never a generated name, so a zero left from the vector's initial fill shows that the
    // call failed.
    if (std::find(names.begin(), names.end(), 0u) != names.end())
        throw EOGLGlobals("OpenGL error occured while generating texture objects: " + GLErrorText(glGetError()));
    return names;
}

int TextureBitsPerTexel(GLint level) {
    int bits = 0;
    for (GLenum size : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE}) {
        GLint value = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, size, &value);
        bits += value;
    }
    return bits;
}

GLint FilterToGL(int code) {
    if (code == 0)
        return GL_NEAREST;
    if (code == 1)
        return GL_LINEAR;
    throw EOGLGlobals("Unsupported minification filter type selected.");
}

GLint WrapToGL(int code) {
    if (code == 0)
        return GL_CLAMP;
    if (code == 1)
        return GL_REPEAT;
    throw EOGLGlobals("Unsupported texture wrap mode selected.");
}

std::int64_t UploadTexture2D(GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                             GLenum format, GLenum type, const void* pixels) {
    glTexImage2D(GL_TEXTURE_2D, level, internalFormat, width, height, border, format, type, pixels);
    // The bits are asked for after the upload because the driver picks the real storage format. A
    // 256 x 256 image at 32 bits counts 262144 bytes.
    const std::int64_t bytes = static_cast<std::int64_t>(width) * height * TextureBitsPerTexel(level) / 8;
    gTextureMemory += bytes;
    return bytes;
}

// Each entry multiplies the current matrix from the right, so the last entry acts on the vertices
// first. Unknown kinds are skipped.
void ApplyTransformationList(const TTransformation* list, int count) {
    for (int i = 0; i < count; ++i) {
        const float* d = list[i].Data;
        switch (list[i].Kind) {
        case 0: glTranslatef(d[0], d[1], d[2]); break;
        case 1: glScalef(d[0], d[1], d[2]); break;
        case 2: glRotatef(d[0], d[1], d[2], d[3]); break;
        case 3: glMultMatrixf(d); break;
        default: break;
        }
    }
}

} // namespace kq
