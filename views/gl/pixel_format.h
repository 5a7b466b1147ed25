#pragma once
// Pixel formats of OpenGL surfaces: the descriptor record every back end describes its formats with,
// the scored choice of a format, its text form and the search for a display mode.

#include <cstdint>
#include <string>
#include <vector>

namespace kq {

// Flag bits of TPixelFormatDescriptor::dwFlags.
enum : std::uint32_t {
    PFD_DOUBLEBUFFER = 0x1,
    PFD_STEREO = 0x2,
    PFD_DRAW_TO_WINDOW = 0x4,
    PFD_DRAW_TO_BITMAP = 0x8,
    PFD_SUPPORT_GDI = 0x10,
    PFD_SUPPORT_OPENGL = 0x20,
    PFD_GENERIC_FORMAT = 0x40,
    PFD_NEED_PALETTE = 0x80,
    PFD_NEED_SYSTEM_PALETTE = 0x100,
    PFD_SWAP_EXCHANGE = 0x200,
    PFD_SWAP_COPY = 0x400,
    PFD_GENERIC_ACCELERATED = 0x1000,
};
enum : std::int8_t { PFD_MAIN_PLANE = 0, PFD_OVERLAY_PLANE = 1, PFD_UNDERLAY_PLANE = -1 };

// The buffers of a surface: colour, alpha, accumulation, depth, stencil and auxiliary sizes.
struct TPixelFormatDescriptor {
    std::uint16_t nSize = 40;
    std::uint16_t nVersion = 1;
    std::uint32_t dwFlags = 0;
    std::uint8_t iPixelType = 0; // 0 RGBA
    std::uint8_t cColorBits = 0, cRedBits = 0, cRedShift = 0, cGreenBits = 0, cGreenShift = 0;
    std::uint8_t cBlueBits = 0, cBlueShift = 0, cAlphaBits = 0, cAlphaShift = 0;
    std::uint8_t cAccumBits = 0, cAccumRedBits = 0, cAccumGreenBits = 0, cAccumBlueBits = 0,
                 cAccumAlphaBits = 0;
    std::uint8_t cDepthBits = 0, cStencilBits = 0, cAuxBuffers = 0;
    std::int8_t iLayerType = 0;
    std::uint8_t bReserved = 0;
    std::uint32_t dwLayerMask = 0, dwVisibleMask = 0, dwDamageMask = 0;
};

// One weight per byte field from cColorBits to cAuxBuffers, in descriptor order.
struct TPixelFormatWeights {
    float ColorBits = 0, RedBits = 0, RedShift = 0, GreenBits = 0, GreenShift = 0, BlueBits = 0,
          BlueShift = 0, AlphaBits = 0, AlphaShift = 0, AccumBits = 0, AccumRedBits = 0, AccumGreenBits = 0,
          AccumBlueBits = 0, AccumAlphaBits = 0, DepthBits = 0, StencilBits = 0, AuxBuffers = 0;
};

struct TPixelFormatRecord {
    std::int32_t Index = 0; // 1-based; 0 = none
    TPixelFormatDescriptor Descriptor;
};
using TPFDS = std::vector<TPixelFormatRecord>;

// A device whose pixel formats can be listed and one of them set (an OpenGL back end).
class TPixelFormatDevice {
public:
    virtual ~TPixelFormatDevice() = default;
    virtual std::int32_t FormatCount() const = 0;
    // False when the format cannot be described.
    virtual bool DescribeFormat(std::int32_t index, TPixelFormatDescriptor& descriptor) const = 0;
    virtual bool SetPixelFormat(std::int32_t index, const TPixelFormatDescriptor& descriptor) = 0;
    // The format set last; index 0 when none.
    virtual TPixelFormatRecord CurrentPixelFormat() const = 0;
    virtual int ScreenBitsPerPixel() const = 0;
};

// The candidates that pass Filter and Minimum, sorted by ascending score (ties keep index order).
TPFDS EnumeratePixelFormats(const TPixelFormatDevice& device, const TPixelFormatDescriptor& filter,
                            const TPixelFormatDescriptor& minimum, const TPixelFormatDescriptor& ideal,
                            const TPixelFormatWeights& weights, bool excludeGeneric);
// Sets a format on the device: the cached one when it is accepted, else the best candidate
// (hardware formats first). Raises EOGLGlobals "Could not find suitable OpenGL pixel format.".
TPixelFormatRecord SelectPixelFormat(TPixelFormatDevice& device, TPixelFormatRecord& cache);

std::string PixelFormatDescriptorToText(const TPixelFormatDescriptor& descriptor);
std::string PixelFormatToText(const TPixelFormatDevice& device);

struct TDisplayMode {
    std::int32_t Size = 0; // 0 = no mode found
    std::int32_t Width = 0, Height = 0, BitsPerPixel = 0, Frequency = 0;
};
// Frequency 0: the highest frequency among modes of that size and depth (the later one on a tie).
TDisplayMode FindDisplayMode(const std::vector<TDisplayMode>& modes, int width, int height, int bitsPerPixel,
                             int frequency);

} // namespace kq
