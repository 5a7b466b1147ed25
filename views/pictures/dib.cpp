/*
 * Manages a pixel buffer held as 32-bit words, which gives the row padding and lets a fill work
 * word by word. SetSize does the real work: it drops the old buffer, allocates, fills and only
 * then records the new size. Bits points into the word vector, so a copy of that pointer is stale
 * after SetSize or FreeBitmap.
 */
#include "views/pictures/dib.h"

#include <cerrno>
#include <new>

#include "views/gl/engine_errors.h"

namespace kq {

namespace {

// Larger buffers are refused rather than attempted.
constexpr std::int64_t kMaxImageBytes = std::int64_t{1} << 30;

bool ValidDepth(std::uint8_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

[[noreturn]] void CannotCreate(std::int32_t width, std::int32_t height, int error) {
    throw EDIBSECTION("Could not create DIB section. Width " + std::to_string(width) + " Height " +
                      std::to_string(height) + ". GetLastError() = " + std::to_string(error) + ".");
}

} // namespace

void TDIB::Setup(const TDIBSettings& settings) {
    // Fill value and depth must be stored first, because SetSize reads both.
    FillValue = settings.FillValue;
    BitsPerPixel = settings.BitsPerPixel;
    SetSize(settings.Width, settings.Height);
}

// The bit count is rounded up to whole 32-bit words: width 5 at 24 bits is 120 bits, so 4 words or
// 16 bytes.
std::int32_t TDIB::RowBytes() const { return static_cast<std::int32_t>((static_cast<std::int64_t>(Width) * BitsPerPixel + 31) / 32 * 4); }

void TDIB::SetSize(std::int32_t width, std::int32_t height) {
    // This test comes before FreeBitmap so that a zero size leaves the old buffer alone; the later
    // failures happen after it has been released.
    if (width == 0 || height == 0)
        throw EDIBSECTION("Cannot create DIB with Width or Height 0.");
    FreeBitmap();
    if (width < 0 || height < 0 || !ValidDepth(BitsPerPixel))
        CannotCreate(width, height, EINVAL);
    const std::int64_t rowBytes = (static_cast<std::int64_t>(width) * BitsPerPixel + 31) / 32 * 4;
    const std::int64_t imageSize = rowBytes * height;
    // Sizes that pass are at most 2^30, so they also fit the 32-bit ImageSize.
    if (imageSize > kMaxImageBytes)
        CannotCreate(width, height, ENOMEM);
    try {
        Words_.assign(static_cast<std::size_t>(imageSize / 4), 0);
    } catch (const std::bad_alloc&) {
        CannotCreate(width, height, ENOMEM);
    }
    Bits = reinterpret_cast<std::uint8_t*>(Words_.data());
    ImageSize = static_cast<std::int32_t>(imageSize);
    Clear();
    Width = width;
    Height = height;
}

void TDIB::Clear() {
    for (std::uint32_t& word : Words_)
        word = FillValue;
}

// Width and Height keep their values here, so Bits, not the size, tells whether a buffer exists.
void TDIB::FreeBitmap() {
    Words_ = {};
    Bits = nullptr;
    ImageSize = 0;
}

} // namespace kq
