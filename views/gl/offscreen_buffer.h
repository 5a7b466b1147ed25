#pragma once
// The off-screen buffer of a 3D screen that draws with no window: a framebuffer object on a
// context of its own that shares lists and textures with the hidden context. Its buffer format is
// chosen from the formats framebuffer objects offer by relaxing a list of attribute requests.

#include <GL/gl.h>
#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/services/view_services.h"
#include "views/gl/gl_context.h"

namespace kq {

// The attributes a buffer format is asked for.
enum TPBufferAttribute : std::int32_t {
    kSupportOpenGL = 1,
    kDrawToPBuffer,
    kRedBits,
    kGreenBits,
    kBlueBits,
    kAlphaBits,
    kDepthBits,
    kColorBits,
    kDoubleBuffer,
    kAcceleration,
};
constexpr std::int32_t kFullAcceleration = 2;

struct TARBPfdAttrib {
    bool Required = true;
    std::int32_t Attribute = 0;
    std::vector<std::int32_t> Values; // tried in order
    float Weight = 0;                 // cost of moving to the next value
    std::size_t ValueIndex = 0;
};
using TARBPfdAttribs = std::vector<TARBPfdAttrib>;
using TARBPixelformats = std::vector<std::int32_t>;
// (attribute, value) pairs, ending with 0; answers the matching formats in the device's order.
using TARBFormatChooser = std::function<TARBPixelformats(const std::vector<std::int32_t>& list)>;

// Values[0..Count]; a Count of -1 gives the single value 0.
TARBPfdAttrib MakeAttrib(bool required, std::int32_t attribute, const std::int32_t* values, int count,
                         float weight);
// Asks with all optional requests, relaxing the cheapest request step by step; then drops the
// optional requests from the last. Empty when nothing matches.
TARBPixelformats ChooseARBPixelFormats(const TARBFormatChooser& choose, TARBPfdAttribs attribs);

// The buffer formats framebuffer objects offer, numbered from 1 in the order of the table.
struct TFramebufferFormat {
    std::int32_t Red, Green, Blue, Alpha, Depth;
    GLenum ColorFormat, DepthFormat;
};
const std::vector<TFramebufferFormat>& FramebufferFormats();
// Sizes are minimums, flags must match (as the driver's choice of pixel formats does).
TARBPixelformats ChooseFramebufferFormats(const std::vector<std::int32_t>& list);

class glPBuffer : public TAnimObject {
public:
    ~glPBuffer() override;
    // Nothing when initialised with this size; else a new buffer. Raises EOGLPBuffer.
    void Init(std::int32_t width, std::int32_t height);
    bool MakeCurrent();
    // Rows from the bottom, 3 bytes B, G, R a pixel, each row padded to 4 bytes.
    void GetPixels(void* target);
    // Each row of GetPixels in bytes.
    std::int32_t RowBytes() const { return (Width * 3 + 3) / 4 * 4; }
    // Frees the buffer and its context; not the object (that is TAnimObject::Release).
    void ReleaseBuffer();

    TGLContext* Context = nullptr;
    GLuint Framebuffer = 0;
    GLuint ColorBuffer = 0, DepthBuffer = 0;
    std::int32_t Width = 0, Height = 0;
    bool Initialized = false;

private:
    void Create(std::int32_t width, std::int32_t height);
    bool TryFormat(const TFramebufferFormat& format, std::int32_t width, std::int32_t height);
    void FreeBuffers();
};

} // namespace kq
