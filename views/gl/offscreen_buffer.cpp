/*
 * Gives drawing code an off-screen buffer: a context of its own with a framebuffer object holding
 * colour and depth. Init lists the wanted properties, relaxes them step by step until some entries
 * of the format table match, and tries those entries until the driver accepts one. Init leaves the
 * new buffer current; later use starts with MakeCurrent, and GetPixels then copies the picture
 * out. Context, buffer names, size and the Initialized flag are the shared state, which
 * ReleaseBuffer takes down before a new size and at the end.
 */
#include "views/gl/offscreen_buffer.h"

#include <algorithm>
#include <cstring>

#include "views/gl/engine_errors.h"
#include "views/gl/ogl_globals.h"

namespace kq {

TARBPfdAttrib MakeAttrib(bool required, std::int32_t attribute, const std::int32_t* values, int count,
                         float weight) {
    TARBPfdAttrib attrib;
    attrib.Required = required;
    attrib.Attribute = attribute;
    attrib.Weight = weight;
    // The count is the index of the last value, not their number: 2 copies three values and 0
    // copies one. A negative count gives the single value 0 and does not read the pointer, which
    // may then be null.
    if (count < 0)
        attrib.Values = {0};
    else
        attrib.Values.assign(values, values + count + 1);
    return attrib;
}

namespace {

std::vector<std::int32_t> AttributeList(const TARBPfdAttribs& attribs, std::size_t optionalCount) {
    std::vector<std::int32_t> list;
    std::size_t optionalTaken = 0;
    for (const TARBPfdAttrib& attrib : attribs) {
        // Optional requests are counted in list order and those past the limit are left out, so
        // the last ones are given up first.
        if (!attrib.Required && optionalTaken++ >= optionalCount)
            continue;
        list.push_back(attrib.Attribute);
        list.push_back(attrib.Values[attrib.ValueIndex]);
    }
    // A 0 in an attribute position ends the list. A 0 in a value position, such as no alpha bits,
    // does not.
    list.push_back(0);
    return list;
}

// Moves the cheapest request that has a value left to its next value; false when none has.
bool Relax(TARBPfdAttribs& attribs) {
    TARBPfdAttrib* cheapest = nullptr;
    float lowest = 0;
    for (TARBPfdAttrib& attrib : attribs) {
        // A request at its last value cannot give way further and drops out of the comparison.
        if (attrib.ValueIndex + 1 >= attrib.Values.size())
            continue;
        // The cost grows with the steps already taken, so the concessions are spread over the
        // requests. Equal costs go to the earlier request. With weight 1 for red, green and blue
        // at 8, 6, 5, red drops to 6, then green, then blue; red reaches 5 only after that.
        const float cost = static_cast<float>(attrib.ValueIndex) * attrib.Weight;
        if (!cheapest || cost < lowest) {
            cheapest = &attrib;
            lowest = cost;
        }
    }
    if (!cheapest)
        return false;
    ++cheapest->ValueIndex;
    return true;
}

} // namespace

// Works on its own copy of the requests, so the caller's value positions stay as they were. The
// result is the first non-empty answer; it is empty when even the required requests at their last
// values match nothing.
TARBPixelformats ChooseARBPixelFormats(const TARBFormatChooser& choose, TARBPfdAttribs attribs) {
    const auto optional = static_cast<std::size_t>(
        std::count_if(attribs.begin(), attribs.end(), [](const TARBPfdAttrib& a) { return !a.Required; }));
    // Counts from the number of optional requests down to 0 inclusive. With three optional
    // requests there are up to four rounds, keeping 3, 2, 1 and 0 of them.
    for (std::size_t k = optional + 1; k-- > 0;) {
        // Each round starts again from the preferred values; otherwise it would begin with those
        // the round before had relaxed to the end.
        for (TARBPfdAttrib& attrib : attribs)
            attrib.ValueIndex = 0;
        do {
            TARBPixelformats formats = choose(AttributeList(attribs, k));
            if (!formats.empty())
                return formats;
        } while (Relax(attribs));
    }
    return {};
}

const std::vector<TFramebufferFormat>& FramebufferFormats() {
    // The order matters twice: position plus 1 is the format's index, and earlier entries are
    // tried first. Smaller formats come first, so a request gets the leanest entry that meets it.
    static const std::vector<TFramebufferFormat> formats = {
        {5, 6, 5, 0, 16, GL_RGB565, GL_DEPTH_COMPONENT16}, {5, 6, 5, 0, 24, GL_RGB565, GL_DEPTH_COMPONENT24},
        {8, 8, 8, 0, 16, GL_RGB8, GL_DEPTH_COMPONENT16},   {8, 8, 8, 0, 24, GL_RGB8, GL_DEPTH_COMPONENT24},
        {8, 8, 8, 8, 16, GL_RGBA8, GL_DEPTH_COMPONENT16},  {8, 8, 8, 8, 24, GL_RGBA8, GL_DEPTH_COMPONENT24}};
    return formats;
}

namespace {

// Bit sizes are minimums, while the other properties must be equal. An attribute not listed here
// rejects the format.
bool Matches(const TFramebufferFormat& format, std::int32_t attribute, std::int32_t value) {
    switch (attribute) {
    case kSupportOpenGL:
    case kDrawToPBuffer: return value == 1;
    case kRedBits: return format.Red >= value;
    case kGreenBits: return format.Green >= value;
    case kBlueBits: return format.Blue >= value;
    case kAlphaBits: return format.Alpha >= value;
    case kDepthBits: return format.Depth >= value;
    // Alpha is not counted: 8/8/8/8 offers 24 colour bits, not 32.
    case kColorBits: return format.Red + format.Green + format.Blue >= value;
    case kDoubleBuffer: return value == 0;
    case kAcceleration: return value == kFullAcceleration;
    default: return false;
    }
}

} // namespace

// Reads attribute and value pairs and returns the indexes of the formats that meet them all.
// Asking just for 24 depth bits gives 2, 4 and 6.
TARBPixelformats ChooseFramebufferFormats(const std::vector<std::int32_t>& list) {
    TARBPixelformats chosen;
    const auto& formats = FramebufferFormats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        bool all = true;
        for (std::size_t a = 0; a + 1 < list.size() && list[a] != 0; a += 2)
            all = all && Matches(formats[i], list[a], list[a + 1]);
        if (all)
            chosen.push_back(static_cast<std::int32_t>(i + 1));
    }
    return chosen;
}

glPBuffer::~glPBuffer() { ReleaseBuffer(); }

void glPBuffer::Init(std::int32_t width, std::int32_t height) {
    // Width and Height hold what the driver reported, and the request is compared with that. This
    // early return does not make the buffer current.
    if (Initialized && width == Width && height == Height)
        return;
    ReleaseBuffer();
    try {
        Create(width, height);
    } catch (...) {
        // Create may fail after the context exists, so what was built is taken down before the
        // error goes on.
        ReleaseBuffer();
        throw;
    }
}

namespace {

bool FramebufferObjectsAvailable() {
    static bool found = false;
    // Only a positive answer is kept; after a failure the next call asks again.
    if (!found) {
        // glGetString answers only with a context current, and the buffer's own context is not
        // made yet at this point.
        MakeDummyContextCurrent();
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        // Framebuffer objects belong to OpenGL from 3.0 on; older versions offer them through the
        // extension.
        found = gOpenGLVersion >= 3 || (extensions && std::strstr(extensions, "GL_ARB_framebuffer_object"));
    }
    return found;
}

TARBPfdAttribs BufferRequests() {
    TPixelFormatRecord current = gGLPlatform ? gGLPlatform->CurrentPixelFormat() : TPixelFormatRecord{};
    TPixelFormatDescriptor& d = current.Descriptor;
    // With no format set, the wishes are 8 bits per channel, 16 bits of depth and the screen's
    // colour depth up to 24. On a 24-bit screen the first list already matches formats 3 to 6.
    if (current.Index == 0) {
        d.cColorBits = static_cast<std::uint8_t>(std::min(24, gGLPlatform ? gGLPlatform->ScreenBitsPerPixel() : 24));
        d.cDepthBits = 16;
        d.cRedBits = d.cGreenBits = d.cBlueBits = d.cAlphaBits = 8;
    }
    const std::int32_t one[] = {1}, noAlphaThen8[] = {0, 8}, full[] = {kFullAcceleration};
    const std::int32_t red[] = {d.cRedBits, 6, 5}, green[] = {d.cGreenBits, 6, 5}, blue[] = {d.cBlueBits, 6, 5};
    const std::int32_t depth[] = {d.cDepthBits, 16}, color[] = {d.cColorBits, 16};
    // The order decides who gives way first at equal cost and which optional request is dropped
    // first: acceleration, then single buffering, then colour depth.
    return {MakeAttrib(true, kSupportOpenGL, one, 0, 0),     MakeAttrib(true, kDrawToPBuffer, one, 0, 0),
            MakeAttrib(true, kRedBits, red, 2, 1),           MakeAttrib(true, kGreenBits, green, 2, 1),
            MakeAttrib(true, kBlueBits, blue, 2, 1),         MakeAttrib(true, kAlphaBits, noAlphaThen8, 1, 0),
            MakeAttrib(true, kDepthBits, depth, 1, 1),       MakeAttrib(false, kColorBits, color, 1, 2),
            MakeAttrib(false, kDoubleBuffer, nullptr, -1, 0), MakeAttrib(false, kAcceleration, full, 0, 0)};
}

} // namespace

void glPBuffer::Create(std::int32_t width, std::int32_t height) {
    if (!FramebufferObjectsAvailable())
        throw EOGLPBuffer("Could not load PBuffer extension.");
    const TARBPixelformats formats = ChooseARBPixelFormats(ChooseFramebufferFormats, BufferRequests());
    if (formats.empty())
        throw EOGLPBuffer("Could not find suitable pixelformat for PBuffer.");
    // The context must exist and be current before TryFormat, whose GL calls act on the current
    // context.
    Context = CreateSharedContext(nullptr, true);
    if (!MakeContextCurrent(Context))
        throw EOGLPBuffer("Could not make PBuffer current OpenGL context");
    // A format that matches on paper may still be refused by the driver, so the candidates are
    // tried in turn.
    for (std::int32_t index : formats)
        if (TryFormat(FramebufferFormats()[static_cast<std::size_t>(index) - 1], width, height)) {
            Initialized = true;
            return;
        }
    throw EOGLPBuffer("Could not create PBuffer. GetLastError() = " + std::to_string(glGetError()));
}

bool glPBuffer::TryFormat(const TFramebufferFormat& format, std::int32_t width, std::int32_t height) {
    glGenFramebuffers(1, &Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
    glGenRenderbuffers(1, &ColorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, ColorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, format.ColorFormat, width, height);
    // The size is read back and used for the depth buffer too, so both attachments agree even if
    // the driver stored another size.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &Width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &Height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, ColorBuffer);
    glGenRenderbuffers(1, &DepthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, DepthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, format.DepthFormat, Width, Height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, DepthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Clears the names and the size, so the next format starts from nothing.
        FreeBuffers();
        return false;
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A context's viewport starts from the surface it was first made current with, not from this
    // buffer.
    glViewport(0, 0, Width, Height);
    return true;
}

// Needs the buffer's context current. Zeroed names tell ReleaseBuffer that nothing is left to
// delete.
void glPBuffer::FreeBuffers() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &Framebuffer);
    glDeleteRenderbuffers(1, &ColorBuffer);
    glDeleteRenderbuffers(1, &DepthBuffer);
    Framebuffer = ColorBuffer = DepthBuffer = 0;
    Width = Height = 0;
}

bool glPBuffer::MakeCurrent() {
    if (!Initialized)
        throw EOGLPBuffer("PBuffer not properly initialized.");
    if (!MakeContextCurrent(Context))
        throw EOGLPBuffer("Could not make PBuffer current OpenGL context");
    // The binding belongs to the context and other drawing may have changed it, so it is set again
    // even when the context was already current.
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
    return true;
}

// The caller makes the buffer current first; this routine checks that but does not switch. Rows
// arrive bottom row first, three bytes per pixel in blue, green, red order.
void glPBuffer::GetPixels(void* target) {
    if (!Initialized)
        throw EOGLPBuffer("PBuffer not properly initialized.");
    if (!Context->IsCurrent())
        throw EOGLPBuffer("glPBuffer.GetPixels failed. PBuffer is not current.");
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ROW_LENGTH, Width);
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and fill 16. For 5 x 2
    // pixels the target must hold 32 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, Width, Height, GL_BGR, GL_UNSIGNED_BYTE, target);
}

void glPBuffer::ReleaseBuffer() {
    if (Context) {
        // The names mean something only in their own context; with another one current, the
        // deletion could hit that context's objects. If the switch fails, the names are just
        // dropped.
        if (Framebuffer && MakeContextCurrent(Context))
            FreeBuffers();
        DeleteContext(Context);
    }
    // Leaves the object as if new, so a second release does nothing and Init can build again.
    Context = nullptr;
    Framebuffer = ColorBuffer = DepthBuffer = 0;
    Initialized = false;
}

} // namespace kq
